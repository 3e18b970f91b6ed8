# What the soak scripts (soak.sh, bot-soak.sh, net_soak.sh) share: the sanitizer build in
# build-asan, the sanitizers' settings, and one run of a test program with its log kept. Sourced
# from the tree's top with $root set to it.

# Configures build-asan (Debug, ASan and UBSan) and builds the targets named.
asan_build() {
    mkdir -p build-asan
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNOK_SANITIZE=ON > build-asan/configure.log 2>&1 \
      || { cat build-asan/configure.log; exit 1; }
    ninja -C build-asan -j4 "$@"
}

# The sanitizers' settings: a leak or undefined behaviour fails the run. An argument adds ASan
# options (e.g. strict_string_checks=1).
asan_env() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0${1:+:$1}
    export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    unset DISPLAY
}

# asan_run NAME PATTERN COMMAND...: runs the command in build-asan, its output going to
# build-asan/artifacts/NAME.log, then shows the log's lines that match PATTERN. Leaves $log, $start
# (seconds since the epoch) and $status (the command's exit status) for the caller's summary.
asan_run() {
    log=build-asan/artifacts/$1.log
    local pattern=$2
    shift 2
    mkdir -p "$(dirname "$log")"
    start=$(date +%s)
    status=0
    (cd build-asan && "$@") > "$log" 2>&1 || status=$?
    grep -E "$pattern" "$log" || true
}
