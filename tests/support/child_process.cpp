#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int milliseconds_left(double deadline) {
    double left = deadline - now_seconds();
    return left <= 0.0 ? 0 : (int)(left * 1000.0) + 1;
}

// True when the child has ended and is reaped (or was never ours to reap).
bool reaped(pid_t pid) {
    for (;;) {
        pid_t got = waitpid(pid, nullptr, WNOHANG);
        if (got == pid) return true;
        if (got == 0) return false;
        if (errno == EINTR) continue;
        return true;  // ECHILD: nothing left to wait for
    }
}

}  // namespace

bool wait_child(pid_t pid, double seconds) {
    if (pid <= 0) return true;
    const double deadline = now_seconds() + seconds;
    // A pidfd becomes readable when the process ends: no polling where the kernel offers one.
    int fd = (int)syscall(SYS_pidfd_open, pid, 0);
    bool ended = reaped(pid);
    while (!ended) {
        int left = milliseconds_left(deadline);
        if (left == 0) break;
        if (fd >= 0) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, left) < 0 && errno != EINTR) {
                close(fd);
                fd = -1;
            }
        } else {
            timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        ended = reaped(pid);
    }
    if (fd >= 0) close(fd);
    return ended;
}

bool stop_child(pid_t pid, double grace_seconds, double kill_seconds) {
    if (pid <= 0) return true;
    if (reaped(pid)) return true;
    kill(pid, SIGTERM);
    if (wait_child(pid, grace_seconds)) return true;
    kill(pid, SIGKILL);
    if (wait_child(pid, kill_seconds)) return true;
    fprintf(stderr, "child %d did not end %.0f s after KILL; left behind\n", (int)pid, kill_seconds);
    return false;
}

bool start_child(const std::vector<std::string>& command, double ready_seconds, ChildProcess& child) {
    child = ChildProcess();
    if (command.empty()) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        perror("pipe");
        return false;
    }
    char fd_text[16];
    snprintf(fd_text, sizeof(fd_text), "%d", fds[1]);
    std::vector<std::string> words = command;
    words.push_back(fd_text);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Gone with the test process however that ends; a server in the middle of its start-up
        // may not act on TERM, so the signal is KILL.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        // The write end stays open across exec; the read end closes with it.
        fcntl(fds[1], F_SETFD, 0);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);

    std::string line;
    bool complete = false;
    const double deadline = now_seconds() + ready_seconds;
    while (!complete && line.size() < 256) {
        int left = milliseconds_left(deadline);
        if (left == 0) break;
        pollfd p = {fds[0], POLLIN, 0};
        int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the child closed the pipe or ended
        if (c == '\n')
            complete = true;
        else
            line += c;
    }
    close(fds[0]);
    if (!complete || line.empty()) {
        fprintf(stderr, "%s did not report ready within %.0f s\n", command[0].c_str(), ready_seconds);
        stop_child(pid, 2.0, 10.0);
        return false;
    }
    child.pid = pid;
    child.ready_line = line;
    return true;
}
