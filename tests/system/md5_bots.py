"""The animated player model in the real client: on oa_dm1 the match's bots stand at their spawn points; the local
player is put beside one (through the console, as a player types it), looking at it, and the window is captured
twice, about a second of game time apart, with the walk animation chosen through the console. The bot's body must be in the middle of the picture (the middle changes
between the two pictures far more than the rest, which has no other moving thing in view) and its pose must
differ. The pictures are kept under build/artifacts/md5_bots/."""
import argparse
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.path.dirname(__file__))
from xsession import FRAME_SECONDS, Program, XServer, scratch_media, xdrive  # noqa: E402
from map_view import Client, colours  # noqa: E402
from game_view import entity_origins, now_tick, region_changed  # noqa: E402

MIDDLE = (0.35, 0.30, 0.65, 0.85)  # below the warm-up count-down
# From the bot, where the viewer stands and the view that looks back at it (a view looks along -forward).
SIDES = [((0, 0, 110), "lookforward"), ((0, 0, -110), "lookback"), ((110, 0, 0), "lookright"),
         ((-110, 0, 0), "lookleft")]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--source", required=True)
    a = p.parse_args()
    a.build = os.path.abspath(a.build)
    artifacts = os.path.join(a.build, "artifacts", "md5_bots")
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    work = scratch_media(a.source, "varnok-md5-")
    x = XServer()
    program = None
    try:
        env = x.env()
        program = Program([os.path.join(a.build, "Varnok2X")], work, env)
        program.expect(r"^Done", 300)
        assert xdrive(a.build, env, "wait", "Varnok2", "10") == 0
        client = Client(a.build, program, env, artifacts)
        client.load("oa_dm1")
        # The local player joins inside the load; the three bots on the first tick after it.
        since = program.mark()
        client.program.wait_until(
            lambda: sum(1 for line in program.lines[since:] if line.startswith("Spawning on entity")) >= 3,
            "three bots spawned", 120)
        spawns = [int(m.group(1)) for m in (re.match(r"Spawning on entity (\d+)", line)
                                           for line in program.lines[since:]) if m]
        origins = entity_origins(a.source, "oa_dm1")
        bot = origins[spawns[0] - 100]  # map entities follow the 100 pool slots, in file order
        assert bot, "the bot's spawn point has an origin"

        # The walk (the bots' alert and attack animation) for every body: the idle barely moves.
        client.type_command("animation 0")
        client.sync()
        best = None
        for (dx, dy, dz), look in SIDES:
            client.type_command("setpos %.0f %.0f %.0f" % (bot[0] + dx, bot[1] + dy, bot[2] + dz))
            client.type_command(look)
            client.sync()
            w, h, first = client.shot("side_%s_0" % look)
            start = now_tick(a.build, env)
            # About a second: the walk's 16 frames go by at one every two ticks, so exactly 125
            # ticks would land a frame and a half from the first pose; 141 land six frames on.
            assert xdrive(a.build, env, "tick", "Varnok2", str(start + 141), str(FRAME_SECONDS)) == 0
            client.type_command("setpos %.0f %.0f %.0f" % (bot[0] + dx, bot[1] + dy, bot[2] + dz))
            client.sync()
            _, _, second = client.shot("side_%s_1" % look)
            middle = region_changed(first, second, w, h, *MIDDLE, threshold=30)
            rest = (region_changed(first, second, w, h, 0.0, 0.0, 0.3, 1.0, threshold=30) +
                    region_changed(first, second, w, h, 0.7, 0.0, 1.0, 1.0, threshold=30)) / 2
            print("md5_bots: from %s: the middle changed %.1f%%, the sides %.1f%%" % (look, middle * 100, rest * 100))
            if best is None or middle - rest > best[0] - best[1]:
                best = (middle, rest, look, first, second)
        middle, rest, look, first, second = best
        assert len(colours(first)) > 100, "a flat picture"
        assert middle > 0.01 and middle > 3 * rest + 0.002, \
            "no body changed its pose in the middle of any view (best from %s: %.1f%% against %.1f%%)" % (
                look, middle * 100, rest * 100)
        for k, picture in enumerate((first, second)):
            with open(os.path.join(artifacts, "bot_%d.ppm" % k), "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (w, h) + picture)
        assert xdrive(a.build, env, "close", "Varnok2") == 0
        code = program.wait(60)
        assert code == 0, "exit status %d:\n%s" % (code, "\n".join(program.lines[-30:]))
        print("md5_bots: ok")
    finally:
        if program:
            program.kill()
            with open(os.path.join(artifacts, "client.log"), "w") as f:
                f.write("\n".join(program.lines))
        x.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
