"""The client starts on the OpenArena content, logs its start-up, runs until its window is closed,
and then ends with status 0."""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import Program, XServer, xdrive  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    a = ap.parse_args()

    archives = []
    with open(os.path.join(a.source, "media", "pk3list.txt")) as f:
        archives = [line[34:].strip() for line in f if len(line) > 35]
    assert archives, "the content script lays out media/pk3list.txt"

    x = XServer()
    program = None
    try:
        env = x.env()
        program = Program([os.path.join(a.build, "Varnok2X"), "+extra", "arg"], a.source, env)
        m = program.expect(r"^commandline: (\d+) (.*)$", 30)
        assert m.group(1) == "3", m.group(0)
        assert m.group(2).endswith("Varnok2X +extra arg "), m.group(0)
        m = program.expect(r"GL Version: (\d+)\.(\d+)", 30)
        assert (int(m.group(1)), int(m.group(2))) >= (4, 4), m.group(0)
        program.expect(r"Varnok2 built ", 60)
        for path in archives:
            program.expect(r"Checking hash for %s\.\.\.\s*Good!" % path.replace(".", r"\."), 300)
        program.expect(r"Loading Quake3 shaders\.\.\.", 60)
        program.expect(r"Parsing scripts/.*\.shader\.\.\.", 60)
        program.expect(r"^Done", 120)
        # Still running its loop after start-up.
        assert program.proc.poll() is None, "the client ended on its own"
        assert xdrive(a.build, env, "wait", "Varnok2", "10") == 0
        assert xdrive(a.build, env, "close", "Varnok2") == 0
        code = program.wait(60)
        assert code == 0, "exit status %d after the window closed:\n%s" % (code, "\n".join(program.lines[-30:]))
        print("startup: ok (%d log lines)" % len(program.lines))
    finally:
        if program:
            program.kill()
        x.close()


if __name__ == "__main__":
    main()
