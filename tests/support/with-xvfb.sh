#!/usr/bin/env bash
# Runs one command inside an X server of its own with Mesa's software OpenGL and OpenAL's null
# output, for running the client or a tool by hand; exits with the command's status. The gl test
# programs need no wrapper: each starts an Xvfb of its own (tests/support/gl/gl_main.cpp).
# Every wait is bounded: the server has a minute to come up, and it (like the command, when this
# script is stopped) is stopped with TERM, a grace period, then KILL.
set -u
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }

server= command_pid=
# TERM, up to 5 s to end, KILL, up to 10 s more.
stop() {
    local pid=$1 i
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 50; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && echo "$0: process $pid outlived KILL" >&2
    wait "$pid" 2>/dev/null
    return 0
}
dir=$(mktemp -d) || exit 1
cleanup() {
    stop "$command_pid"
    stop "$server"
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The server writes its display number to the fifo once it takes connections. Opened for reading
# and writing here, so neither side's open blocks.
mkfifo "$dir/display" && exec 3<>"$dir/display" || exit 1
Xvfb -screen 0 1920x1080x24 -nolisten tcp -noreset -displayfd 3 </dev/null >"$dir/server.log" 2>&1 &
server=$!
number=
for ((i = 0; i < 60; i++)); do
    read -r -t 1 -u 3 number && break
    kill -0 "$server" 2>/dev/null || break
done
exec 3>&-
case $number in
    '' | *[!0-9]*) echo "$0: Xvfb did not start:" >&2; cat "$dir/server.log" >&2; exit 1 ;;
esac
export DISPLAY=:$number

# In the background, so a TERM to this script is acted on at once.
"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=
exit $status
