"""The whole-program test support's children are started and stopped with bounded waits: a child
that ignores TERM, or never says it is ready, must not hang a test run; with-xvfb.sh stops its
server (and, when it is stopped itself, its command) the same way. Small shell scripts stand in
for a server; the pipe's number comes to them as "$1"."""
import argparse
import os
import subprocess
import sys
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import xsession  # noqa: E402

BUILD = None
# Longer than any bounded wait below: past it the call under test is taken to hang.
HANG = 30.0
# The stand-in servers end by themselves after this, so that a call that waits on one without
# bound comes back after the hang has been reported.
LIFE = "exec sleep 60"


def script(text):
    return ["/bin/sh", "-c", text, "sh"]


def bounded(call, on_hang=None):
    """Runs call on a thread; returns (finished in time, its result or exception)."""
    out = {}

    def run():
        try:
            out["value"] = call()
        except Exception as e:  # noqa: BLE001 - handed to the test to judge
            out["value"] = e

    t = threading.Thread(target=run, daemon=True)
    t.start()
    t.join(HANG)
    finished = not t.is_alive()
    if not finished and on_hang:
        on_hang()
    t.join(90)
    return finished, out.get("value")


class Children(unittest.TestCase):
    def test_stop_ends_every_child_and_reaps_it(self):
        for name, body in [("ends on TERM", LIFE), ("ignores TERM", "trap '' TERM; " + LIFE)]:
            with self.subTest(name):
                proc, line = xsession.start_ready(script("echo 7 >&$1; " + body), 30)
                self.assertEqual(line, "7")
                finished, _ = bounded(lambda: xsession.stop(proc, grace=0.2), proc.kill)
                self.assertTrue(finished, "stop still waiting after %.0f s" % HANG)
                self.assertIsNotNone(proc.poll(), "the child is still there")

    def test_start_gives_up_on_a_child_that_never_reports(self):
        cases = [
            ("silent, ignores TERM", "trap '' TERM; " + LIFE),
            ("ends without a word", "exit 0"),
            ("closes the pipe", 'eval "exec $1>&-"; ' + LIFE),
            ("writes no line break", "printf 12 >&$1; trap '' TERM; " + LIFE),
            ("writes an empty line", "echo >&$1; " + LIFE),
        ]
        for name, body in cases:
            with self.subTest(name):
                before = set(children())
                finished, result = bounded(lambda: xsession.start_ready(script(body), 0.5))
                self.assertTrue(finished, "start_ready still waiting after %.0f s" % HANG)
                self.assertIsInstance(result, RuntimeError)
                self.assertEqual(set(children()) - before, set(), "a child is left running")


def children():
    """The live (not yet ended) children of this process."""
    found = []
    me = str(os.getpid())
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[1] == me and fields[0] != "Z":
            found.append(int(pid))
    return found


class WithXvfb(unittest.TestCase):
    SCRIPT = os.path.join(HERE, "with-xvfb.sh")

    def display_answers(self, display):
        """True while an X server answers on the display: xdrive then finds no window (1) rather
        than no display (2)."""
        env = dict(os.environ, DISPLAY=display)
        code = subprocess.run([os.path.join(BUILD, "xdrive"), "wait", "varnok-no-such-window", "0"], env=env,
                              timeout=60, stderr=subprocess.DEVNULL).returncode
        self.assertIn(code, (1, 2))
        return code == 1

    def test_runs_the_command_on_its_display_and_stops_the_server(self):
        run = subprocess.run(["bash", self.SCRIPT, "sh", "-c", 'echo "$DISPLAY"; exit 3'], capture_output=True,
                             text=True, timeout=120)
        self.assertEqual(run.returncode, 3, run.stderr)
        display = run.stdout.strip()
        self.assertRegex(display, r"^:\d+$")
        self.assertFalse(self.display_answers(display), "the server outlived the script")

    def test_stopped_while_its_command_runs_it_stops_both(self):
        proc = subprocess.Popen(["bash", self.SCRIPT, "sh", "-c", 'echo "$DISPLAY"; exec sleep 60'],
                                stdout=subprocess.PIPE, text=True)
        try:
            display = proc.stdout.readline().strip()
            self.assertRegex(display, r"^:\d+$")
            self.assertTrue(self.display_answers(display), "the command runs with its server up")
            proc.terminate()
            self.assertNotEqual(proc.wait(HANG), 0)
            self.assertFalse(self.display_answers(display), "the server outlived the script")
        finally:
            xsession.stop(proc)
            proc.stdout.close()


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    a, rest = ap.parse_known_args()
    BUILD = os.path.abspath(a.build)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
