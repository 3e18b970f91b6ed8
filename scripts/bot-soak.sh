#!/usr/bin/env bash
# Ten-minute matches with three bots on every OpenArena deathmatch map that has a navigation file
# (or those named), under ASan and UBSan, stepped as fast as the machine goes. Prints one figure
# line per map (seconds taken, ticks a second, minutes any bot stood still) and fails on a
# sanitizer report, a stuck bot, a bot out of the world or a leaked slot. By hand; CI runs two maps.
# Maps run in processes of their own, BOT_SOAK_JOBS at once (default 4, at most one a core; each
# takes about half a gigabyte).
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
logs=build-asan/artifacts/bot-soak
rm -rf "$logs"
mkdir -p "$logs"
jobs=${BOT_SOAK_JOBS:-4}
cores=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -ge 1 ] 2>/dev/null && [ "$jobs" -le "$cores" ] || jobs=4
# The test's own choice of maps: every navigation file of a map without "ctf" in its name.
if [ "$maps" = all ]; then
  list=$(ls media/maps | sed -n 's/\.bsp\.nav$//p' | grep -v ctf | sort)
else
  list=$(echo "$maps" | tr ',' '\n')
fi
# Run in build-asan: each map in a process of its own with a log of its own, then the logs one after another.
soak_maps() {
  local code=0
  echo "$list" | xargs -P "$jobs" -I{} sh -c \
    'VARNOK_BOT_MAPS="$1" ./tests/content_bots_content_test --gtest_filter=BotsOnMaps.TenMinuteMatchesOnChosenMaps \
       > "artifacts/bot-soak/$1.log" 2>&1' sh {} || code=$?
  cat artifacts/bot-soak/*.log
  return $code
}
asan_run bot-soak '^bots |Failure|ERROR: (Address|Leak)Sanitizer|SUMMARY|runtime error' soak_maps
echo "bot-soak: $(grep -c '^bots ' "$log") maps, $(( $(date +%s) - start )) s; log $log"
[ $status -eq 0 ] && echo "bot-soak: passed" || echo "bot-soak: FAILED ($status)"
exit $status
