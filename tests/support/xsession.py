"""Whole-program test support: a private Xvfb display, the client started in it, its log read
line by line, and the xdrive tool to type into or close its window."""
import os
import queue
import re
import subprocess
import tempfile
import threading
import time


class XServer:
    """An Xvfb of our own; its display number comes back through -displayfd."""

    def __init__(self, size="1920x1080x24"):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                c = r.read(1)
                if not c:
                    raise RuntimeError("Xvfb did not start")
                number += c
        self.display = ":" + number.decode().strip()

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
        self.proc.terminate()
        self.proc.wait(10)


class Program:
    """A running program whose standard output is collected as lines."""

    def __init__(self, args, cwd, env):
        self.proc = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.lines = []
        self._queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self._queue.put(raw.decode("utf-8", "replace").rstrip("\n"))
        self._queue.put(None)

    def expect(self, pattern, timeout=60.0):
        """Waits for a line matching the regular expression; returns the match or raises."""
        rx = re.compile(pattern)
        for line in self.lines:
            m = rx.search(line)
            if m:
                return m
        deadline = time.time() + timeout
        while True:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError("no line matching %r in:\n%s" % (pattern, "\n".join(self.lines[-40:])))
            try:
                line = self._queue.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError("program ended before %r:\n%s" % (pattern, "\n".join(self.lines[-40:])))
            self.lines.append(line)
            m = rx.search(line)
            if m:
                return m

    def wait(self, timeout=30.0):
        code = self.proc.wait(timeout)
        # Drain what is left so the log is complete.
        while True:
            try:
                line = self._queue.get(timeout=2)
            except queue.Empty:
                break
            if line is None:
                break
            self.lines.append(line)
        return code

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)


def xdrive(build, env, *args):
    return subprocess.run([os.path.join(build, "xdrive")] + list(args), env=env, timeout=60).returncode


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
