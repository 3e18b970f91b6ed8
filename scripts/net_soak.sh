#!/usr/bin/env bash
# The network load run by hand: a server on oa_dm1 with eight scripted clients sending input every
# tick, a fifth of the state packets lost, under ASan and UBSan, for 75,000 ticks (10 minutes of
# play) by default. Prints the server's tick time and the bytes per client per second, and fails on
# a sanitizer report or a client that dropped out. CI runs 7,500 ticks (a minute) of the same test.
#   scripts/net_soak.sh [ticks]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/asan-soak.lib.sh
ticks=${1:-75000}

bash scripts/setup-content.sh
asan_build tests/content_netplay_content_test

asan_env
asan_run net_soak '^server tick|Failure|ERROR: (Address|Leak)Sanitizer|SUMMARY' \
  env VARNOK_NET_LOAD_TICKS="$ticks" ./tests/content_netplay_content_test --gtest_filter='Netplay.EightClients*'
echo "net soak: $ticks ticks, $(( $(date +%s) - start )) s; log $log"
[ $status -eq 0 ] && echo "net soak: passed" || echo "net soak: FAILED ($status)"
exit $status
