#!/usr/bin/env python3
"""numpy, scipy and OpenCV models of the defect and noise operations.

Reads DIR/cases.txt (one JSON object a line: id, op, w, h, planes, in, init,
rect, levels, params and for some ops map or kernel, each a float32 file in
DIR) and writes DIR/<id>.out (the expected image, plane after plane) and
DIR/<id>.tol (per-pixel tolerance: 0 exact, inf not compared).

Window edges: rows mirror without repeating the edge row, columns repeat
the edge pixel, which is np.pad 'reflect' on rows and 'edge' on columns (one-
and two-pixel planes clamp after reflecting). Sorted windows put NaN last,
as np.sort does.
"""
import json
import math
import os
import sys

import numpy as np
import scipy.ndimage as ndi

try:
    import cv2
except ImportError:  # the OpenCV rows are then modelled by scipy only
    cv2 = None

np.seterr(all="ignore")
f32 = np.float32
INF = np.float32(np.inf)


def load(d, name, shape):
    return np.fromfile(os.path.join(d, name), dtype=np.float32).reshape(shape)


def row_index(i, h):
    """Window-block row: mirror without repeat, clamped."""
    if h == 1:
        return 0
    m = abs(i) % (2 * h)
    if m >= h:
        m = abs(2 * h - m - 2)
    return min(max(m, 0), h - 1)


def pad_block(plane, n):
    """Rows mirrored (no repeat), columns clamped, by n on every side."""
    h, w = plane.shape
    rows = [row_index(i, h) for i in range(-n, h + n)]
    cols = [min(max(j, 0), w - 1) for j in range(-n, w + n)]
    return plane[np.ix_(rows, cols)]


def pad_ring(plane, n):
    """Row-ring convolution edges: top mirrors without repeat, bottom
    repeats the edge row, columns clamped."""
    h, w = plane.shape

    def r(i):
        if i < 0:
            i = -i
        if i > h - 1:
            i = 2 * h - 1 - i
        return min(max(i, 0), h - 1)

    rows = [r(i) for i in range(-n, h + n)]
    cols = [min(max(j, 0), w - 1) for j in range(-n, w + n)]
    return plane[np.ix_(rows, cols)]


def disc(n, radius):
    y, x = np.mgrid[-n:n + 1, -n:n + 1]
    return (x * x + y * y) <= radius * radius


def ceil_radius(r):
    c = math.ceil(r) if math.isfinite(r) else 1
    return max(1, min(int(c), 1024))


def gather(plane, fp):
    """The footprint's samples of every pixel, stacked on axis 0."""
    n = fp.shape[0] // 2
    h, w = plane.shape
    p = pad_block(plane, n)
    out = []
    for dy in range(-n, n + 1):
        for dx in range(-n, n + 1):
            if fp[dy + n, dx + n]:
                out.append(p[n + dy:n + dy + h, n + dx:n + dx + w])
    return np.stack(out)


def rank_scipy(plane, fp, rank):
    """scipy's rank filter on the pre-padded array, cropped."""
    n = fp.shape[0] // 2
    p = pad_block(plane, n)
    count = int(fp.sum())
    if rank == 0:
        r = ndi.minimum_filter(p, footprint=fp, mode="nearest")
    elif rank == count - 1:
        r = ndi.maximum_filter(p, footprint=fp, mode="nearest")
    else:
        r = ndi.rank_filter(p, rank=rank, footprint=fp, mode="nearest")
    return r[n:-n, n:-n] if n else r


def rank_cv(plane, fp, maximum):
    n = fp.shape[0] // 2
    p = pad_block(plane, n)
    k = fp.astype(np.uint8)
    r = cv2.dilate(p, k, borderType=cv2.BORDER_REPLICATE) if maximum else cv2.erode(
        p, k, borderType=cv2.BORDER_REPLICATE)
    return r[n:-n, n:-n]


def rank_of(plane, fp, rank):
    if np.isnan(plane).any():
        s = np.sort(gather(plane, fp), axis=0)
        return s[rank]
    return rank_scipy(plane, fp, rank)


def ratio(a, p):
    """|a / p - 1|, the quotient in single precision."""
    q = (a.astype(f32) / p.astype(f32)).astype(f32)
    return np.abs(q.astype(np.float64) - 1.0)


def interior_tol(h, w, rect, margin, tol):
    t = np.full((h, w), INF, dtype=np.float32)
    l, tp, r, b = rect
    t[max(tp, margin):min(b, h - margin), max(l, margin):min(r, w - margin)] = tol
    return t


def op_noisecut(case, src, out, tol):
    p = case["params"]
    radius = p["radius"]
    n = ceil_radius(radius)
    fp = disc(n, radius)
    k = int(fp.sum()) // 2
    l, t, r, b = case["rect"]
    for c in range(case["planes"]):
        v = src[c]
        m = rank_of(v, fp, k) if fp.sum() else v
        q = ratio(m, v)
        cool = bool(p["cool"]) & (m > v) & (q > p["ct"])
        hot = bool(p["hot"]) & (m < v) & (q > p["ht"])
        res = np.where(cool | hot, m, v)
        out[c, t:b, l:r] = res[t:b, l:r]
        tol[c, t:b, l:r] = 0
        if p.get("interior"):
            tol[c][interior_tol(case["h"], case["w"], case["rect"], n, 0) == INF] = INF


def op_rank(case, src, out, tol):
    p = case["params"]
    l, t, r, b = case["rect"]
    for c in range(case["planes"]):
        radius, rank = p["radius"][c], p["index"][c]
        n = ceil_radius(radius)
        if p.get("pipeline"):
            fp = disc(n, n)  # the pipelines take the whole half-size's disc
        else:
            fp = disc(n, radius)
        count = int(fp.sum())
        if p.get("pipeline"):
            rank = 0 if rank == 0 else count - 1
        if rank < 0 or rank >= count:
            res = np.zeros_like(src[c])
        elif p.get("cv") and cv2 is not None:
            res = rank_cv(src[c], fp, rank == count - 1)
        else:
            res = rank_of(src[c], fp, rank)
        out[c, t:b, l:r] = res[t:b, l:r]
        tol[c, t:b, l:r] = 0
        if p.get("pipeline"):
            it = interior_tol(case["h"], case["w"], case["rect"], n, 0)
            tol[c][it == INF] = INF


# --- colour-filter forms ---

def layout(cfa):
    if 1 <= cfa <= 4:
        green_first = cfa in (2, 4)
        sites = [(0, 0, green_first), (1, 0, not green_first), (0, 1, not green_first), (1, 1, green_first)]
        return True, 2, sites
    if 11 <= cfa <= 14:
        rb_even = cfa in (11, 12)
        pos = [(1, 0), (0, 1), (1, 2), (0, 3), (3, 0), (2, 1), (3, 2), (2, 3)]
        return False, 4, [(x, y, (y % 2 == 0) != rb_even) for x, y in pos]
    return None


def neighbours(bayer, green):
    if bayer:
        return [(-1, -1), (1, -1), (-1, 1), (1, 1)] if green else [(0, -2), (-2, 0), (2, 0), (0, 2)]
    return [(0, -2), (-2, 0), (2, 0), (0, 2)] if green else [(-2, -2), (2, -2), (-2, 2), (2, 2)]


def block_at(plane, x, y):
    h, w = plane.shape
    return plane[row_index(y, h), min(max(x, 0), w - 1)]


def area_ratio(plane, x, y, bayer):
    h, w = plane.shape

    def refl(v, size):
        if v < 0:
            v = -v
        if v > size - 1:
            v = 2 * (size - 1) - v
        return min(max(v, 0), size - 1)

    def at(dx, dy):
        return plane[refl(y + dy, h), refl(x + dx, w)]

    if bayer:
        inner = [(-1, -1), (0, -1), (1, -1), (-1, 0), (1, 0), (-1, 1), (0, 1), (1, 1)]
        outer = [(-2, -2), (-1, -2), (0, -2), (1, -2), (2, -2), (-2, -1), (2, -1), (-2, 0), (2, 0), (-2, 1),
                 (2, 1), (-2, 2), (-1, 2), (0, 2), (1, 2), (2, 2)]
        fi, fo = f32(0.125), f32(0.0625)
    else:
        inner = [(-1, -1), (1, -1), (-1, 1), (1, 1)]
        outer = [(-2, -2), (0, -2), (2, -2), (-2, 0), (2, 0), (-2, 2), (0, 2), (2, 2)]
        fi, fo = f32(0.25), f32(0.125)
    si = f32(0)
    for o in inner:
        si = f32(si + at(*o))
    so = f32(0)
    for o in outer:
        so = f32(so + at(*o))
    mi, mo = f32(si * fi), f32(so * fo)
    return f32(abs(f32(f32(mi / mo) - f32(1))))


def op_cfa(case, src, out, tol, mapping=None):
    p = case["params"]
    lay = layout(p["cfa"])
    plane = src[0]
    h, w = plane.shape
    l, t, r, b = case["rect"]
    bayer, step, sites = lay
    x0 = l & ~1
    y0 = t & ~1 if bayer else t & ~3
    slope, qo8 = p.get("slope", 1), p.get("qo8", 1)
    res = out[0]
    for sx, sy, green in sites:
        nb = neighbours(bayer, green)
        for y in range(y0 + sy, b, step):
            for x in range(x0 + sx, r, step):
                v = plane[y, x]
                s = np.sort(np.array([block_at(plane, x + dx, y + dy) for dx, dy in nb], dtype=np.float32))
                tol[0, y, x] = 0
                if mapping is not None:
                    res[y, x] = s[3] if mapping[0, y, x] > 0 else v
                    continue
                lo, hi = s[0], s[3]

                def rt(a):
                    q = f32(a / v)
                    return abs(float(q) - 1.0) if qo8 else float(abs(f32(q - f32(1))))

                ct = p["ct"] if qo8 else float(f32(p["ct"]))
                ht = p["ht"] if qo8 else float(f32(p["ht"]))
                new = v
                if p["cool"] and lo > v and rt(lo) > ct:
                    if not slope or float(area_ratio(plane, x, y, bayer)) > p["ct"]:
                        new = lo
                elif p["hot"] and v > hi and rt(hi) > ht:
                    ar = area_ratio(plane, x, y, bayer)
                    if math.isnan(ar) or float(ar) <= 1.0 - p["ht"]:
                        new = hi
                res[y, x] = new
    if p.get("interior"):
        it = interior_tol(h, w, case["rect"], 2, 0)
        tol[0][it == INF] = INF


def op_pixelmap(case, src, out, tol, mp):
    l, t, r, b = case["rect"]
    fp = disc(1, 1.0)
    for c in range(case["planes"]):
        m = mp[c if c < mp.shape[0] else 0]
        med = np.sort(gather(src[c], fp), axis=0)[2]
        res = np.where(m > 0, med, src[c])
        out[c, t:b, l:r] = res[t:b, l:r]
        tol[c, t:b, l:r] = 0


def op_guide(case, src, out, tol, kern):
    p = case["params"]
    l, t, r, b = case["rect"]
    side = kern.shape[0]
    n = side // 2
    s = f32(p["strength"])
    for c in range(case["planes"]):
        v = src[c].astype(np.float64)
        pad = pad_block(src[c], n).astype(np.float64)
        h, w = v.shape
        conv = np.zeros_like(v)
        mag = np.zeros_like(v)
        for dy in range(-n, n + 1):
            for dx in range(-n, n + 1):
                k = float(kern[dy + n, dx + n])
                if k == 0:
                    continue
                win = pad[n + dy:n + dy + h, n + dx:n + dx + w]
                conv += k * win
                mag += abs(k) * np.abs(win)
        prod = (conv.astype(f32) * s).astype(np.float64)
        res = ((1.0 - float(s)) * v + prod).astype(f32)
        out[c, t:b, l:r] = res[t:b, l:r]
        tol[c, t:b, l:r] = (4e-6 * mag * float(s) + 2e-7 * np.abs(v))[t:b, l:r].astype(f32)


def op_nwb(case, src, out, tol):
    """Brightness-dependent noise cut, block path: blur by the disc mean's
    centre row (row-ring edges), Laplacian by the window block."""
    p = case["params"]
    l, t, r, b = case["rect"]
    threshold, radius, weight, lr = p["threshold"], p["radius"], p["weight"], p["laplacian_radius"]
    tr = math.trunc(radius)
    nblur = int(2 * tr) if tr >= 1 else 1
    nlap = max(int(math.ceil(radius)), 0)
    xs = np.arange(-nblur, nblur + 1)
    row = np.where(xs == 0, 1.0, np.where(xs * xs <= radius * radius, weight, 0.0))
    row = (row / row.sum()).astype(np.float64)
    rl = min(nlap, max(lr, 0))
    lap = np.zeros((2 * rl + 1, 2 * rl + 1))
    for dy in range(-rl, rl + 1):
        for dx in range(-rl, rl + 1):
            d2 = dx * dx + dy * dy
            if 0 < d2 <= radius:
                lap[dy + rl, dx + rl] = -1.0
    # The Laplacian's centre counts the whole matrix's off-centre elements.
    full = 0
    nl = max(nlap, 1)
    for dy in range(-nl, nl + 1):
        for dx in range(-nl, nl + 1):
            d2 = dx * dx + dy * dy
            if 0 < d2 <= radius:
                full += 1
    lap[rl, rl] = full
    for c in range(case["planes"]):
        mn, rg = case["levels"][c]
        v = src[c].astype(np.float64)
        h, w = v.shape
        if rg == 0:
            out[c, t:b, l:r] = src[c][t:b, l:r]
            tol[c, t:b, l:r] = 0
            continue
        pad = pad_ring(src[c], nblur).astype(np.float64)
        tmp = np.zeros((h + 2 * nblur, w))
        for i, k in enumerate(row):
            tmp += k * pad[:, i:i + w]
        blur = np.zeros((h, w))
        for i, k in enumerate(row):
            blur += k * tmp[i:i + h, :]
        L = np.zeros((h, w))
        magL = np.zeros((h, w))
        if rl > 0 and nlap > 0:
            pb = pad_block(src[c], rl).astype(np.float64)
            for dy in range(-rl, rl + 1):
                for dx in range(-rl, rl + 1):
                    k = lap[dy + rl, dx + rl]
                    if k:
                        win = pb[rl + dy:rl + dy + h, rl + dx:rl + dx + w]
                        L += k * win
                        magL += abs(k) * np.abs(win)
        if threshold >= 255:
            C = np.ones((h, w))
        else:
            D = 255.0 - threshold if 255.0 - threshold < 255.0 else 255.0
            B = np.clip(((blur - mn) / rg * 255.0).astype(f32), 0, 255).astype(np.float64)
            Ll = np.clip(((L - mn) / rg * 255.0).astype(f32), 0, 255).astype(np.float64)
            wB = (1.0 - np.maximum(B - threshold, 0.0) / D).astype(f32)
            wL = (1.0 - np.maximum(Ll - threshold, 0.0) / D).astype(f32)
            C = (wL * wB).astype(np.float64)
        res = ((1.0 - C) * v + C * blur).astype(f32)
        out[c, t:b, l:r] = res[t:b, l:r]
        # Single-precision sums against double ones: their error, times the
        # slope of the blend in the blur and the Laplacian, plus rounding.
        D = 255.0 - threshold if 255.0 - threshold < 255.0 else 255.0
        slope = np.abs(blur - v) * 255.0 / (rg * D) if threshold < 255 else np.zeros((h, w))
        err = 4e-6 * (np.abs(v) + np.abs(blur)) + 4e-6 * magL
        tol[c, t:b, l:r] = (err * (1.0 + slope) + 2e-7 * np.abs(res))[t:b, l:r].astype(f32)
        if p.get("interior"):
            it = interior_tol(h, w, case["rect"], max(nblur, 1) + 1, 0)
            tol[c][it == INF] = INF


def main():
    d = sys.argv[1]
    for line in open(os.path.join(d, "cases.txt")):
        line = line.strip()
        if not line:
            continue
        case = json.loads(line)
        shape = (case["planes"], case["h"], case["w"])
        src = load(d, case["in"], shape)
        out = load(d, case["init"], shape).copy()
        tol = np.full(shape, 0, dtype=np.float32)
        op = case["op"]
        if op == "noisecut":
            op_noisecut(case, src, out, tol)
        elif op == "rank":
            op_rank(case, src, out, tol)
        elif op == "cfanoisecut":
            op_cfa(case, src, out, tol)
        elif op == "pixelmap_cfa":
            op_cfa(case, src, out, tol, load(d, case["map"], (1, case["h"], case["w"])))
        elif op == "pixelmap":
            mp = np.fromfile(os.path.join(d, case["map"]), dtype=np.float32).reshape(-1, case["h"], case["w"])
            op_pixelmap(case, src, out, tol, mp)
        elif op == "guide":
            k = np.fromfile(os.path.join(d, case["kernel"]), dtype=np.float32)
            side = int(round(math.sqrt(k.size)))
            op_guide(case, src, out, tol, k.reshape(side, side))
        elif op == "nwb":
            op_nwb(case, src, out, tol)
        else:
            raise SystemExit("unknown op " + op)
        out.astype(np.float32).tofile(os.path.join(d, "%d.out" % case["id"]))
        tol.astype(np.float32).tofile(os.path.join(d, "%d.tol" % case["id"]))


if __name__ == "__main__":
    main()
