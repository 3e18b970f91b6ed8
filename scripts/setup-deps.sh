#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the content need, and the Windows
# server's Opus. Safe to run again: apt-get skips what is already there.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config python3
  libx11-dev libxtst-dev libgl-dev libglx-dev mesa-common-dev libgl1-mesa-dri libglx-mesa0
  libopenal-dev libopenal1 libopus-dev libstb-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb x11-utils xauth
  mingw-w64 libz-mingw-w64-dev wine wine64
)
bash "$(dirname "$0")/apt-install.sh" "${pkgs[@]}"
# Debian has no mingw-w64 Opus package: the Windows server's is built from Debian's source package
# into the cross build's tree (stamped: quick once built).
bash "$(dirname "$0")/setup-opus-mingw.sh" "${VARNOK_WIN_BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build-win}"
