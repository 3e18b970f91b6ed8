"""A rocket in the real client: on oa_dm1 the local player takes the rocket launcher through the console and
fires down the view with a key bound to attack held for a few ticks; the window is captured picture after picture
until a second of game time has gone. The rocket in flight and its explosion show as pictures that differ from
the one before the shot in the middle of the view, more there than at the sides; some later picture must also
differ from the first of those (the rocket has moved on or burst). The pictures are kept under
build/artifacts/rocket_view/."""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import FRAME_SECONDS, xdrive  # noqa: E402
from game_view import client_session, colours, now_tick, region_changed  # noqa: E402

MIDDLE = (0.30, 0.30, 0.70, 0.80)  # below the HUD's banner row
# Views with room in front, by the spawn points of oa_dm1: a place (the engine's y-up frame) and the view.
VANTAGES = [((214, 24, -1392), "lookright"), ((-322, 24, -1596), "lookright"), ((576, 24, -642), "lookforward"),
            ((-656, 24, -866), "lookforward")]


def fire_and_watch(client, build, env, place, look, name):
    """Pictures from just before the shot to a second after it, from a place looking one way; they
    are kept as NAME_before.ppm and NAME_00.ppm on."""
    client.type_command("setpos %d %d %d" % place)
    client.type_command(look)
    client.sync()
    w, h, before = client.shot("%s_before" % name)
    start = now_tick(build, env)
    assert xdrive(build, env, "keydown", "Varnok2", "Insert") == 0
    assert xdrive(build, env, "tick", "Varnok2", str(start + 4), str(FRAME_SECONDS)) == 0
    assert xdrive(build, env, "keyup", "Varnok2", "Insert") == 0
    pictures = []
    while now_tick(build, env) < start + 125 and len(pictures) < 40:
        _, _, p = client.shot("%s_%02d" % (name, len(pictures)))
        pictures.append(p)
    return w, h, before, pictures


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--source", required=True)
    a = p.parse_args()
    a.build = os.path.abspath(a.build)
    with client_session(a.build, a.source, "rocket_view", "varnok-rocket-") as client:
        env, artifacts = client.env, client.artifacts
        client.load("oa_dm1")
        client.type_command("g_warmup 120")
        client.type_command("weapon_rocketlauncher")
        client.type_command("weapon 5")
        client.type_command("bind insert attack")  # a key to hold: the pointer is not over the window
        client.sync()
        best = None
        for vantage, (place, look) in enumerate(VANTAGES):
            name = "%d_%s" % (vantage, look)  # two vantages may look the same way
            w, h, before, pictures = fire_and_watch(client, a.build, env, place, look, name)
            assert pictures, "no picture in the second after the shot"
            changes = [(region_changed(before, q, w, h, *MIDDLE),
                        (region_changed(before, q, w, h, 0.0, 0.3, 0.2, 1.0) +
                         region_changed(before, q, w, h, 0.8, 0.3, 1.0, 1.0)) / 2) for q in pictures]
            seen = [k for k, (m, s) in enumerate(changes) if m > 0.01 and m > 2 * s]
            moved = max((region_changed(pictures[seen[0]], q, w, h, *MIDDLE) for q in pictures[seen[0] + 1:]),
                        default=0.0) if seen else 0.0
            print("rocket_view: %s: %d pictures, the rocket or its burst in %d, later change %.1f%%" % (
                look, len(pictures), len(seen), moved * 100))
            if seen and (best is None or len(seen) > len(best[1])):
                best = (look, seen, moved, pictures, w, h, name)
            if seen and moved > 0.01:
                break
            client.type_command("weapon_rocketlauncher")  # the next shot's rockets
        assert best, "no shot showed a rocket or a burst in the middle of the view"
        look, seen, moved, pictures, w, h, name = best
        assert moved > 0.01, "from %s the rocket never moved on or burst (%.1f%%)" % (look, moved * 100)
        assert len(colours(pictures[seen[0]])) > 100, "a flat picture"
        # The shots of the rocket's first and last pictures, already written as they were taken.
        for k in (seen[0], seen[-1]):
            shutil.copy(os.path.join(artifacts, "%s_%02d.ppm" % (name, k)), os.path.join(artifacts, "rocket_%02d.ppm" % k))
    print("rocket_view: ok")


if __name__ == "__main__":
    main()
