"""What the whole-program game tests share: comparing regions of two captured pictures, the engine-frame places
of a map's entities read from its archive, and the tick of the picture a client shows."""
import os
import re
import struct
import subprocess
import zipfile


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
