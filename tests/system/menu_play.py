"""A new user at the client: it opens on the menu; the arrow keys, Return, Escape and the mouse move
through it; the console opens with the grave key, completes a command with Tab, runs it, loads a
map typed there, and Up recalls that line; a map chosen in the menu loads, and the in-game menu
quits. Real X key and
pointer events on a private Xvfb; the screenshots of the menu and of the open console are checked
for the text pixels of their items and kept in <build>/artifacts. Each menu key is sent once the
one before has taken effect: the client logs what every menu key did (and what the in-game
menu's toggle did), however slowly it draws."""
import argparse
import os
import re
import shutil
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import FRAME_SECONDS, Program, XServer, scratch_media, xdrive  # noqa: E402

TITLE = "Varnok2"
# The menu drops a key that reaches it within 120 ms of the last one it took (a key's repeat); a
# key sent this long after the report of the one before is always taken.
MENU_KEY_GUARD = 0.25
# The X keys and pointer buttons the test presses, with the menu code each reaches the menu as.
MENU_CODES = {"Up": 3, "Left": 4, "Down": 5, "Right": 6, "Return": 13, "Escape": 27, "grave": 96, "button1": 14}
REPORT = re.compile(r"Menu key (-?\d+): state (-?\d+), menu (shown|hidden), console (open|closed)")
TOGGLE = re.compile(r"togglemenu(?:: menu (shown|hidden)| ignored) at tick (\d+)(?:: (\d+) ticks to go)?")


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

    def until_shown(name, check, timeout=FRAME_SECONDS):
        """The screenshot once check() passes on it. With no map the client draws the menu while it
        handles a key, so the picture follows the key's report closely; it is taken again until it
        shows what is checked or the time runs out."""
        deadline = time.monotonic() + timeout
        while True:
            s = shot(name)
            try:
                check(s)
                return s
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def screen(name, items):
        return until_shown(name, lambda s: check_screen(s, items, name))

    last_key = [0.0]  # when the report of the last key the menu took was read
    cursor = [0]  # the log lines before this one have been read as answers

    def answer(pattern):
        """The first line from the cursor on that matches; the cursor moves past it."""
        i, m = program.find(pattern, FRAME_SECONDS, cursor[0])
        cursor[0] = i + 1
        return m

    def send(*drive):
        """Sends input to the window, no sooner than the menu takes a key again."""
        time.sleep(max(0.0, last_key[0] + MENU_KEY_GUARD - time.monotonic()))
        assert xdrive(a.build, env, *drive) == 0

    # Escape reaches the client twice, as its text and through its binding; the second arrival
    # answers as well, in the menu (within its guard) or at the toggle (within its countdown).
    ESCAPE_AGAIN = r"Menu key 27|togglemenu ignored"

    def menu_key(key, state=None):
        """Presses a key the menu handles and returns (state, menu shown, console open) from the
        client's report of what it did; `state`, when given, is the state it must lead to. A key
        the menu reports it dropped is pressed again."""
        code = MENU_CODES[key]
        for _ in range(10):
            if key == "button1":
                send("click", TITLE, "1")
            else:
                send("keys", TITLE, key)
            m = answer(r"Menu key %d(: state| ignored)" % code)
            last_key[0] = time.monotonic()
            if code == 27:
                answer(ESCAPE_AGAIN)
            got = REPORT.search(m.string)
            if not got:
                continue
            result = (int(got.group(2)), got.group(3) == "shown", got.group(4) == "open")
            assert state is None or result[0] == state, "%s led to state %d, not %d" % (key, result[0], state)
            return result
        raise AssertionError("the menu kept dropping %s:\n%s" % (key, "\n".join(program.lines[-30:])))

    def toggle_menu():
        """Escape in a game: opens the in-game menu and returns the tick it opened at. A toggle
        that comes within the countdown of the last one is dropped; the client says for how many
        ticks, and the key is pressed again once a picture of that tick has been drawn."""
        for _ in range(10):
            send("keys", TITLE, "Escape")
            m = TOGGLE.search(answer(TOGGLE.pattern).string)
            last_key[0] = time.monotonic()
            answer(ESCAPE_AGAIN)
            if m.group(1):
                assert m.group(1) == "shown", "Escape in a game closed the menu"
                return int(m.group(2))
            again = int(m.group(2)) + int(m.group(3))
            assert xdrive(a.build, env, "tick", TITLE, str(again), str(FRAME_SECONDS)) == 0, \
                "the client drew nothing up to tick %d" % again
        raise AssertionError("Escape never opened the in-game menu:\n%s" % "\n".join(program.lines[-30:]))

    def loads():
        return [line for line in program.lines if re.search(r"Map \S+ loaded$", line)]

    try:
        env = x.env()
        program = Program([os.path.join(a.build, "Varnok2X")], work, env)
        program.expect(r"^Done", 300)
        assert xdrive(a.build, env, "wait", TITLE, "10") == 0

        # The client opens on the menu, its first entry highlighted.
        s = screen("menu_start", screens[0])
        menu_key("Down", 2)
        s = screen("menu_down", screens[2])

        # The pointer highlights the entry it is nearest, the button chooses it.
        x0, y0, size, _, _, text = screens[2][4]
        assert text == "Settings", text
        width = sum(advance(c, size) for c in text)
        px, py = int((x0 + width / 2) * s.w), int((y0 + size / 2) * s.h)
        send("move", TITLE, str(px), str(py))
        s = screen("menu_pointer", screens[4])  # the first motion also makes the window larger
        menu_key("button1", 70)
        s = screen("menu_settings", screens[70])
        menu_key("Escape", 4)
        s = screen("menu_back", screens[4])
        # Back to the window's first size, where the software renderer draws a map faster.
        send("resize", TITLE, "640", "480")

        # The console: Tab completes, Return runs, the view shows rows, edit line and label.
        assert menu_key("grave")[2], "the grave key opened the console"
        send("keys", TITLE, *"s e n s i t i v i Tab".split())

        def check_console(s):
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

        s = until_shown("console", check_console)
        since = program.mark()
        send("keys", TITLE, "Return")
        program.expect(r"Mouse sensitivity is 1\.000000", FRAME_SECONDS, since)

        # A map typed in the console loads; Up recalls the line and Return loads it again.
        send("keys", TITLE, *"m a p space m a p s slash o a shift+minus d m 2 period b s p Return".split())
        program.expect(r"Map maps/oa_dm2\.bsp loaded$", 240)
        assert os.path.isfile(os.path.join(work, "media", "maps", "oa_dm2.bsp.ent")), "oa_dm2 was loaded"
        assert len(loads()) == 1
        # In a game the grave key reaches the console through its binding, not the menu.
        send("keys", TITLE, "grave", "Up", "Return")
        program.wait_until(lambda: len(loads()) >= 2, "Up then Return did not load the map again", 240)
        first, second = loads()[:2]
        assert first == second, "the same map again: %s / %s" % (first, second)

        # Escape opens the menu over the game; a map chosen there loads. A finished load leaves
        # the menu at the in-game menu (state 10): its second entry leads to the maps.
        toggle_menu()
        menu_key("Down", 11)
        menu_key("Return", 20)
        menu_key("Return", 30)
        menu_key("Return", 10)  # its report comes once the map has loaded
        path = os.path.join(work, "media", "maps", "oa_dm1.bsp.ent")
        assert len(loads()) >= 3 and loads()[-1].endswith("maps/oa_dm1.bsp loaded"), loads()
        assert os.path.isfile(path), "the map chosen in the menu did not load"

        # Escape closes the in-game menu once the countdown of its opening has run out (7 ticks).
        # The same press then reaches the toggle, inside the countdown the close started: dropped.
        assert program.proc.poll() is None, "the client ended on its own"
        opened = toggle_menu()
        assert xdrive(a.build, env, "tick", TITLE, str(opened + 7), str(FRAME_SECONDS)) == 0
        assert not menu_key("Escape", 10)[1], "Escape closed the in-game menu"
        assert "togglemenu ignored" in program.lines[cursor[0] - 1], program.lines[cursor[0] - 1]

        # The in-game menu opens again at its first entry; its last one quits.
        toggle_menu()
        for state in (11, 12, 13, 14):
            menu_key("Down", state)
        send("keys", TITLE, "Return")
        code = program.wait(FRAME_SECONDS)
        assert code == 0, "exit status %d:\n%s" % (code, "\n".join(program.lines[-30:]))
        print("menu_play: ok (screenshots in %s)" % artifacts)
    finally:
        if program:
            program.kill()
            with open(os.path.join(artifacts, "menu_play.log"), "w") as f:
                f.write("\n".join(program.lines))
        x.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
