#!/usr/bin/env bash
# Builds Debian's own opus source package once with the mingw-w64 toolchain, as a static library
# the Windows server links: Debian ships libopus for mingw only as source. Usage:
#   setup-opus-mingw.sh [cross build dir]   (default: build-win beside this script's folder)
# The source is cached in <dir>/opus-src, the library installed in <dir>/opus-mingw
# (include/opus/opus.h, lib/libopus.a). A stamp makes a second run return at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mkdir -p "${1:-$root/build-win}" && cd "${1:-$root/build-win}" && pwd)
src="$dir/opus-src"
prefix="$dir/opus-mingw"
stamp="$prefix/.built"
[ -f "$stamp" ] && [ -f "$prefix/lib/libopus.a" ] && exit 0

SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"

# A deb-src entry for the Debian mirror this machine already installs from, once.
have_src() { apt-cache showsrc opus 2>/dev/null | grep -q '^Package: opus'; }
if ! have_src; then
  list=/etc/apt/sources.list.d/varnok-deb-src.sources
  mirror=$(grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' \
             | grep -v security | head -n1 || true)
  [ -n "$mirror" ] || mirror=$(awk '$1=="deb"{print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "opus for mingw: adding the source entry $mirror $codename to $list"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$mirror" "$codename" | $SUDO tee "$list" > /dev/null
  $SUDO apt-get update -qq
  have_src || { echo "opus for mingw: no opus source package on $mirror" >&2; exit 1; }
fi

# apt-get source unpacks with dpkg-source (dpkg-dev).
bash "$root/scripts/apt-install.sh" dpkg-dev mingw-w64 cmake ninja-build git

if ! ls -d "$src"/opus-*/CMakeLists.txt > /dev/null 2>&1; then
  rm -rf "$src"
  mkdir -p "$src"
  (cd "$src" && apt-get source -qq opus)
fi
tree=$(dirname "$(ls -d "$src"/opus-*/CMakeLists.txt | head -n1)")
echo "opus for mingw: building $(basename "$tree") into $prefix"

# The 1.3.1 release archive lacks one file its CMakeLists includes from the source folder (it only
# picks a default build type, which is given here): a stand-in in the cached tree.
[ -f "$tree/opus_buildtype.cmake" ] || echo '# the build type is given on the command line' > "$tree/opus_buildtype.cmake"

rm -rf "$dir/opus-build"
cmake -S "$tree" -B "$dir/opus-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DOPUS_BUILD_PROGRAMS=OFF -DOPUS_BUILD_TESTING=OFF \
  -DBUILD_TESTING=OFF -DOPUS_STACK_PROTECTOR=OFF -DCMAKE_INSTALL_PREFIX="$prefix" > "$dir/opus-configure.log" 2>&1 \
  || { cat "$dir/opus-configure.log"; exit 1; }
ninja -C "$dir/opus-build" -j4 install > "$dir/opus-build.log" 2>&1 || { tail -40 "$dir/opus-build.log"; exit 1; }
[ -f "$prefix/lib/libopus.a" ] || { echo "opus for mingw: no libopus.a was installed" >&2; exit 1; }
touch "$stamp"
echo "opus for mingw: $prefix/lib/libopus.a"
