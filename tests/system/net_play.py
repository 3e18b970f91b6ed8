"""Two real clients on loopback, each on a private Xvfb: one hosts oa_dm1 on a free port, the other
joins it; the joiner gets its own player and the host's, a chat line typed at the joiner reaches
the host and comes back, one typed at the host reaches the joiner, and the host kicks the joiner,
which leaves its map. Every command is a key bound in the program's config; nothing leaves
127.0.0.1."""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import FRAME_SECONDS, Program, XServer, free_port, scratch_media, xdrive  # noqa: E402
from system_join import join_and_chat  # noqa: E402

TITLE = "Varnok2"


def keys(build, env, *names):
    assert xdrive(build, env, "keys", TITLE, *names) == 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    a = ap.parse_args()
    a.build = os.path.abspath(a.build)
    port = free_port()
    host_config = ('bind F5 "net_port %d"\r\nbind F6 "host maps/oa_dm1.bsp"\r\nbind F7 "kick 0"\r\n'
                   'bind F8 "talk"\r\n' % port)
    join_config = 'bind F5 "connect 127.0.0.1:%d"\r\nbind F8 "talk"\r\n' % port

    host_dir = scratch_media(a.source, "varnok-host-", {"config.cfg": host_config})
    join_dir = scratch_media(a.source, "varnok-join-", {"config.cfg": join_config})
    xs = [XServer(), XServer()]
    programs = []
    try:
        host_env, join_env = xs[0].env(), xs[1].env()
        host = Program([os.path.join(a.build, "Varnok2X")], host_dir, host_env)
        programs.append(host)
        joiner = Program([os.path.join(a.build, "Varnok2X")], join_dir, join_env)
        programs.append(joiner)
        host.expect(r"^Done", 300)
        joiner.expect(r"^Done", 300)
        assert xdrive(a.build, host_env, "wait", TITLE, "10") == 0
        assert xdrive(a.build, join_env, "wait", TITLE, "10") == 0

        keys(a.build, host_env, "F5", "F6")
        host.expect(r"Map maps/oa_dm1\.bsp loaded", 300)
        host.expect(r"bound on: 0\.0\.0\.0:%d" % port, FRAME_SECONDS)

        # The joiner connects, and a chat line typed at it reaches the host and comes back to it.
        join_and_chat(a.build, join_env, TITLE, host, joiner)
        keys(a.build, host_env, "F8", "w", "e", "l", "c", "o", "m", "e", "Return")
        joiner.expect(r"server to client: <chat>[^<]*: welcome</chat>", 60)

        # Kicked: the joiner is told and leaves its map; the host goes on.
        keys(a.build, host_env, "F7")
        host.expect(r"sent disconnect to client 0", 60)
        joiner.expect(r"server to client: <disconnect/>", 60)
        for p, env in ((host, host_env), (joiner, join_env)):
            assert xdrive(a.build, env, "close", TITLE) == 0
            code = p.wait(FRAME_SECONDS)
            assert code == 0, "exit status %d:\n%s" % (code, "\n".join(p.lines[-30:]))
        print("net_play: ok")
    finally:
        for p in programs:
            p.kill()
        for x in xs:
            x.close()
        shutil.rmtree(host_dir, ignore_errors=True)
        shutil.rmtree(join_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
