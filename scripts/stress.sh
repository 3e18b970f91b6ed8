#!/usr/bin/env bash
# Runs the display-driven suites again and again while every core is kept busy, to show that no
# test hangs or fails on a loaded machine. Uses the normal build (scripts/test.sh makes it).
#   scripts/stress.sh [gl runs] [system runs]      defaults: 30 and 10
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
gl_runs=${1:-30}
system_runs=${2:-10}
jobs=$(nproc 2>/dev/null || echo 8)

bash scripts/apt-install.sh stress-ng
[ -f build/CTestTestfile.cmake ] || { echo "no build/: run scripts/test.sh first"; exit 1; }

export ALSOFT_DRIVERS=null
unset DISPLAY
log=build/artifacts/stress
mkdir -p "$log"

stress-ng --cpu "$jobs" --timeout 0 --quiet &
load=$!
stop_load() {
  kill -TERM "$load" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$load" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$load" 2>/dev/null || true
  wait "$load" 2>/dev/null || true
}
trap stop_load EXIT

failures=0
run() {  # label, run number, ctest args...
  local label=$1 n=$2; shift 2
  local out="$log/$label-$n.log"
  local start=$SECONDS
  if (cd build && ctest "$@" --output-on-failure --timeout 600) > "$out" 2>&1; then
    echo "$label run $n: passed in $((SECONDS - start)) s ($(grep -o '[0-9]* tests failed out of [0-9]*' "$out"))"
  else
    echo "$label run $n: FAILED after $((SECONDS - start)) s, see $out"
    failures=$((failures + 1))
  fi
}

echo "load: stress-ng --cpu $jobs; $(nproc) cores"
for n in $(seq "$gl_runs"); do run gl "$n" -L '^gl$' -j"$jobs"; done
for n in $(seq "$system_runs"); do run system "$n" -L '^system$' -j4; done

if [ $failures -eq 0 ]; then echo "=== stress: no failure ==="; else echo "=== stress: $failures failed runs ==="; fi
[ $failures -eq 0 ]
