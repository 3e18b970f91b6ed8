#!/usr/bin/env python3
"""Writes the tree's own player model: media/md5/zcc.md5mesh (a boxy figure of eight joints),
its walk (chaingun_stand_fire.md5anim) and idle (chaingun_idle.md5anim) animations, and its
texture media/md5/zcc.tga with a flat normal map. The files are committed; run this again only
to change the model. Coordinates are the MD5 texts' own: z up, the figure facing +x."""
import math
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'media', 'md5')

# name, parent, position in the model (bind orientations are all the identity)
JOINTS = [
    ('origin', -1, (0, 0, 0)),
    ('pelvis', 0, (0, 0, 0)),
    ('torso', 1, (0, 0, 2)),
    ('head', 2, (0, 0, 22)),
    ('leg_l', 1, (0, 5, -1)),
    ('leg_r', 1, (0, -5, -1)),
    ('arm_l', 2, (0, 10, 18)),
    ('arm_r', 2, (0, -10, 18)),
]

# Texture bands, top of the image first: skin, shirt, trousers, visor.
BANDS = [(230, 180, 140), (200, 40, 40), (40, 60, 180), (250, 220, 40)]

# box: joint, min and max in the joint's space, band; legs hang from the hips with their top
# corners shared half with the pelvis, so the thighs bend where they meet it.
BOXES = [
    (1, (-4, -8, -3), (4, 8, 2), 2, None),
    (2, (-4, -8, 0), (4, 8, 20), 1, None),
    (3, (-4, -4, 0), (4, 4, 9), 0, None),
    (3, (4, -3, 4), (5, 3, 6), 3, None),
    (4, (-3, -3, -23), (3, 3, 0), 2, 1),
    (5, (-3, -3, -23), (3, 3, 0), 2, 1),
    (6, (-2, -2, -18), (2, 2, 0), 1, None),
    (7, (-2, -2, -18), (2, 2, 0), 1, None),
]


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def box_faces(lo, hi):
    """Six quads, each listed counter-clockwise about its outward normal."""
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    c = [(x, y, z) for x in (x0, x1) for y in (y0, y1) for z in (z0, z1)]
    idx = lambda x, y, z: c[(x << 2) | (y << 1) | z]
    quads = [
        [idx(1, 0, 0), idx(1, 1, 0), idx(1, 1, 1), idx(1, 0, 1)],  # +x
        [idx(0, 0, 0), idx(0, 0, 1), idx(0, 1, 1), idx(0, 1, 0)],  # -x
        [idx(0, 1, 0), idx(0, 1, 1), idx(1, 1, 1), idx(1, 1, 0)],  # +y
        [idx(0, 0, 0), idx(1, 0, 0), idx(1, 0, 1), idx(0, 0, 1)],  # -y
        [idx(0, 0, 1), idx(1, 0, 1), idx(1, 1, 1), idx(0, 1, 1)],  # +z
        [idx(0, 0, 0), idx(0, 1, 0), idx(1, 1, 0), idx(1, 0, 0)],  # -z
    ]
    centre = tuple((a + b) / 2 for a, b in zip(lo, hi))
    for q in quads:
        n = cross(sub(q[1], q[0]), sub(q[2], q[0]))
        assert dot(n, sub(q[0], centre)) > 0, 'quad not counter-clockwise about its outward normal'
    return quads


def joint_abs(j):
    return JOINTS[j][2]


def mesh_text():
    verts, tris, weights = [], [], []
    for joint, lo, hi, band, blend in BOXES:
        base = joint_abs(joint)
        for quad in box_faces(lo, hi):
            first = len(verts)
            v_top = band * 0.25 + 0.125
            corners_st = [(0.2, v_top), (0.8, v_top), (0.8, v_top + 0.05), (0.2, v_top + 0.05)]
            for corner, (s, v) in zip(quad, corners_st):
                t = 1.0 - v  # the engine draws t negated: 1 - t of the image from its top
                model_pos = add(base, corner)
                if blend is not None and corner[2] == 0:
                    ws = [(joint, 0.5), (blend, 0.5)]
                else:
                    ws = [(joint, 1.0)]
                verts.append((s, t, len(weights), len(ws)))
                for wj, bias in ws:
                    weights.append((wj, bias, sub(model_pos, joint_abs(wj))))
            # Clockwise front faces: (p0, p2, p1) and (p0, p3, p2).
            tris.append((first, first + 2, first + 1))
            tris.append((first, first + 3, first + 2))
    out = ['MD5Version 10', 'commandline "written by tools/md5_player/make_player.py"', '',
           'numJoints %d' % len(JOINTS), 'numMeshes 1', '', 'joints {']
    for name, parent, pos in JOINTS:
        out.append('\t"%s"\t%d ( %g %g %g ) ( 0 0 0 )\t\t// %s' % (name, parent, pos[0], pos[1], pos[2],
                                                                   JOINTS[parent][0] if parent >= 0 else ''))
    out += ['}', '', 'mesh {', '\t// the whole figure', '\tshader "md5/zcc"', '', '\tnumverts %d' % len(verts)]
    for i, (s, t, start, count) in enumerate(verts):
        out.append('\tvert %d ( %g %g ) %d %d' % (i, s, t, start, count))
    out += ['', '\tnumtris %d' % len(tris)]
    for i, (a, b, c) in enumerate(tris):
        out.append('\ttri %d %d %d %d' % (i, a, b, c))
    out += ['', '\tnumweights %d' % len(weights)]
    for i, (j, bias, p) in enumerate(weights):
        out.append('\tweight %d %d %g ( %g %g %g )' % (i, j, bias, p[0], p[1], p[2]))
    out += ['}', '']
    return '\n'.join(out)


# Animated components of every joint: pelvis and torso height, head turn, legs and arms swing.
# flags: 4 pos.z, 16 orient.y, 32 orient.z.
FLAGS = [0, 4, 4, 32, 16, 16, 16, 16]


def anim_text(frames, rate, pose):
    starts, n = [], 0
    for f in FLAGS:
        starts.append(n)
        n += bin(f).count('1')
    out = ['MD5Version 10', 'commandline "written by tools/md5_player/make_player.py"', '',
           'numFrames %d' % frames, 'numJoints %d' % len(JOINTS), 'frameRate %d' % rate,
           'numAnimatedComponents %d' % n, '', 'hierarchy {']
    for (name, parent, _), flags, start in zip(JOINTS, FLAGS, starts):
        out.append('\t"%s"\t%d %d %d' % (name, parent, flags, start))
    out += ['}', '', 'bounds {']
    for _ in range(frames):
        out.append('\t( -8 -12 -24 ) ( 8 12 32 )')
    out += ['}', '', 'baseframe {']
    for name, parent, pos in JOINTS:
        local = sub(pos, JOINTS[parent][2]) if parent >= 0 else pos
        out.append('\t( %g %g %g ) ( 0 0 0 )' % local)
    out += ['}', '']
    for f in range(frames):
        out.append('frame %d {' % f)
        out.append('\t' + ' '.join('%.5f' % v for v in pose(f / frames)))
        out += ['}', '']
    return '\n'.join(out)


def half_sin(degrees):
    return math.sin(math.radians(degrees) / 2)


def walk(phase):
    a = math.sin(2 * math.pi * phase)
    bob = abs(math.cos(2 * math.pi * phase))
    # pelvis z, torso z, head turn, leg_l, leg_r, arm_l, arm_r
    return [bob * 1.5, 2.0, 0.0, half_sin(35 * a), half_sin(-35 * a), half_sin(-30 * a), half_sin(30 * a)]


def idle(phase):
    a = math.sin(2 * math.pi * phase)
    return [0.0, 2.0 + 0.4 * a, half_sin(12 * a), 0.0, 0.0, half_sin(5 * a), half_sin(-5 * a)]


def tga(width, height, pixel):
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            body += bytes((b, g, r, a))
    return header + bytes(body)


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        'zcc.md5mesh': mesh_text(),
        'chaingun_stand_fire.md5anim': anim_text(16, 24, walk),
        'chaingun_idle.md5anim': anim_text(16, 24, idle),
    }
    for name, text in files.items():
        with open(os.path.join(OUT, name), 'w') as f:
            f.write(text)

    def skin(x, y):
        r, g, b = BANDS[y * len(BANDS) // 16]
        shade = 0 if (x + y) % 2 else 12  # a faint check so the pixels show the texture
        return (max(r - shade, 0), max(g - shade, 0), max(b - shade, 0), 255)

    with open(os.path.join(OUT, 'zcc.tga'), 'wb') as f:
        f.write(tga(16, 16, skin))
    with open(os.path.join(OUT, 'zcc_normal.tga'), 'wb') as f:
        f.write(tga(4, 4, lambda x, y: (128, 128, 255, 255)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
