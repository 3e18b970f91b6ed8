"""A new user at the client: it opens on the menu; the arrow keys, Return, Escape and the mouse move
through it; the console opens with the grave key, completes a command with Tab, runs it, loads a
map typed there, and Up recalls that line; a map chosen in the menu loads, and the in-game menu
quits. Real X key and
pointer events on a private Xvfb; the screenshots of the menu and of the open console are checked
for the text pixels of their items and kept in <build>/artifacts."""
import argparse
import os
import re
import shutil
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import Program, XServer, scratch_media, xdrive  # noqa: E402

TITLE = "Varnok2"
MENU_KEY_WAIT = 0.25  # the menu ignores a key within 120 ms of the last one
IN_GAME_KEY_WAIT = 0.6
# A sanitizer build draws a map frame several times slower; keys must still arrive a frame apart.
if "ASAN_OPTIONS" in os.environ:
    IN_GAME_KEY_WAIT *= 5


def advance(c, size):
    """The pen advance of the menu's text drawing."""
    if c in " :":
        return size / 2.25
    if c in ".ilt":
        return size / 1.85
    if c in "adeghoprsuxy":
        return size / 1.625
    return size / 1.5


MENU_LINE = re.compile(r'^menu (-?\d+) (\S+) (\S+) (\S+) (\S+) (\S+) (\S+) (\S+) (-?\d+) (-?\d+) "([^"]+)')


def menu_items(path):
    """The items of a menu file: state -> list of (x, y, size, (r, g, b), flags, text)."""
    states = {}
    with open(path) as f:
        for line in f:
            m = MENU_LINE.match(line)
            if not m:
                continue
            g = m.groups()
            item = (float(g[1]), float(g[2]), float(g[4]), (float(g[5]), float(g[6]), float(g[7])), int(g[8]), g[10])
            states.setdefault(int(g[0]), []).append(item)
    return states


class Shot:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        magic, dims, depth, pixels = data.split(b"\n", 3)
        assert magic == b"P6" and depth == b"255", path
        self.w, self.h = map(int, dims.split())
        self.px = pixels

    def rgb(self, x, y):
        i = (y * self.w + x) * 3
        return self.px[i], self.px[i + 1], self.px[i + 2]

    def save_png(self, path):
        raw = b"".join(b"\0" + self.px[y * self.w * 3:(y + 1) * self.w * 3] for y in range(self.h))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def text_box(shot, x, y, size, text):
    width = sum(advance(c, size) for c in text) + size  # the last glyph is a whole cell wide
    return (int(x * shot.w), int(y * shot.h), min(shot.w, int((x + width) * shot.w) + 1),
            min(shot.h, int((y + size) * shot.h) + 1))


def lit_in(shot, box, colour=None, step=1):
    """Pixels brighter than the background in the box, and how many of them have the colour."""
    x0, y0, x1, y1 = box
    lit = matching = 0
    for y in range(y0, y1, step):
        for x in range(x0, x1, step):
            p = shot.rgb(x, y)
            top = max(p)
            if top < 96:
                continue
            lit += 1
            if colour:
                k = top / 255.0 / max(colour)
                if all(abs(p[i] - colour[i] * k * 255) < 48 for i in range(3)):
                    matching += 1
    return lit, matching


def check_screen(shot, items, name):
    """Every item shows text pixels in its box in its own colour; nothing lies outside the boxes."""
    boxes = []
    for x, y, size, colour, flags, text in items:
        if flags & 6:
            continue
        box = text_box(shot, x, y, size, text)
        boxes.append(box)
        area = (box[2] - box[0]) * (box[3] - box[1])
        lit, matching = lit_in(shot, box, colour)
        assert lit > 0.06 * area, "%s: too few text pixels for %r (%d of %d)" % (name, text, lit, area)
        assert matching > 0.85 * lit, "%s: %r is not drawn in its colour %r (%d of %d)" % (
            name, text, colour, matching, lit)
    stray = 0
    for y in range(0, shot.h, 3):
        for x in range(0, shot.w, 3):
            if max(shot.rgb(x, y)) >= 96 and not any(b[0] <= x < b[2] and b[1] <= y < b[3] for b in boxes):
                stray += 1
    assert stray == 0, "%s: %d text pixels outside the items" % (name, stray)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    a = ap.parse_args()
    a.build = os.path.abspath(a.build)
    artifacts = os.path.join(a.build, "artifacts")
    os.makedirs(artifacts, exist_ok=True)
    screens = menu_items(os.path.join(a.source, "media", "fullmenu.txt"))

    work = scratch_media(a.source, "varnok-menu-")
    x = XServer()
    program = None

    def shot(name):
        path = os.path.join(artifacts, name + ".ppm")
        assert xdrive(a.build, env, "shot", TITLE, path) == 0
        s = Shot(path)
        s.save_png(os.path.join(artifacts, name + ".png"))
        os.remove(path)
        return s

    def screen(name, items, timeout=10.0):
        """The screenshot once it shows the items (the client draws after each event it reads)."""
        deadline = time.time() + timeout
        while True:
            s = shot(name)
            try:
                check_screen(s, items, name)
                return s
            except AssertionError:
                if time.time() > deadline:
                    raise
                time.sleep(0.3)

    def keys(*names, wait=MENU_KEY_WAIT):
        for k in names:
            assert xdrive(a.build, env, "keys", TITLE, k) == 0
            time.sleep(wait)

    def loads():
        return [line for line in program.lines if re.search(r"^Loaded \d+ entities", line)]

    def wait_until(done, what, timeout=180):
        """Reads the log until done() holds."""
        deadline = time.time() + timeout
        while not done():
            assert time.time() < deadline, "%s:\n%s" % (what, "\n".join(program.lines[-20:]))
            try:
                program.expect(r"(?!)", 0.5)  # matches nothing: only collects the lines written
            except AssertionError:
                pass

    try:
        env = x.env()
        program = Program([os.path.join(a.build, "Varnok2X")], work, env)
        program.expect(r"^Done", 300)
        assert xdrive(a.build, env, "wait", TITLE, "10") == 0
        time.sleep(0.5)

        # The client opens on the menu, its first entry highlighted.
        s = screen("menu_start", screens[0])
        keys("Down")
        s = screen("menu_down", screens[2])

        # The pointer highlights the entry it is nearest, the button chooses it.
        x0, y0, size, _, _, text = screens[2][4]
        assert text == "Settings", text
        width = sum(advance(c, size) for c in text)
        px, py = int((x0 + width / 2) * s.w), int((y0 + size / 2) * s.h)
        assert xdrive(a.build, env, "move", TITLE, str(px), str(py)) == 0
        s = screen("menu_pointer", screens[4])  # the first motion also makes the window larger
        assert xdrive(a.build, env, "click", TITLE, "1") == 0
        s = screen("menu_settings", screens[70])
        time.sleep(MENU_KEY_WAIT)
        keys("Escape")
        s = screen("menu_back", screens[4])
        # Back to the window's first size: the software renderer draws a map there quickly enough
        # that each key of the in-game menu comes in a frame of its own.
        assert xdrive(a.build, env, "resize", TITLE, "640", "480") == 0
        time.sleep(0.5)

        # The console: Tab completes, Return runs, the view shows rows, edit line and label.
        keys("grave")
        keys(*"s e n s i t i v i Tab".split(), wait=0.05)
        time.sleep(0.3)
        s = shot("console")
        line = text_box(s, 0.0125, 0.45, 0.025, "sensitivity")
        lit, _ = lit_in(s, line)
        assert lit > 0.1 * (line[2] - line[0]) * (line[3] - line[1]), "the completed edit line shows: %d" % lit
        label = text_box(s, 0.8375, 0.475, 0.025, "Console")
        lit, _ = lit_in(s, label, (1, 1, 1))
        assert lit > 0.1 * (label[2] - label[0]) * (label[3] - label[1]), "the Console label shows: %d" % lit
        after = (line[2] + 2, line[1], int(0.8 * s.w), line[3])
        assert lit_in(s, after)[0] == 0, "nothing drawn after the edit line"
        newest = text_box(s, 0.0125, 0.4, 0.025, "sensitivity")
        assert lit_in(s, newest)[0] > 0, "the completion is printed in the console's bottom row"
        keys("Return", wait=0.1)
        program.expect(r"Mouse sensitivity is 1\.000000", 30)

        # A map typed in the console loads; Up recalls the line and Return loads it again.
        typed = "m a p space m a p s slash o a shift+minus d m 2 period b s p Return".split()
        keys(*typed, wait=0.02)
        program.expect(r"^Loaded \d+ entities", 180)
        assert os.path.isfile(os.path.join(work, "media", "maps", "oa_dm2.bsp.ent")), "oa_dm2 was loaded"
        assert len(loads()) == 1
        keys("grave", "Up", "Return", wait=0.2)
        wait_until(lambda: len(loads()) >= 2, "Up then Return did not load the map again")
        first, second = loads()[:2]
        assert first == second, "the same map again: %s / %s" % (first, second)

        # Escape opens the menu over the game; a map chosen there loads. The client reads the keys
        # between frames, which the software renderer draws slowly: a menu key sent while a frame
        # is drawn would come together with the next one, within the menu's 120 ms.
        # A finished load leaves the menu at the in-game menu: its second entry leads to the maps.
        keys("Escape", wait=IN_GAME_KEY_WAIT)
        keys("Down", "Return", "Return", "Return", wait=IN_GAME_KEY_WAIT)
        path = os.path.join(work, "media", "maps", "oa_dm1.bsp.ent")
        wait_until(lambda: len(loads()) >= 3 and os.path.isfile(path), "the map chosen in the menu did not load")

        # The in-game menu opens at its first entry; its last one quits.
        assert program.proc.poll() is None, "the client ended on its own"
        keys("Escape", wait=IN_GAME_KEY_WAIT)
        keys("Down", "Down", "Down", "Down", "Return", wait=IN_GAME_KEY_WAIT)
        code = program.wait(60)
        assert code == 0, "exit status %d:\n%s" % (code, "\n".join(program.lines[-30:]))
        print("menu_play: ok (screenshots in %s)" % artifacts)
    finally:
        if program:
            program.kill()
        x.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
