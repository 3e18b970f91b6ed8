#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Windows cross build of the
# dedicated server (a system test runs it under Wine), a normal build and an ASan+UBSan build.
# Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 8)

bash scripts/setup-deps.sh
bash scripts/setup-content.sh

# Tests never reach a real sound device or the user's display.
export ALSOFT_DRIVERS=null
unset DISPLAY

status=0
run_suite() {  # name, build dir, extra cmake args...
  local name=$1 dir=$2; shift 2
  echo "=== $name build ==="
  cmake -S . -B "$dir" -G Ninja "$@" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
  ninja -C "$dir" || return 1
  echo "=== $name tests ==="
  (cd "$dir" && ctest -j"$jobs" --output-on-failure --timeout 600) || return 1
}

mkdir -p build build-asan build-win
# The Windows server first: the whole-program tests run it under Wine (system.win_server).
echo "=== Windows cross build ==="
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake > build-win/configure.log 2>&1 \
  || { cat build-win/configure.log; status=1; }
ninja -C build-win || status=1

run_suite normal build -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1
# Leak checks stay on for our code; Mesa's and OpenAL's own allocations at exit are not ours.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite sanitized build-asan -DCMAKE_BUILD_TYPE=Debug -DVARNOK_SANITIZE=ON || status=1
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

# Fuzzing: the parsers of untrusted files under libFuzzer with ASan and UBSan, briefly from the
# corpus the last run left behind.
echo "=== fuzz build ==="
fuzz_args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DVARNOK_FUZZ=ON -DVARNOK_SANITIZE=ON -DVARNOK_FUZZ_SECONDS=${VARNOK_FUZZ_SECONDS:-30})
mkdir -p build-fuzz
if cmake -S . -B build-fuzz -G Ninja "${fuzz_args[@]}" > build-fuzz/configure.log 2>&1; then
  targets=$(ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    ninja -C build-fuzz $targets || status=1
    (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 ctest -L fuzz -j"$jobs" --output-on-failure) || status=1
  fi
else
  cat build-fuzz/configure.log; status=1
fi

if [ $status -eq 0 ]; then echo "=== all tests passed ==="; else echo "=== FAILURES ==="; fi
exit $status
