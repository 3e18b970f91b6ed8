"""What the whole-program game tests share: a client started on a private display and driven through
its console, the captured pictures read and compared by region, the engine-frame places of a map's
entities read from its archive, and the tick of the picture a client shows."""
import contextlib
import os
import re
import shutil
import struct
import subprocess
import zipfile

from xsession import Program, XServer, scratch_media, wait_frames, xdrive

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


class Client:
    def __init__(self, build, program, env, artifacts, work=None):
        self.build, self.program, self.env, self.artifacts, self.work = build, program, env, artifacts, work
        self.syncs = 0

    def type_command(self, text, close=True, opened=False):
        """Types TEXT at the console and runs it; OPENED: the console is open already (left so
        by a command typed with close=False), so no key opens it."""
        keys = ([] if opened else ["grave"]) + [KEYSYMS.get(c, c) for c in text] + ["Return"]
        if close:
            keys.append("grave")
        assert xdrive(self.build, self.env, "keys", "Varnok2", *keys) == 0

    def sync(self, timeout=240, close=True, opened=False):
        """Returns once everything typed before has run: the console answers in order (CLOSE and
        OPENED as for type_command)."""
        self.syncs += 1
        self.type_command("sensitivity", close=close, opened=opened)
        self.program.wait_until(
            lambda: sum(1 for line in self.program.lines if "Mouse sensitivity is" in line) >= self.syncs,
            "the console stopped answering", timeout)

    def load(self, name, timeout=240, opened=False):
        """Loads a map through the console (OPENED as for type_command); returns once it has
        loaded in full, textures too."""
        since = self.program.mark()
        self.type_command("map maps/%s.bsp" % name, close=False, opened=opened)  # a finished load closes the console
        self.program.expect(r"Map maps/%s\.bsp loaded$" % re.escape(name), timeout, since)

    def shot(self, name):
        """The window once it shows a picture drawn after everything sent before."""
        wait_frames(self.build, self.env, "Varnok2")
        path = os.path.join(self.artifacts, name + ".ppm")
        assert xdrive(self.build, self.env, "shot", "Varnok2", path) == 0
        return read_ppm(path)


@contextlib.contextmanager
def client_session(build, source, name, prefix, prepare=None):
    """The client in a scratch working directory (`prepare(work)` runs there before it starts) on a
    display of its own, up and showing its window; pictures go to build/artifacts/NAME/. Once the
    block has run, the window is closed and the client must end with status 0; whatever happens, the
    client and the display are stopped, its log kept as client.log and the scratch directory
    removed."""
    artifacts = os.path.join(build, "artifacts", name)
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    work = scratch_media(source, prefix)
    if prepare:
        prepare(work)
    x = XServer()
    program = None
    try:
        env = x.env()
        program = Program([os.path.join(build, "Varnok2X")], work, env)
        program.expect(r"^Done", 300)
        assert xdrive(build, env, "wait", "Varnok2", "10") == 0
        yield Client(build, program, env, artifacts, work)
        assert xdrive(build, env, "close", "Varnok2") == 0
        code = program.wait(60)
        assert code == 0, "exit status %d:\n%s" % (code, "\n".join(program.lines[-30:]))
    finally:
        if program:
            program.kill()
            with open(os.path.join(artifacts, "client.log"), "w") as f:
                f.write("\n".join(program.lines))
        x.close()
        shutil.rmtree(work, ignore_errors=True)


def region_changed(a, b, w, h, x0, y0, x1, y1, threshold=40):
    """Share of the pixels in the box (fractions of the picture, y from the top) that differ."""
    changed = total = 0
    for y in range(int(y0 * h), int(y1 * h)):
        for x in range(int(x0 * w), int(x1 * w)):
            i = (y * w + x) * 3
            total += 1
            if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > threshold:
                changed += 1
    return changed / max(total, 1)


def map_entities(source, name):
    """The entity text of maps/NAME.bsp, from the last archive of media/pk3list.txt that holds it."""
    media = os.path.join(source, "media")
    member = "maps/%s.bsp" % name
    with open(os.path.join(media, "pk3list.txt")) as f:
        archives = [line.split()[1] for line in f if len(line.split()) == 2]
    for archive in reversed(archives):  # later archives win, as in the engine
        with zipfile.ZipFile(os.path.join(source, archive)) as z:
            if member not in z.namelist():
                continue
            data = z.read(member)
            offset, length = struct.unpack_from("<ii", data, 8)
            return data[offset:offset + length].decode("latin1")
    raise AssertionError("%s is in no archive" % member)


def engine_place(origin):
    """A map origin "x y z" (z up) in the engine's frame (y up)."""
    x, y, z = (float(v) for v in origin)
    return (x, z, -y)


def entity_origins(source, name):
    """The origin of each entity block of the map, in the engine's frame, in file order (None without one)."""
    out = []
    for block in re.findall(r"\{([^{}]*)\}", map_entities(source, name)):
        origin = re.search(r'"origin"\s+"(-?[\d.]+) (-?[\d.]+) (-?[\d.]+)"', block)
        out.append(engine_place(origin.groups()) if origin else None)
    return out


def flag_places(source, name):
    """The engine positions of the map's red and blue flags."""
    places = {}
    for block in map_entities(source, name).split("}"):
        kind = re.search(r'"classname"\s+"team_CTF_(red|blue)flag"', block)
        origin = re.search(r'"origin"\s+"(-?[\d.]+) (-?[\d.]+) (-?[\d.]+)"', block)
        if kind and origin:
            places[kind.group(1)] = engine_place(origin.groups())
    return places


def now_tick(build, env):
    out = subprocess.run([os.path.join(build, "xdrive"), "now", "Varnok2"], env=env, capture_output=True,
                         text=True, timeout=30)
    assert out.returncode == 0, "no picture shown yet"
    return int(out.stdout.strip())
