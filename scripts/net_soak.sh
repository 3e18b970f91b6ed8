#!/usr/bin/env bash
# The network load run by hand: a server on oa_dm1 with eight scripted clients sending input every
# tick, a fifth of the state packets lost, under ASan and UBSan, for 75,000 ticks (10 minutes of
# play) by default. Prints the server's tick time and the bytes per client per second, and fails on
# a sanitizer report or a client that dropped out. CI runs 7,500 ticks (a minute) of the same test.
#   scripts/net_soak.sh [ticks]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
ticks=${1:-75000}

bash scripts/setup-content.sh
mkdir -p build-asan
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNOK_SANITIZE=ON > build-asan/configure.log 2>&1 \
  || { cat build-asan/configure.log; exit 1; }
ninja -C build-asan -j4 tests/content_netplay_content_test

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unset DISPLAY
log=build-asan/artifacts/net_soak.log
mkdir -p "$(dirname "$log")"
start=$(date +%s)
status=0
(cd build-asan && VARNOK_NET_LOAD_TICKS=$ticks \
  ./tests/content_netplay_content_test --gtest_filter='Netplay.EightClients*') > "$log" 2>&1 || status=$?
grep -E '^server tick|Failure|ERROR: (Address|Leak)Sanitizer|SUMMARY' "$log" || true
echo "net soak: $ticks ticks, $(( $(date +%s) - start )) s; log $log"
[ $status -eq 0 ] && echo "net soak: passed" || echo "net soak: FAILED ($status)"
exit $status
