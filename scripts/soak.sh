#!/usr/bin/env bash
# Reloads the OpenArena maps with the game running, under ASan and UBSan: every map is loaded, run
# for 2,000 ticks and unloaded, then three maps (oa_dm1, oa_ctf2, oa_bases5) 20 times in a row; or
# the maps named, each that many times. Prints one figure line per map and run (load time, ticks a
# second, heap held, heap growth over the rounds) and fails on a leak, a growing heap, or a map
# that runs out of dynamic entities. By hand; CI runs ten maps and the three.
#   scripts/soak.sh [rounds] [ticks] [map,map,...]      defaults: 20, 2000, all
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${1:-20}
ticks=${2:-2000}
maps=${3:-all}

bash scripts/setup-deps.sh
bash scripts/setup-content.sh
mkdir -p build-asan
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNOK_SANITIZE=ON > build-asan/configure.log 2>&1 \
  || { cat build-asan/configure.log; exit 1; }
ninja -C build-asan content_soak_content_test

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unset DISPLAY
log=build-asan/artifacts/soak.log
mkdir -p "$(dirname "$log")"
start=$(date +%s)
status=0
(cd build-asan && VARNOK_SOAK_MAPS=$maps VARNOK_SOAK_ROUNDS=$rounds VARNOK_SOAK_TICKS=$ticks \
  ./tests/content_soak_content_test) > "$log" 2>&1 || status=$?
grep -E '^soak |Failure|ERROR: (Address|Leak)Sanitizer|SUMMARY|Unable to find' "$log" || true
echo "soak: $(grep -c '^soak ' "$log") maps, $rounds rounds of $ticks ticks, $(( $(date +%s) - start )) s; log $log"
[ $status -eq 0 ] && echo "soak: passed, nothing leaked" || echo "soak: FAILED ($status)"
exit $status
