"""The animated player model in the real client: on oa_dm1 with its three bots held in place by the developer
setting bot_hold (they keep thinking and animating but do not move) and the local player a spectator (so no bot
turns on the viewer and fires), the camera is put in front of the map's spawn points, where the bots stand, looking
at each. From some such view two pictures a second apart must differ around the model (its pose) while the rest
of the picture stays as it was; the first shows the model (its red top and blue trousers, colours the map lacks)
and the change lies where the model is. The pictures are kept under build/artifacts/bot_pose/."""
import argparse
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import FRAME_SECONDS, xdrive  # noqa: E402
from game_view import client_session, colours, engine_place, map_entities, now_tick, region_changed  # noqa: E402

DISTANCE = 110  # camera to the spawn point, across the floor
EYE_RISE = 8    # above the spawn point's origin
# The model stands in the middle of the view; the rest is everything outside this box.
MODEL_BOX = (0.30, 0.20, 0.70, 0.85)
# The engine's look commands: the direction each one views along (the engine frame, y up; the camera looks
# along minus its forward vector).
LOOKS = {"lookright": (-1, 0, 0), "lookleft": (1, 0, 0), "lookforward": (0, 0, -1), "lookback": (0, 0, 1)}


def spawn_points(source):
    """The deathmatch spawn points of oa_dm1 in the engine frame, each with the look that faces the way its body
    faces first (a bot stands turned that way once spawned) and then the other three."""
    out = []
    for block in re.findall(r"\{([^{}]*)\}", map_entities(source, "oa_dm1")):
        if "info_player_deathmatch" not in block:
            continue
        origin = re.search(r'"origin"\s+"(-?[\d.]+) (-?[\d.]+) (-?[\d.]+)"', block)
        angle = re.search(r'"angle"\s+"(-?[\d.]+)"', block)
        # A body turned to map angle a faces (cos a, 0, -sin a) in the engine frame; the camera faces it back.
        facing = {0: "lookright", 90: "lookback", 180: "lookleft", 270: "lookforward"}.get(
            int(float(angle.group(1))) % 360 if angle else -1)
        looks = ([facing] if facing else []) + [k for k in LOOKS if k != facing]
        out.append((engine_place(origin.groups()), looks))
    return out


def outside_changed(a, b, w, h):
    """Share of the pixels outside MODEL_BOX that differ."""
    x0, y0, x1, y1 = MODEL_BOX
    parts = [(0.0, 0.0, 1.0, y0), (0.0, y1, 1.0, 1.0), (0.0, y0, x0, y1), (x1, y0, 1.0, y1)]
    areas = [(p[2] - p[0]) * (p[3] - p[1]) for p in parts]
    return sum(region_changed(a, b, w, h, *p) * s for p, s in zip(parts, areas)) / sum(areas)


def changed_box(a, b, w, h, threshold=40):
    """The pixel box (x0, y0, x1, y1) of what differs inside MODEL_BOX, or None."""
    x0, y0, x1, y1 = MODEL_BOX
    xs, ys = [], []
    for y in range(int(y0 * h), int(y1 * h)):
        for x in range(int(x0 * w), int(x1 * w)):
            i = (y * w + x) * 3
            if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > threshold:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def model_pixels(a, w, h):
    """Counts of the model's red and blue pixels inside MODEL_BOX and the box holding them."""
    x0, y0, x1, y1 = MODEL_BOX
    red = blue = 0
    xs, ys = [], []
    for y in range(int(y0 * h), int(y1 * h)):
        for x in range(int(x0 * w), int(x1 * w)):
            i = (y * w + x) * 3
            r, g, b = a[i], a[i + 1], a[i + 2]
            is_red = r > 30 and r > 2.5 * g and r > 2.5 * b
            is_blue = b > 30 and b > 2 * r and b > 2 * g
            red += is_red
            blue += is_blue
            if is_red or is_blue:
                xs.append(x)
                ys.append(y)
    return red, blue, (min(xs), min(ys), max(xs), max(ys)) if xs else None


def overlap(box, within):
    """Share of box's area inside within (0 when either is missing)."""
    if not box or not within:
        return 0.0
    w = min(box[2], within[2]) - max(box[0], within[0]) + 1
    h = min(box[3], within[3]) - max(box[1], within[1]) + 1
    area = (box[2] - box[0] + 1) * (box[3] - box[1] + 1)
    return max(w, 0) * max(h, 0) / area


def second_apart(client, name):
    """Two pictures 125 ticks (a second of game time) apart."""
    w, h, first = client.shot(name + "_a")
    start = now_tick(client.build, client.env)
    assert xdrive(client.build, client.env, "tick", "Varnok2", str(start + 125), str(FRAME_SECONDS)) == 0
    _, _, second = client.shot(name + "_b")
    return w, h, first, second


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--source", required=True)
    a = p.parse_args()
    a.build = os.path.abspath(a.build)
    with client_session(a.build, a.source, "bot_pose", "varnok-pose-") as client:
        # Before the load, so the bots join held at their spawn points; the map command follows in the same open
        # console (the main menu ignores a key that comes too soon after another, such as a second console key).
        # The hold is typed into a console already open and answering: under load it once did not take (the bots
        # roamed away from every view), and keys lost while the console opens are one way that can happen.
        client.sync(close=False)
        client.type_command("bot_hold 1", close=False, opened=True)
        client.load("oa_dm1", opened=True)
        # No match start (which respawns everyone) meanwhile: an hour, as a slow machine may take minutes here.
        client.type_command("g_warmup 3600")
        client.type_command("spectate")
        client.sync()
        found = None
        for place, looks in spawn_points(a.source):
            for look in looks:
                d = LOOKS[look]
                eye = (place[0] - d[0] * DISTANCE, place[1] + EYE_RISE, place[2] - d[2] * DISTANCE)
                client.type_command("setpos %d %d %d" % eye)
                client.type_command(look)
                client.sync()
                name = "%d_%d_%s" % (place[0], place[2], look)
                w, h, first, second = second_apart(client, name)
                inside = region_changed(first, second, w, h, *MODEL_BOX)
                outside = outside_changed(first, second, w, h)
                print("bot_pose: %s: around the model %.2f%%, elsewhere %.3f%%" % (name, inside * 100, outside * 100))
                if inside > 0.002 and inside > 20 * outside:
                    found = (name, w, h, first, second, inside, outside)
                    break
            if found:
                break
        assert found, "no view showed a held bot changing its pose"
        name, w, h, first, second, inside, outside = found
        assert len(colours(first)) > 100, "a flat picture"
        # The model in view: the tree's player model wears a red top and blue trousers, colours the walls and
        # floors of oa_dm1 do not have; and the pose changed where those pixels are.
        red, blue, body_box = model_pixels(first, w, h)
        later = model_pixels(second, w, h)[2]
        if body_box and later:  # where the model is in either picture
            body_box = tuple(min(body_box[k], later[k]) if k < 2 else max(body_box[k], later[k]) for k in range(4))
        pose_box = changed_box(first, second, w, h)
        print("bot_pose: %d red and %d blue pixels of the model in %s; the pose changed in %s" % (
            red, blue, body_box, pose_box))
        assert red > 500 and blue > 500, "no player model in view"
        assert overlap(pose_box, body_box) > 0.7, "the picture changed away from the model"
        # The two pictures of the view that passed, already written as they were taken.
        for label, shot in (("pose_a", name + "_a"), ("pose_b", name + "_b")):
            shutil.copy(os.path.join(client.artifacts, shot + ".ppm"), os.path.join(client.artifacts, label + ".ppm"))
    print("bot_pose: ok")


if __name__ == "__main__":
    main()
