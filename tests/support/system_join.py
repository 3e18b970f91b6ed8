"""A client joining a server on loopback, for the system tests that run a match across two
programs: its connect key pressed, the map and both players added on the joiner, and a chat line
typed at the joiner reaching the server and coming back to it."""
from xsession import xdrive


def join_and_chat(build, join_env, title, server, joiner, connect_key="F5", talk_key="F8"):
    assert xdrive(build, join_env, "keys", title, connect_key) == 0
    joiner.expect(r"Connected", 60)
    joiner.expect(r"Map maps/oa_dm1\.bsp loaded", 300)
    server.expect(r"client 127\.0\.0\.1:\d+ qport \d+ spawned", 60)
    joiner.expect(r'Adding client player "', 60)
    joiner.expect(r'Adding server player "', 60)

    mark = joiner.mark()
    assert xdrive(build, join_env, "keys", title, talk_key, "h", "e", "l", "l", "o", "Return") == 0
    server.expect(r"client to server: <chat>[^<]*: hello</chat>", 60)
    joiner.expect(r"server to client: <chat>[^<]*: hello</chat>", 60, since=mark)
