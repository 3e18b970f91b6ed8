"""Whole-program test support: a private Xvfb display, the client started in it, its log read
line by line, and the xdrive tool to type into, watch or close its window. Every wait here is
bounded, and every child is stopped with TERM, a grace period, then KILL."""
import ctypes
import os
import queue
import re
import select
import signal
import socket
import subprocess
import tempfile
import threading
import time

# Xvfb is up in well under a second on an idle machine; a cold, loaded one can take many.
SERVER_START_SECONDS = 60.0
# What a child gets to end on TERM before it is killed, and then to go after KILL.
GRACE_SECONDS = 5.0
KILL_SECONDS = 10.0
# A picture or a menu key's answer comes within this on the slowest machine we run on; waits
# return as soon as what they wait for happens.
FRAME_SECONDS = 120.0


def _die_with_parent():
    """In the child before exec: killed when the test process goes, however it ends."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def stop(proc, grace=GRACE_SECONDS, kill_wait=KILL_SECONDS):
    """Stops a child: TERM, up to `grace` seconds to end, then KILL and up to `kill_wait` more.
    Returns its exit status, or None (after a message) when it outlived both waits."""
    if proc.poll() is not None:
        return proc.returncode
    proc.terminate()
    try:
        return proc.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    proc.kill()
    try:
        return proc.wait(kill_wait)
    except subprocess.TimeoutExpired:
        print("child %d did not end %.0f s after KILL; left behind" % (proc.pid, kill_wait))
        return None


def start_ready(args, ready_seconds, **popen):
    """Starts args with the number of a pipe's write end appended and waits up to `ready_seconds`
    for one line on that pipe. Returns (process, line); raises RuntimeError with the child
    stopped when it ends, closes the pipe or stays silent."""
    read_fd, write_fd = os.pipe()
    try:
        proc = subprocess.Popen(list(args) + [str(write_fd)], pass_fds=(write_fd,),
                                preexec_fn=_die_with_parent, **popen)
    finally:
        os.close(write_fd)
    line = b""
    deadline = time.monotonic() + ready_seconds
    try:
        while not line.endswith(b"\n") and len(line) < 256:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                break
            c = os.read(read_fd, 1)
            if not c:
                break
            line += c
    finally:
        os.close(read_fd)
    text = line.decode("ascii", "replace").strip()
    if not line.endswith(b"\n") or not text:
        stop(proc)
        raise RuntimeError("%s did not report ready within %.0f s" % (args[0], ready_seconds))
    return proc, text


class XServer:
    """An Xvfb of our own; its display number comes back through -displayfd."""

    def __init__(self, size="1920x1080x24"):
        # -displayfd comes last: the pipe's number is appended to the command.
        self.proc, number = start_ready(
            ["Xvfb", "-screen", "0", size, "-nolisten", "tcp", "-noreset", "-displayfd"], SERVER_START_SECONDS,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not number.isdigit():
            stop(self.proc)
            raise RuntimeError("Xvfb reported %r for its display number" % number[:32])
        self.display = ":" + number

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        env["GALLIUM_DRIVER"] = "llvmpipe"
        env["ALSOFT_DRIVERS"] = env.get("ALSOFT_DRIVERS", "null")
        # LeakSanitizer's exit-time scan stops every thread, and with the GL driver's and OpenAL's
        # threads still running it can crash the whole program; the test programs check leaks.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":detect_leaks=0"
        return env

    def close(self):
        stop(self.proc)


class Program:
    """A running program whose standard output is collected as lines."""

    def __init__(self, args, cwd, env):
        self.proc = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                     preexec_fn=_die_with_parent)
        self.lines = []
        self.ended = False
        self._queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self._queue.put(raw.decode("utf-8", "replace").rstrip("\n"))
        self._queue.put(None)

    def _tail(self):
        return "\n".join(self.lines[-40:])

    def _take(self, timeout):
        """Moves one line written meanwhile into `lines`, waiting up to `timeout` for it.
        False when none came; raises once the program has ended and nothing more can come."""
        if self.ended:
            raise AssertionError("the program ended:\n%s" % self._tail())
        try:
            line = self._queue.get(timeout=max(timeout, 0.0))
        except queue.Empty:
            return False
        if line is None:
            self.ended = True
            raise AssertionError("the program ended:\n%s" % self._tail())
        self.lines.append(line)
        return True

    def mark(self):
        """A position in the log: expect(..., since=mark) only looks at lines written after it."""
        return len(self.lines)

    def expect(self, pattern, timeout=60.0, since=0):
        """Waits for a line matching the regular expression; returns the match or raises."""
        return self.find(pattern, timeout, since)[1]

    def find(self, pattern, timeout=60.0, since=0):
        """Waits for the first line from index `since` on matching the regular expression;
        returns (its index, the match) or raises."""
        rx = re.compile(pattern)
        seen = since
        deadline = time.monotonic() + timeout
        while True:
            for i in range(seen, len(self.lines)):
                m = rx.search(self.lines[i])
                if m:
                    return i, m
            seen = max(seen, len(self.lines))
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no line matching %r in:\n%s" % (pattern, self._tail()))
            try:
                self._take(left)
            except AssertionError:
                raise AssertionError("program ended before %r:\n%s" % (pattern, self._tail()))

    def wait_until(self, done, what, timeout=FRAME_SECONDS):
        """Reads the log until done() holds; raises with `what` when the time runs out first."""
        deadline = time.monotonic() + timeout
        while not done():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("%s:\n%s" % (what, self._tail()))
            try:
                self._take(min(left, 0.5))
            except AssertionError:
                if done():
                    return
                raise AssertionError("%s; the program ended:\n%s" % (what, self._tail()))

    def wait(self, timeout=30.0):
        code = self.proc.wait(timeout)
        # What is left in the pipe comes before its end mark: the log is complete.
        deadline = time.monotonic() + KILL_SECONDS
        while not self.ended and time.monotonic() < deadline:
            try:
                self._take(deadline - time.monotonic())
            except AssertionError:
                break
        return code

    def kill(self):
        stop(self.proc)


def free_port():
    """A UDP port on 127.0.0.1 that nothing holds just now."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def xdrive(build, env, *args, timeout=FRAME_SECONDS + 30):
    return subprocess.run([os.path.join(build, "xdrive")] + list(args), env=env, timeout=timeout).returncode


def wait_frames(build, env, title, count=2):
    """Returns once the client has presented `count` more pictures than when this was called:
    the second of two is drawn wholly after everything it was sent before this call."""
    assert xdrive(build, env, "frames", title, str(count), str(FRAME_SECONDS)) == 0, \
        "the client presented no new picture"


def scratch_media(source, prefix, files=None):
    """A working directory whose media/ links the source tree's media, so what the client writes
    (map side files, screenshots) lands here. The source's own bindings and map side files are
    left out; `files` maps extra names to the text they hold."""
    work = tempfile.mkdtemp(prefix=prefix)
    media = os.path.join(work, "media")
    os.mkdir(media)
    src = os.path.join(source, "media")
    for name in os.listdir(src):
        if name not in ("config.cfg", "maps"):
            os.symlink(os.path.realpath(os.path.join(src, name)), os.path.join(media, name))
    for name, text in (files or {}).items():
        with open(os.path.join(media, name), "w", newline="") as f:
            f.write(text)
    return work
