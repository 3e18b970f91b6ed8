"""The Windows dedicated server under Wine hosts oa_dm1 on a free loopback port, given on its
command line; it checks its archives, reports its step rate from its own performance counter, and
a Linux client under Xvfb joins it: the client gets the map and the players, a chat line typed at
the client reaches the server and comes back, an rcon "kick" removes the client, and, joined again,
its rcon "quit" closes the server's window and ends it with status 0. Its voice makes a real Opus
encoder and decoder. Skips (status 77) when the cross build or
Wine is missing. Nothing leaves 127.0.0.1."""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import FRAME_SECONDS, Program, XServer, free_port, scratch_media, xdrive  # noqa: E402
from system_join import join_and_chat  # noqa: E402
from wine import SKIP, skip_without_wine, wine_boot, wine_end, wine_env  # noqa: E402

TITLE = "Varnok2"


# The headless server links only the system's own DLLs and the C runtime: no GL, X or OpenAL.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "gdi32.dll", "ws2_32.dll", "winmm.dll",
               "advapi32.dll"}


def check_imports(exe):
    objdump = shutil.which("x86_64-w64-mingw32-objdump")
    if not objdump:
        print("win_server: no mingw objdump, the DLL check is left out")
        return
    out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, timeout=60, check=True).stdout
    dlls = {line.split(":", 1)[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line}
    assert dlls and dlls <= SYSTEM_DLLS, "the server imports %s" % sorted(dlls - SYSTEM_DLLS)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--win-build", default=None, help="the cross build (default <source>/build-win)")
    a = ap.parse_args()
    a.build = os.path.abspath(a.build)
    win_build = os.path.abspath(a.win_build or os.path.join(a.source, "build-win"))
    exe = os.path.join(win_build, "Varnok2.exe")
    if not os.path.exists(exe):
        print("win_server: skipped, %s is missing (the cross build makes it)" % exe)
        sys.exit(SKIP)
    skip_without_wine("win_server")

    check_imports(exe)
    port = free_port()
    join_config = ('bind F5 "connect 127.0.0.1:%d"\r\nbind F6 "rcon secret kick 0"\r\n'
                   'bind F7 "rcon secret quit"\r\nbind F8 "talk"\r\n' % port)
    server_dir = scratch_media(a.source, "varnok-winserver-", {})
    join_dir = scratch_media(a.source, "varnok-winjoin-", {"config.cfg": join_config})
    xs = [XServer(), XServer()]
    programs = []
    env = wine_env(win_build, "wineprefix-", xs[0].display)
    try:
        wine_boot(env)

        server = Program(["wine", exe, "rcon_password secret;net_port %d;host maps/oa_dm1.bsp" % port], server_dir, env)
        programs.append(server)
        for archive in ("pak0", "pak1-maps"):
            server.expect(r"Checking hash for media/%s\.pk3\.\.\.Good!" % archive, 120)
        # Its voice makes a real Opus coder (the library cross-built from Debian's source).
        server.expect(r"voice: Opus libopus [0-9.]+ encoder and decoder made", 120)
        server.expect(r"Command string: rcon_password \(hidden\)", 120)
        server.expect(r"Command string: net_port %d\r?$" % port, 120)
        server.expect(r"Map maps/oa_dm1\.bsp loaded", 300)
        server.expect(r"bound on: 0\.0\.0\.0:%d" % port, 60)
        # Ten seconds of the server's own clock: 1,250 steps is the rate, a window timer's ~640. The
        # rate is a figure for the reader, not a pass mark: a busy machine slows Wine's step.
        m = server.expect(r"^server steps: (\d+) in (\d+) ms", 60)
        steps, ms = int(m.group(1)), int(m.group(2))
        assert ms >= 10000, "the step report covers %d ms, not ten seconds" % ms
        print("server step rate: %d steps in %d ms (%.0f a second)" % (steps, ms, steps * 1000.0 / max(ms, 1)))

        join_env = xs[1].env()
        joiner = Program([os.path.join(a.build, "Varnok2X")], join_dir, join_env)
        programs.append(joiner)
        joiner.expect(r"^Done", 300)
        assert xdrive(a.build, join_env, "wait", TITLE, "10") == 0
        join_and_chat(a.build, join_env, TITLE, server, joiner)

        # A kick through rcon removes the client; joined again, its rcon "quit" closes the server's
        # window, its message loop ends and the program returns 0.
        assert xdrive(a.build, join_env, "keys", TITLE, "F6") == 0
        server.expect(r"sent disconnect to client 0", 60)
        joiner.expect(r"server to client: <disconnect/>", 60)
        mark = server.mark()
        assert xdrive(a.build, join_env, "keys", TITLE, "F5") == 0
        server.expect(r"client 127\.0\.0\.1:\d+ qport \d+ spawned", 60, since=mark)
        assert xdrive(a.build, join_env, "keys", TITLE, "F7") == 0
        code = server.wait(60)
        assert code == 0, "server exit status %d:\n%s" % (code, "\n".join(server.lines[-30:]))

        assert xdrive(a.build, join_env, "close", TITLE) == 0
        code = joiner.wait(FRAME_SECONDS)
        assert code == 0, "client exit status %d" % code
        print("win_server: ok (%d steps in %d ms)" % (steps, ms))
    finally:
        for p in programs:
            p.kill()
        wine_end(env)
        for x in xs:
            x.close()
        shutil.rmtree(server_dir, ignore_errors=True)
        shutil.rmtree(join_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
