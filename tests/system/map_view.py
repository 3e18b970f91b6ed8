"""The client shows real maps: five OpenArena maps of different kinds (patches, sky, liquids,
blended stages) are loaded through the console, as a player types them, and the window is captured
from each map's first spawn point. Each picture must be neither blank nor one colour, the picture
must change when the camera turns, and on the maps with a sky the sky must be drawn (switching it
off with r_sky 0 blanks part of some view). The console's screenshot command writes a numbered
bitmap beside the program without replacing an earlier one. The pictures are kept under
build/artifacts/map_view/."""
import argparse
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import Program, XServer, scratch_media, wait_frames, xdrive  # noqa: E402

# name, has a sky
MAPS = [
    ("oa_dm1", False),      # the README's map: lava, flames, blended beams
    ("oa_shouse", True),    # patches, lava, sky
    ("hydronex", True),     # cloud layers, water
    ("oa_spirit3", True),   # many patches, water ripples
    ("kaos2", True),        # wide 5x3 patches, lava
]
LOOKS = ["lookup", "lookforward", "lookback", "lookleft", "lookright", "lookdown"]
KEYSYMS = {" ": "space", "/": "slash", ".": "period", "_": "shift+underscore", "-": "minus"}


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    assert parts[0] == b"P6", path
    w, h = map(int, parts[1].split())
    return w, h, parts[3]


def colours(pixels):
    return {pixels[i:i + 3] for i in range(0, len(pixels), 3)}


def changed_fraction(a, b, threshold=24):
    n = len(a) // 3
    changed = 0
    for i in range(0, len(a), 3):
        if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > threshold:
            changed += 1
    return changed / max(n, 1)


class Client:
    def __init__(self, build, program, env, artifacts):
        self.build, self.program, self.env, self.artifacts = build, program, env, artifacts
        self.syncs = 0

    def type_command(self, text, close=True):
        keys = ["grave"] + [KEYSYMS.get(c, c) for c in text] + ["Return"]
        if close:
            keys.append("grave")
        assert xdrive(self.build, self.env, "keys", "Varnok2", *keys) == 0

    def sync(self, timeout=240):
        """Returns once everything typed before has run: the console answers in order."""
        self.syncs += 1
        self.type_command("sensitivity")
        self.program.wait_until(
            lambda: sum(1 for line in self.program.lines if "Mouse sensitivity is" in line) >= self.syncs,
            "the console stopped answering", timeout)

    def load(self, name, timeout=240):
        """Loads a map through the console; returns once it has loaded in full, textures too."""
        since = self.program.mark()
        self.type_command("map maps/%s.bsp" % name, close=False)  # a finished load closes the console
        self.program.expect(r"Map maps/%s\.bsp loaded$" % re.escape(name), timeout, since)

    def shot(self, name):
        """The window once it shows a picture drawn after everything sent before."""
        wait_frames(self.build, self.env, "Varnok2")
        path = os.path.join(self.artifacts, name + ".ppm")
        assert xdrive(self.build, self.env, "shot", "Varnok2", path) == 0
        return read_ppm(path)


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
    moved = changed_fraction(right, turned, threshold=12)
    assert moved > 0.2, "%s: turning the camera changed only %.1f%% of the picture" % (name, moved * 100)

    if name == "oa_dm1":
        # Drawn straight into the window the same view shows too.
        client.type_command("r_rendermode 0")
        client.sync()
        _, _, forward = client.shot(name + "_forward")
        assert len(colours(forward)) > 100, "%s: the forward frame is flat" % name
        assert changed_fraction(turned, forward) < 0.5, "%s: forward drawing shows another picture" % name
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
            share = changed_fraction(with_sky, without)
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

    artifacts = os.path.join(a.build, "artifacts", "map_view")
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    work = scratch_media(a.source, "varnok-maps-")
    # An earlier screenshot that must survive.
    with open(os.path.join(work, "Screenshot0.bmp"), "wb") as f:
        f.write(b"earlier")
    x = XServer()
    program = None
    try:
        env = x.env()
        program = Program([os.path.join(a.build, "Varnok2X")], work, env)
        program.expect(r"^Done", 300)
        assert xdrive(a.build, env, "wait", "Varnok2", "10") == 0
        # No console exchange before the first map: without one the grave key that opens and
        # closes the console goes through the menu, which drops a key within 120 ms of the last.
        client = Client(a.build, program, env, artifacts)

        for name, has_sky in MAPS:
            distinct, moved, sky = check_map(client, name, has_sky)
            print("map_view: %s: %d colours, %.0f%% changed by turning%s" %
                  (name, distinct, moved * 100, ", sky %.0f%% of a view" % (sky * 100) if sky else ""))

        client.type_command("screenshot")
        client.sync()
        program.expect(r"Screenshot1\.bmp", 30)
        with open(os.path.join(work, "Screenshot0.bmp"), "rb") as f:
            assert f.read() == b"earlier", "an earlier screenshot was overwritten"
        with open(os.path.join(work, "Screenshot1.bmp"), "rb") as f:
            bmp = f.read()
        assert bmp[:2] == b"BM" and len(bmp) > 54 + 4 * 100, "Screenshot1.bmp is not a bitmap"
        shutil.copy(os.path.join(work, "Screenshot1.bmp"), os.path.join(artifacts, "Screenshot1.bmp"))

        assert xdrive(a.build, env, "close", "Varnok2") == 0
        code = program.wait(60)
        assert code == 0, "exit status %d:\n%s" % (code, "\n".join(program.lines[-30:]))
        print("map_view: ok")
    finally:
        if program:
            program.kill()
            with open(os.path.join(artifacts, "client.log"), "w") as f:
                f.write("\n".join(program.lines))
        x.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
