"""Real X key events reach the client's key bindings: with a binding file that binds the keys a and
d, pressing d logs the mouse sensitivity, pressing a sets it, and pressing d again logs the new
value; each press runs its command once."""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import FRAME_SECONDS, Program, XServer, scratch_media, xdrive  # noqa: E402

CONFIG = 'bind a "sensitivity 2.5"\r\nbind d "sensitivity"\n'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    a = ap.parse_args()
    a.build = os.path.abspath(a.build)

    work = scratch_media(a.source, "varnok-keys-", {"config.cfg": CONFIG})
    x = XServer()
    program = None
    try:
        env = x.env()
        program = Program([os.path.join(a.build, "Varnok2X")], work, env)
        program.expect(r"^Done", 300)
        assert xdrive(a.build, env, "wait", "Varnok2", "10") == 0

        assert xdrive(a.build, env, "keys", "Varnok2", "d") == 0
        program.expect(r"Mouse sensitivity is 1\.000000", FRAME_SECONDS)
        assert xdrive(a.build, env, "keys", "Varnok2", "a", "d") == 0
        program.expect(r"Mouse sensitivity is 2\.500000", FRAME_SECONDS)

        assert xdrive(a.build, env, "close", "Varnok2") == 0
        code = program.wait(FRAME_SECONDS)
        assert code == 0, "exit status %d:\n%s" % (code, "\n".join(program.lines[-30:]))
        # Counted in the whole log, once the client has ended: a release that ran the command
        # again would show however late it came.
        reports = [line for line in program.lines if "Mouse sensitivity is" in line]
        assert len(reports) == 2, "one report a press of d, none on release:\n%s" % "\n".join(reports)
        print("key_bindings: ok")
    finally:
        if program:
            program.kill()
        x.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
