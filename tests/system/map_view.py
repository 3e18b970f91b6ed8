"""The client shows real maps: five OpenArena maps of different kinds (patches, sky, liquids,
blended stages) are loaded through the console, as a player types them, and the window is captured
from each map's first spawn point. Each picture must be neither blank nor one colour, the picture
must change when the camera turns, and on the maps with a sky the sky must be drawn (switching it
off with r_sky 0 blanks part of some view). The console's screenshot command writes a numbered
bitmap beside the program without replacing an earlier one. The pictures are kept under
build/artifacts/map_view/."""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from game_view import client_session, colours, region_changed  # noqa: E402

# name, has a sky
MAPS = [
    ("oa_dm1", False),      # the README's map: lava, flames, blended beams
    ("oa_shouse", True),    # patches, lava, sky
    ("hydronex", True),     # cloud layers, water
    ("oa_spirit3", True),   # many patches, water ripples
    ("kaos2", True),        # wide 5x3 patches, lava
]
LOOKS = ["lookup", "lookforward", "lookback", "lookleft", "lookright", "lookdown"]


def whole_changed(a, b, w, h, threshold=24):
    """Share of the whole picture that differs."""
    return region_changed(a, b, w, h, 0.0, 0.0, 1.0, 1.0, threshold)


def check_map(client, name, has_sky):
    client.load(name)
    assert any(("Loaded" in line and "entities" in line) for line in client.program.lines), name
    w, h, spawn = client.shot(name + "_spawn")
    # Neither blank nor one colour: many colours, and brightness that varies across the picture.
    distinct = len(colours(spawn))
    assert distinct > 100, "%s: the view from the spawn point has only %d colours" % (name, distinct)
    grey = [spawn[i] + spawn[i + 1] + spawn[i + 2] for i in range(0, len(spawn), 3)]
    mean = sum(grey) / len(grey)
    spread = (sum((g - mean) ** 2 for g in grey) / len(grey)) ** 0.5
    assert mean > 10 and spread > 10, "%s: a flat picture (mean %.1f, spread %.1f)" % (name, mean, spread)

    # The spawn may already face along one of the fixed views, so the two opposite ones are compared.
    client.type_command("lookright")
    client.sync()
    _, _, right = client.shot(name + "_right")
    client.type_command("lookleft")
    client.sync()
    _, _, turned = client.shot(name + "_left")
    moved = whole_changed(right, turned, w, h, threshold=12)
    assert moved > 0.2, "%s: turning the camera changed only %.1f%% of the picture" % (name, moved * 100)

    if name == "oa_dm1":
        # Drawn straight into the window the same view shows too.
        client.type_command("r_rendermode 0")
        client.sync()
        _, _, forward = client.shot(name + "_forward")
        assert len(colours(forward)) > 100, "%s: the forward frame is flat" % name
        assert whole_changed(turned, forward, w, h) < 0.5, "%s: forward drawing shows another picture" % name
        client.type_command("r_rendermode 1")
        client.sync()

    sky_share = None
    if has_sky:
        for look in LOOKS:
            client.type_command(look)
            client.sync()
            _, _, with_sky = client.shot("%s_%s_sky" % (name, look))
            client.type_command("r_sky 0")
            client.sync()
            _, _, without = client.shot("%s_%s_nosky" % (name, look))
            client.type_command("r_sky 1")
            client.sync()
            share = whole_changed(with_sky, without, w, h)
            if share > 0.02:
                sky_share = share
                break
        assert sky_share is not None, "%s: no view shows the sky (r_sky 0 changes nothing)" % name
    return distinct, moved, sky_share


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    a = ap.parse_args()
    a.build = os.path.abspath(a.build)

    def earlier_screenshot(work):
        # An earlier screenshot that must survive.
        with open(os.path.join(work, "Screenshot0.bmp"), "wb") as f:
            f.write(b"earlier")

    # No console exchange before the first map: without one the grave key that opens and closes
    # the console goes through the menu, which drops a key within 120 ms of the last.
    with client_session(a.build, a.source, "map_view", "varnok-maps-", earlier_screenshot) as client:
        for name, has_sky in MAPS:
            distinct, moved, sky = check_map(client, name, has_sky)
            print("map_view: %s: %d colours, %.0f%% changed by turning%s" %
                  (name, distinct, moved * 100, ", sky %.0f%% of a view" % (sky * 100) if sky else ""))

        client.type_command("screenshot")
        client.sync()
        client.program.expect(r"Screenshot1\.bmp", 30)
        with open(os.path.join(client.work, "Screenshot0.bmp"), "rb") as f:
            assert f.read() == b"earlier", "an earlier screenshot was overwritten"
        with open(os.path.join(client.work, "Screenshot1.bmp"), "rb") as f:
            bmp = f.read()
        assert bmp[:2] == b"BM" and len(bmp) > 54 + 4 * 100, "Screenshot1.bmp is not a bitmap"
        shutil.copy(os.path.join(client.work, "Screenshot1.bmp"), os.path.join(client.artifacts, "Screenshot1.bmp"))
    print("map_view: ok")


if __name__ == "__main__":
    main()
