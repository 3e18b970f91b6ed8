"""The client starts on the OpenArena content, logs its start-up, runs until its window is closed,
and then ends with status 0. Its start-up log gives one good digest verdict for each archive of
media/pk3list.txt, in list order, reports no archive fault, and parses every shader script the
archives hold, each once."""
import argparse
import os
import re
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import Program, XServer, xdrive  # noqa: E402

MAX_SHADER_FILES = 256  # the engine's table of script names


def shader_scripts(source, archives):
    """The distinct member names holding ".shader", in the order the engine meets them."""
    names = []
    for path in archives:
        with zipfile.ZipFile(os.path.join(source, path)) as z:
            for name in z.namelist():
                if ".shader" in name and name not in names:
                    names.append(name)
    return names[:MAX_SHADER_FILES]


def stop(program):
    """TERM, a grace period, then KILL."""
    if program.proc.poll() is None:
        program.proc.terminate()
        try:
            program.proc.wait(10)
        except Exception:
            program.kill()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    a = ap.parse_args()

    archives = []
    with open(os.path.join(a.source, "media", "pk3list.txt")) as f:
        archives = [line[34:].strip() for line in f if len(line) > 35]
    assert archives, "the content script lays out media/pk3list.txt"
    scripts = shader_scripts(a.source, archives)
    assert scripts, "the archives hold shader scripts"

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
        program.expect(r"^Done", 600)
        log = list(program.lines)

        # One verdict per listed archive, in list order, and each is good.
        verdicts = [re.match(r"Checking hash for (.*?)\.\.\.(.*)$", line) for line in log]
        verdicts = [(v.group(1), v.group(2)) for v in verdicts if v]
        assert [p for p, _ in verdicts] == archives, "verdicts %r for the list %r" % (verdicts, archives)
        bad = [v for v in verdicts if v[1] != "Good!"]
        assert not bad, "archives that failed their check: %r\n%s" % (bad, "\n".join(log[-40:]))
        assert not any("failed hash check" in line for line in log), "\n".join(log)
        # No fault of any archive or member: such a line starts with the archive's path.
        faults = [line for line in log if any(line.startswith(p + ": ") for p in archives)]
        assert not faults, "archive faults at start-up:\n%s" % "\n".join(faults)

        # Every script once, in the order the archives list them.
        parsed = [m.group(1) for m in (re.match(r"Parsing (.*)\.\.\.$", line) for line in log) if m]
        assert parsed == scripts, "parsed %d scripts, the archives hold %d: %r" % (
            len(parsed), len(scripts), sorted(set(parsed) ^ set(scripts)))
        assert not any("Unable to load shaders!" in line for line in log)

        # Still running its loop after start-up.
        assert program.proc.poll() is None, "the client ended on its own"
        assert xdrive(a.build, env, "wait", "Varnok2", "10") == 0
        assert xdrive(a.build, env, "close", "Varnok2") == 0
        code = program.wait(60)
        assert code == 0, "exit status %d after the window closed:\n%s" % (code, "\n".join(program.lines[-30:]))
        print("startup: ok (%d archives, %d shader scripts, %d log lines)" % (len(archives), len(parsed),
                                                                            len(program.lines)))
    finally:
        if program:
            stop(program)
        x.close()


if __name__ == "__main__":
    main()
