#!/usr/bin/env bash
# Ten-minute matches with three bots on every OpenArena deathmatch map that has a navigation file
# (or those named), under ASan and UBSan, stepped as fast as the machine goes. Prints one figure
# line per map (seconds taken, ticks a second, minutes any bot stood still) and fails on a
# sanitizer report, a stuck bot, a bot out of the world or a leaked slot. By hand; CI runs two maps.
#   scripts/bot-soak.sh [map,map,...]      default: all
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/asan-soak.lib.sh
maps=${1:-all}

bash scripts/setup-deps.sh
bash scripts/setup-content.sh
asan_build content_bots_content_test

asan_env strict_string_checks=1
asan_run bot-soak '^bots |Failure|ERROR: (Address|Leak)Sanitizer|SUMMARY|runtime error' \
  env VARNOK_BOT_MAPS="$maps" ./tests/content_bots_content_test --gtest_filter='BotsOnMaps.TenMinuteMatchesOnChosenMaps'
echo "bot-soak: $(grep -c '^bots ' "$log") maps, $(( $(date +%s) - start )) s; log $log"
[ $status -eq 0 ] && echo "bot-soak: passed" || echo "bot-soak: FAILED ($status)"
exit $status
