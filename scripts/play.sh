#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it on the OpenArena content.
# Extra arguments go to the program. Needs an X display (or run it under xvfb-run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup-deps.sh
bash scripts/setup-content.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
ninja -C build Varnok2X
# The program reads media/ relative to its working directory.
exec "$root/build/Varnok2X" "$@"
