// The test support's children (the gl tests' private X servers) are started and stopped with
// bounded waits: a child that ignores TERM, or never reports ready, must not hang the test run.
// The children here are small shell scripts standing in for a server; the pipe's number comes
// to them as "$1".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

// Longer than any bounded wait below: past it the call under test is taken to hang.
const auto hang = std::chrono::seconds(20);
// How long the stand-in servers live at most: a call that waits on one without bound comes back
// when it ends, after the hang has been reported.
const char* const life = "exec sleep 60";

std::vector<std::string> script(const std::string& text) { return {"/bin/sh", "-c", text, "sh"}; }

// True when pid is no longer a child of this process (ended and reaped).
bool gone(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Runs call on a thread; when it has not returned by the deadline, reports the hang and kills pid
// when it is known (which lets a blocked wait return).
template <typename F>
auto bounded(F call, pid_t pid, const char* what) {
    auto result = std::async(std::launch::async, call);
    if (result.wait_for(hang) != std::future_status::ready) {
        ADD_FAILURE() << what << " still waiting after " << hang.count() << " s";
        if (pid > 0) kill(pid, SIGKILL);
    }
    return result.get();
}

struct StopCase {
    const char* name;
    std::string body;  // the script (for a stop: what runs after the ready line)
};

TEST(ChildProcess, StopEndsEveryChildAndReapsIt) {
    const StopCase cases[] = {
        {"ends on TERM", life},
        {"ignores TERM", std::string("trap '' TERM; ") + life},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child;
        ASSERT_TRUE(start_child(script("echo 7 >&$1; " + c.body), 30.0, child));
        EXPECT_EQ(child.ready_line, "7");
        bool stopped = bounded([&] { return stop_child(child.pid, 0.2, 10.0); }, child.pid, "stop_child");
        EXPECT_TRUE(stopped);
        EXPECT_TRUE(gone(child.pid));
    }
}

TEST(ChildProcess, StartGivesUpOnAChildThatNeverReports) {
    const StopCase cases[] = {
        {"silent, ignores TERM", std::string("trap '' TERM; ") + life},
        {"ends without a word", "exit 0"},
        {"closes the pipe", "eval \"exec $1>&-\"; exec sleep 60"},
        {"writes no line break", "printf 12 >&$1; trap '' TERM; exec sleep 60"},
        {"writes an empty line", "echo >&$1; exec sleep 60"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child;
        bool started = bounded([&] { return start_child(script(c.body), 0.5, child); }, -1, "start_child");
        EXPECT_FALSE(started);
        EXPECT_EQ(child.pid, -1);
    }
    // None of them is left running: every child of this test has been reaped.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(ChildProcess, StartRefusesAMissingProgram) {
    ChildProcess child;
    EXPECT_FALSE(start_child({"varnok-no-such-program"}, 5.0, child));
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(ChildProcess, WaitChildReportsARunningChildAndThenItsEnd) {
    ChildProcess child;
    ASSERT_TRUE(start_child(script("echo up >&$1; exec sleep 60"), 30.0, child));
    EXPECT_EQ(child.ready_line, "up");
    EXPECT_FALSE(wait_child(child.pid, 0.1));  // still sleeping
    EXPECT_FALSE(gone(child.pid));
    kill(child.pid, SIGTERM);
    EXPECT_TRUE(wait_child(child.pid, 30.0));
    EXPECT_TRUE(gone(child.pid));
}

}  // namespace
