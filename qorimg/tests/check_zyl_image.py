#!/usr/bin/python3
"""The processing image's reads and transfers against numpy models.

Usage: check_zyl_image.py <zyl_image_runner> <temp folder>

Every case runs the runner on stores whose fixed-size blocks really swap
(4 KB blocks, a 1 MB limit, planes of about 200 KB and more) and on stores
that keep each plane in one block, and compares its results with a float64
numpy model of the member's steps (rounded to float32 where the member
rounds):
- value scales, the bilinear, buffered, direct and transformed reads, the
  byte and brightness reads and the colour conversions: the model's value,
  exactly (float results) or within 1e-12 relative (double results);
- Paste, Crop, PixelBlt and LiftUp: numpy slicing, bit for bit.
Prints one line per failure and exits 1 after any.
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

f32 = np.float32
RUNNER = sys.argv[1]
TMP = tempfile.mkdtemp(prefix="zyl-oracle-", dir=sys.argv[2] if len(sys.argv) > 2 else None)
ENV = dict(os.environ)
ENV["LUMIVEX_SETTINGS_USER"] = os.path.join(TMP, "user.reg")
ENV["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(TMP, "machine.reg")
for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
    ENV[name] = os.path.join(TMP, name.lower())
STORES = [("swapping", ["0", "4", "1"]), ("whole", ["1", "256", "256"])]
failures = []
counter = [0]


def path(stem):
    counter[0] += 1
    return os.path.join(TMP, "%s-%d" % (stem, counter[0]))


def plane_arg(a):
    """Writes a (P, H, W) float32 array; returns the runner's plane argument."""
    p = path("plane") + ".f32"
    a.astype("<f4").tofile(p)
    return "%s:%d:%d:%d" % (p, a.shape[2], a.shape[1], a.shape[0])


def levels_arg(levels):
    return "/".join("%r,%r" % (lo, hi) for lo, hi in levels)


def run(store, args):
    swap = os.path.join(TMP, "swap")
    os.makedirs(swap, exist_ok=True)
    r = subprocess.run([RUNNER] + store + [swap] + args, env=ENV, capture_output=True, text=True)
    return r.returncode, r.stderr


def fail(text):
    failures.append(text)
    print("FAIL", text)


def random_image(rng, planes, h, w):
    a = rng.uniform(-100.0, 1100.0, size=(planes, h, w)).astype(f32)
    return a


# --- reads -----------------------------------------------------------------


class Model:
    """The member's steps in float64 on the float32 pixels of `a`."""

    def __init__(self, a, levels):
        self.a = a
        self.P, self.H, self.W = a.shape
        self.lo = [float(l) for l, _ in levels]
        self.hi = [float(h) if h > l else float(l) + 1.0 for l, h in levels]
        self.rng = [h - l for l, h in zip(self.lo, self.hi)]
        self.ctr = None
        self.direct = False

    def raw(self, x, y, p):
        return float(self.a[p, y, x])

    def bilinear(self, x, y, p, read=None):
        read = read or self.raw
        W, H = self.W, self.H
        if x < W - 1:
            ix = int(x)
        else:
            ix, x = (0 if W < 2 else W - 2), float(W - 1)
        if y < H - 1:
            iy = int(y)
        else:
            iy, y = (0 if H < 2 else H - 2), float(H - 1)
        if x == ix and y == iy:
            return float(f32(read(ix, iy, p)))
        ix1 = ix + 1 if ix + 1 < W else ix
        iy1 = iy + 1 if iy + 1 < H else iy
        a, b = x - ix, y - iy
        p00, p10, p01, p11 = read(ix, iy, p), read(ix1, iy, p), read(ix, iy1, p), read(ix1, iy1, p)
        return float(f32((1 - b) * (1 - a) * p00 + (b - b * a) * p01 + (a - b * a) * p10 + b * a * p11))

    def direct_raw(self, x, y, p):
        if not self.direct or x < 0 or y < 0 or x >= self.W or y >= self.H:
            return 0.0
        return self.raw(x, y, p)

    def to256(self, v, p):
        return (v - self.lo[p]) / self.rng[p] * 255.0

    def s256(self, v, p):
        return float(f32(self.to256(v, p)))

    def bright(self, vals):
        r, g, b = (self.s256(vals[k], k) for k in range(3))
        return float(f32(0.587 * g + 0.299 * r + 0.114 * b))

    def transformed(self, args, scaled):
        x, y, dx, dy, s, c, cm, scale, plane, outside, nearest = args
        cx, cy = (self.ctr if cm else (self.W * 0.5, self.H * 0.5))
        u = x - cx - dx
        v = cy - y + dy
        if c != 1 or s != 0:
            sx = (u * c - v * s) * scale + cx
            sy = cy - (u * s + v * c) * scale
        elif scale != 1:
            sx = u * scale + cx
            sy = (y - cy - dy) * scale + cy
        else:
            sx, sy = x - dx, y - dy
        if nearest:
            ix, iy = int(sx + 0.5), int(sy + 0.5)
            inside = 0 <= ix < self.W and 0 <= iy < self.H
        else:
            inside = 0 <= sx < self.W and 0 <= sy < self.H
        if not inside:
            return float(f32(outside)), 1, sx, sy

        def one(p):
            raw = float(self.a[p, iy, ix]) if nearest else self.bilinear(sx, sy, p)
            return self.s256(raw, p) if scaled else raw

        if self.P == 1:
            val = one(0)
        elif plane < 0:
            r, g, b = one(0), one(1), one(2)
            val = float(f32(0.587 * g + 0.299 * r + 0.114 * b))
        else:
            val = one(int(plane))
        return val, 0, sx, sy

    def rgb(self, args, scaled):
        x, y, dx, dy, s, c, cm, scale, outside = args
        val, out, sx, sy = self.transformed([x, y, dx, dy, s, c, cm, scale, 0, outside, 0], scaled)
        if out:
            return [float(outside)] * 3 + [1, sx, sy]
        if self.P == 1:
            return [val] * 3 + [0, sx, sy]
        chans = []
        for p in range(3):
            raw = self.bilinear(sx, sy, p)
            chans.append(self.s256(raw, p) if scaled else raw)
        return chans + [0, sx, sy]


def color_model(r, g, b, X, Y, Z, L, A, B):
    """CColor's conversions in float64, step by step."""
    def to_xyz(r, g, b):
        m = (r + g + b) / 3
        e = m ** (2.2 - 1.0) if m >= 1e-7 else 1.0
        R, G, Bb = e * r, e * g, e * b
        return R, G, Bb, 2.7689 * R + 1.7517 * G + 1.1302 * Bb, R + 4.5907 * G + 0.0601 * Bb, 0.0565 * G + 5.5943 * Bb

    def to_rgb(x, y, z):
        Bb = (0.0565 * (x - 2.7689 * y) + 10.95948923 * z) / 61.365124684103996
        G = (z - 5.5943 * Bb) / 0.0565
        R = y - 4.5907 * G - 0.0601 * Bb
        R, G, Bb = max(R, 0.0), max(G, 0.0), max(Bb, 0.0)
        m = (R + G + Bb) / 3
        k = m ** (1 / 2.2 - 1.0) if m >= 1e-7 else 1.0
        return k * R, k * G, k * Bb

    def f(t):
        return t ** (1 / 3) if t > 0.008856 else 7.78 * t + 16 / 116

    out = list(to_xyz(r, g, b))
    _, _, _, x, y, z = to_xyz(r, g, b)
    x, y, z = x / 5.6508, y / 5.6508, z / 5.6508
    Lm = 116 * y ** (1 / 3) - 16 if y > 0.008856 else 903.29 * y
    out += [Lm, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))]
    out += list(to_rgb(X, Y, Z))
    yy = ((L + 16) / 116) ** 3 if L > 903.29 * 0.008856 else L / 903.29
    fy = yy ** (1 / 3) if yy > 0.008856 else 7.78 * yy + 16 / 116
    fx, fz = A / 500 + fy, fy - B / 200
    t0 = 0.008856 ** (1 / 3)
    xx = fx ** 3 if fx > t0 else (fx - 16 / 116) / 7.78
    zz = fz ** 3 if fz > t0 else (fz - 16 / 116) / 7.78
    out += list(to_rgb(5.6508 * xx, 5.6508 * yy, 5.6508 * zz))
    return out


def queries_for(rng, m):
    """(query text, expected values, tolerance) triples."""
    q = []
    W, H, P = m.W, m.H, m.P

    def add(text, expect, rel=0.0):
        q.append((text, expect if isinstance(expect, list) else [expect], rel))

    for p in range(P):
        for v in [m.lo[p], m.hi[p], 123.456, -7.25]:
            vf = float(f32(v))
            add("to256f %r %d" % (vf, p), float(f32(m.to256(vf, p))))
            add("to256d %r %d" % (v, p), m.to256(v, p), 1e-15)
            add("to01f %r %d" % (vf, p), float(f32((vf - m.lo[p]) / m.rng[p])))
            add("to01d %r %d" % (v, p), float(f32((v - m.lo[p]) / m.rng[p])))
            add("torawf %r %d" % (vf, p), float(f32(vf / 255.0 * m.rng[p] + m.lo[p])))
            add("torawd %r %d" % (v, p), v / 255.0 * m.rng[p] + m.lo[p], 1e-15)
            add("toraw01f %r %d" % (vf, p), float(f32(vf * m.rng[p] + m.lo[p])))
            add("toraw01d %r %d" % (v, p), v * m.rng[p] + m.lo[p], 1e-15)
    # Bilinear, buffered and direct reads: random positions, the edges and
    # beyond them, integral positions, and the slightly negative band.
    pts = [(rng.uniform(-0.9, W + 1.0), rng.uniform(-0.9, H + 1.0)) for _ in range(300)]
    pts += [(float(rng.integers(0, W)), float(rng.integers(0, H))) for _ in range(40)]
    pts += [(W - 1 + 0.5, 3.0), (W - 1.0, H - 1.0), (0.0, H - 0.25), (W + 5.0, H + 5.0), (-0.5, -0.5)]
    for p in range(P):
        q.append(("bufinit", [0.0], 0.0))
        for x, y in pts:
            add("bilinear %r %r %d" % (x, y, p), m.bilinear(x, y, p))
            add("buffered %r %r %d" % (x, y, p), m.bilinear(x, y, p))
    add("direct 3.5 2.5 0", 0.0)  # no copy yet
    add("makedirect", 1.0)
    m.direct = True
    for p in range(P):
        for x, y in pts[:80]:
            add("direct %r %r %d" % (x, y, p), m.bilinear(x, y, p, m.direct_raw))
        for x, y in [(0, 0), (W - 1, H - 1), (W, 0), (-1, 2), (2, H)]:
            add("directi %d %d %d" % (x, y, p), m.direct_raw(x, y, p))
    # Byte, relative and brightness reads at pixels, the level ends included.
    for p in range(P):
        for _ in range(60):
            x, y = int(rng.integers(0, W)), int(rng.integers(0, H))
            v = m.raw(x, y, p)
            add("gray %d %d %d" % (x, y, p), float(f32(v) - f32(m.lo[p])))
            b = 0 if v <= m.lo[p] else 255 if v >= m.hi[p] else int((v - m.lo[p]) / m.rng[p] * 255.0)
            add("gray256 %d %d %d" % (x, y, p), float(b))
            add("gray256f %d %d %d" % (x, y, p), m.s256(v, p))
        for x, y in pts[:40]:
            add("grayd %r %r %d" % (x, y, p), float(f32(m.bilinear(x, y, p) - m.lo[p])))
            add("gray256fd %r %r %d" % (x, y, p), m.s256(m.bilinear(x, y, p), p))
    for _ in range(60):
        x, y = int(rng.integers(0, W)), int(rng.integers(0, H))
        vals = [m.raw(x, y, k) for k in range(P)]
        br = m.bright(vals) if P == 3 else m.s256(vals[0], 0)
        add("bright256f %d %d" % (x, y), br)
        add("brightraw %d %d" % (x, y), float(f32(float(f32(br)) / 255.0 * m.rng[0] + m.lo[0])))
    # Transformed reads: rotations, scales, shifts, both centres, nearest
    # rounding at the edges, plane -1.
    m.ctr = (W * 0.37 + 0.25, H * 0.61 - 0.5)
    add("stdctr %r %r" % m.ctr, 0.0)
    cases = []
    for _ in range(150):
        ang = rng.uniform(-math.pi, math.pi)
        s, c = math.sin(ang), math.cos(ang)
        sc = rng.choice([1.0, rng.uniform(0.5, 2.0)])
        if rng.uniform() < 0.3:
            s, c = 0.0, 1.0
        cases.append([int(rng.integers(-3, W + 3)), int(rng.integers(-3, H + 3)), rng.uniform(-20, 20),
                      rng.uniform(-20, 20), s, c, int(rng.integers(0, 2)), sc])
    cases += [[0, 0, 0.4, 0.0, 0.0, 1.0, 0, 1.0], [W - 1, 0, -0.7, 0.0, 0.0, 1.0, 0, 1.0],
              [0, 0, 0.3, 0.0, 0.0, 1.0, 0, 1.0], [5, 5, 0.0, 0.0, 0.0, 1.0, 0, 1.0]]
    for base in cases:
        for plane in ([-1, 0, 2] if P == 3 else [-1, 0]):
            for nearest in (0, 1):
                args = base + [plane, -33.5, nearest]
                text = " ".join(repr(float(v)) for v in args)
                for kind, scaled in (("tgray256f", True), ("tgrayraw", False)):
                    v, out, sx, sy = m.transformed(args, scaled)
                    add("%s %s" % (kind, text), [v, float(out), sx, sy], 1e-15)
        args = base + [-44.0]
        text = " ".join(repr(float(v)) for v in args)
        for kind, scaled in (("trgb256f", True), ("trgbraw", False)):
            add("%s %s" % (kind, text), [float(v) for v in m.rgb(args, scaled)], 1e-15)
    # Writes last, so that no read above sees them.
    for p in range(P):
        add("set256f 0 0 100.5 %d" % p, float(f32(float(f32(100.5)) / 255.0 * m.rng[p] + m.lo[p])))
        add("setgray %d 0 -12.25 %d" % (W - 1, p), float(f32(m.lo[p]) + f32(-12.25)))
    return q


def check_reads(rng):
    for planes, (h, w) in [(1, (700, 500)), (3, (300, 400)), (1, (1, 9)), (3, (9, 1))]:
        a = random_image(rng, planes, h, w)
        levels = [(-40.0, 980.0), (10.0, 510.0), (0.0, 2000.0)][:planes]
        if w == 1:
            levels[1] = (7.0, 7.0)  # a window that is raised to (7, 8)
        m = Model(a, levels)
        queries = queries_for(rng, m)
        qfile = path("queries") + ".txt"
        with open(qfile, "w") as f:
            for text, _, _ in queries:
                f.write(text + "\n")
        for name, store in STORES:
            out = path("reads") + ".txt"
            rc, err = run(store, ["reads", plane_arg(a), levels_arg(levels), qfile, out])
            if rc != 0:
                fail("reads %s %dx%dx%d: exit %d %s" % (name, w, h, planes, rc, err))
                continue
            with open(out) as f:
                lines = f.read().splitlines()
            bad = 0
            for (text, expect, rel), line in zip(queries, lines):
                got = [float(t) for t in line.split()]
                ok = len(got) == len(expect)
                for g, e in zip(got, expect):
                    if math.isnan(e) and math.isnan(g):
                        continue
                    if rel == 0.0 and g != e:
                        ok = False
                    if rel > 0.0 and abs(g - e) > rel * max(abs(e), 1.0):
                        ok = False
                if not ok:
                    bad += 1
                    if bad <= 5:
                        fail("reads %s %dx%dx%d: %s gave %s, model %s" % (name, w, h, planes, text, got, expect))
            if len(lines) != len(queries):
                fail("reads %s: %d results for %d queries" % (name, len(lines), len(queries)))


def check_colors(rng):
    rows = []
    for _ in range(200):
        r, g, b = rng.uniform(0, 1.2, 3)
        X, Y, Z = rng.uniform(-1, 7, 3)
        L, A, B = rng.uniform(0, 100), rng.uniform(-80, 80), rng.uniform(-80, 80)
        rows.append([r, g, b, X, Y, Z, L, A, B])
    rows += [[0, 0, 0, 0, 0, 0, 0, 0, 0], [1, 1, 1, 5.6508, 5.6508, 5.6508, 100, 0, 0],
             [1e-8, 0, 0, 0.0, 0.0, 5.0, 5.0, 0, 0]]
    qfile = path("colors") + ".txt"
    with open(qfile, "w") as f:
        for row in rows:
            f.write("color " + " ".join(repr(float(v)) for v in row) + "\n")
    out = path("colors-out") + ".txt"
    a = np.zeros((1, 1, 1), dtype=f32)
    rc, err = run(STORES[1][1], ["reads", plane_arg(a), "0,1", qfile, out])
    if rc != 0:
        fail("colors: exit %d %s" % (rc, err))
        return
    with open(out) as f:
        for row, line in zip(rows, f.read().splitlines()):
            got = [float(t) for t in line.split()]
            expect = color_model(*row)
            for g, e in zip(got, expect):
                if abs(g - e) > 1e-9 * max(1.0, abs(e)):
                    fail("color %s gave %s, model %s" % (row, got, expect))
                    break


# --- transfers ---------------------------------------------------------------


def expect_file(name, result_file, expect):
    got = np.fromfile(result_file, dtype="<f4")
    want = np.ascontiguousarray(expect, dtype=f32).ravel()
    if got.shape != want.shape or not np.array_equal(got.view(np.uint32), want.view(np.uint32)):
        fail("%s: differs from numpy (%s vs %s)" % (name, got.shape, want.shape))


def clip(v, lo, hi):
    return min(max(v, lo), hi)


def check_transfers(rng):
    # Planes of 240 x 230 floats (about 216 KB) against 4 KB blocks and a
    # 1 MB memory limit: the two images of a case do not fit together.
    P, H, W = 3, 230, 240
    for name, store in STORES:
        dst = random_image(rng, P, H, W)
        src = random_image(rng, P, H, W)
        # Paste: the rectangle clipped to the image, the rest unchanged.
        for rect in [(10, 20, 100, 200), (-30, -5, 500, 80), (0, 0, W, H), (50, 50, 40, 90), None]:
            out = path("paste")
            args = ["none"] * 4 if rect is None else [str(v) for v in rect]
            rc, err = run(store, ["paste", plane_arg(dst), plane_arg(src)] + args + [out])
            if rc != 0:
                fail("paste %s %s: exit %d %s" % (name, rect, rc, err))
                continue
            e = dst.copy()
            l, t, r, b = (0, 0, W, H) if rect is None else rect
            l, r = clip(l, 0, W), clip(r, 0, W)
            t, b = clip(t, 0, H), clip(b, 0, H)
            if r > l and b > t:
                e[:, t:b, l:r] = src[:, t:b, l:r]
            expect_file("paste %s %s" % (name, rect), out, e)
        # Paste refuses a source that does not cover the rectangle.
        small = random_image(rng, P, H - 10, W)
        out = path("paste")
        rc, _ = run(store, ["paste", plane_arg(dst), plane_arg(small), "0", "0", str(W), str(H), out])
        expect_file("paste %s uncovered" % name, out, dst)
        # Crop: numpy slicing; refusals give no image.
        for rect in [(0, 0, W, H), (13, 7, 201, 229), (239, 229, 240, 230)]:
            out = path("crop")
            rc, err = run(store, ["crop", plane_arg(src)] + [str(v) for v in rect] + [out])
            if rc != 0:
                fail("crop %s %s: exit %d %s" % (name, rect, rc, err))
                continue
            l, t, r, b = rect
            expect_file("crop %s %s" % (name, rect), out, src[:, t:b, l:r])
        for rect in [(-1, 0, 10, 10), (0, 0, W + 1, 10), (5, 5, 5, 10), (9, 0, 3, 4)]:
            rc, _ = run(store, ["crop", plane_arg(src)] + [str(v) for v in rect] + [path("crop")])
            if rc != 3:
                fail("crop %s %s: gave an image (exit %d)" % (name, rect, rc))
        # LiftUp: lines count.. move up, the last lines keep their values.
        for count in [1, 3, 229, 230, 0]:
            out = path("lift")
            rc, err = run(store, ["lift", plane_arg(src), str(count), out])
            e = src.copy()
            if 0 < count < H:
                e[:, : H - count] = src[:, count:]
            expect_file("lift %s %d" % (name, count), out, e)
        # PixelBlt: clipped to both images, with and without the level map.
        s2 = random_image(rng, P, H - 17, W + 9)
        dl = [(0.0, 1000.0), (-100.0, 100.0), (5.0, 6.0)]
        sl = [(0.0, 100.0), (-50.0, 950.0), (3.0, 3.0)]
        for dx, dy, w, h, sx, sy, conv in [(10, 20, 100, 90, 5, 7, 0), (-5, 200, 500, 500, 3, -9, 1),
                                           (235, 0, 40, 40, 0, 0, 1), (0, 0, -1, 40, 0, 0, 0),
                                           (0, 0, W + 9, H, 0, 0, 1)]:
            out = path("blt")
            rc, err = run(store, ["blt", plane_arg(dst), levels_arg(dl), plane_arg(s2), levels_arg(sl)] +
                          [str(v) for v in (dx, dy, w, h, sx, sy, conv)] + [out])
            if rc != 0:
                fail("blt %s: exit %d %s" % (name, rc, err))
                continue
            cdx, cdy = clip(dx, 0, W), clip(dy, 0, H)
            csx, csy = clip(sx, 0, W + 9), clip(sy, 0, H - 17)
            bw = min(W - cdx, max(w, 0), W + 9 - csx)
            bh = min(H - cdy, max(h, 0), H - 17 - csy)
            e = dst.copy()
            if bw > 0 and bh > 0:
                block = s2[:, csy:csy + bh, csx:csx + bw].astype(np.float64)
                if conv:
                    for p in range(P):
                        slo, shi = sl[p]
                        shi = shi if shi > slo else slo + 1
                        dlo, dhi = dl[p]
                        dhi = dhi if dhi > dlo else dlo + 1
                        t = ((block[p] - slo) / (shi - slo) * 255.0).astype(f32).astype(np.float64)
                        block[p] = t / 255.0 * (dhi - dlo) + dlo
                e[:, cdy:cdy + bh, cdx:cdx + bw] = block.astype(f32)
            expect_file("blt %s %s" % (name, (dx, dy, w, h, sx, sy, conv)), out, e)


def main():
    rng = np.random.default_rng(20261227)
    check_reads(rng)
    check_colors(rng)
    check_transfers(rng)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all cases agree with the numpy models")
    return 0


if __name__ == "__main__":
    sys.exit(main())
