// The child processes the test support starts (display servers): the start waits a bounded time
// for the child's first line on a pipe, the stop sends TERM, grants a grace period, then KILL. No
// wait on a child is unbounded: a server stuck in its own start-up must not hang a test run.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildProcess {
    pid_t pid = -1;
    std::string ready_line;  // what the child wrote to its ready pipe, without the line break
};

// Runs command (argv[0] looked up on PATH) with standard output and error sent to /dev/null and the
// number of a pipe's write end appended as its last argument, and waits up to ready_seconds for
// one line on that pipe. On success child holds the running process and its line. On failure (the
// command ends, closes the pipe or stays silent) a message is printed, the child is stopped and
// false is returned. The child is killed when the thread that started it ends (or its process).
bool start_child(const std::vector<std::string>& command, double ready_seconds, ChildProcess& child);

// Stops a child of this process: TERM, up to grace_seconds for it to end, then KILL and up to
// kill_seconds more. True once it is reaped; false, with a message, when it outlives both waits.
bool stop_child(pid_t pid, double grace_seconds, double kill_seconds);

// Waits up to seconds for the child to end and reaps it. True when it ended.
bool wait_child(pid_t pid, double seconds);
