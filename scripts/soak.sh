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
. scripts/asan-soak.lib.sh
rounds=${1:-20}
ticks=${2:-2000}
maps=${3:-all}

bash scripts/setup-deps.sh
bash scripts/setup-content.sh
asan_build content_soak_content_test

asan_env strict_string_checks=1
asan_run soak '^soak |Failure|ERROR: (Address|Leak)Sanitizer|SUMMARY|Unable to find' \
  env VARNOK_SOAK_MAPS="$maps" VARNOK_SOAK_ROUNDS="$rounds" VARNOK_SOAK_TICKS="$ticks" ./tests/content_soak_content_test
echo "soak: $(grep -c '^soak ' "$log") maps, $rounds rounds of $ticks ticks, $(( $(date +%s) - start )) s; log $log"
[ $status -eq 0 ] && echo "soak: passed, nothing leaked" || echo "soak: FAILED ($status)"
exit $status
