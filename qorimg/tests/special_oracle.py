#!/usr/bin/env python3
"""numpy float32 models of the digital development passes, the star
sharpening, the starry mask's line rings, the nebula smoother, the rotational
gradient and unsharp mask (float64 geometry, the image's bilinear read), the
star removal, star separation and dust repair (the same OpenCV calls through
python3-opencv on the same normalised arrays), the basic
fixed-neighbourhood filters in their raw, grey and display-scale forms, the
work image of digital development and the line-ring star enhancement.

Reads DIR/cases.txt (one JSON object a line: id, op, w, h, planes, in, init,
rect, levels, params; in and init name float32 files in DIR, planes after
each other) and writes DIR/<id>.out (the expected image) and DIR/<id>.tol
(per-pixel tolerance: 0 exact, inf not compared).

Edges, each written out here rather than taken from the code:
- the blur of the development (row-ring convolution): rows mirror at the
  top without repeating row 0 and repeat row h - 1 at the bottom, with
  period 2h; columns repeat the edge pixel; the row pass first, then the
  column pass, float32 sums with taps in increasing order;
- the star sharpening's window: rows mirror without repeating the edge row
  (np.pad 'reflect'), columns repeat the edge (np.pad 'edge');
- the starry mask's and the nebula smoother's lines (window blocks): rows
  mirror without repeat with period 2h - 2, columns clamped;
- the basic filters: rows above mirror without repeat (-k is k), rows below
  repeat the edge (h - 1 + k is h - k); a column beyond a side is taken on
  the other side of the pixel (x - k for x + k); both then clamped.
"""
import json
import math
import os
import sys

import numpy as np

np.seterr(all="ignore")
f32 = np.float32
INF = np.float32(np.inf)


def load(d, name, shape):
    return np.fromfile(os.path.join(d, name), dtype=np.float32).reshape(shape)


# --- development ---------------------------------------------------------

def ring_row(r, h):
    m = abs(r) % (2 * h)
    if m >= h:
        m = 2 * h - m - 1
    return m


def conv_blur(plane, taps):
    """The row-ring convolution of one plane with the centre-row taps."""
    h, w = plane.shape
    n = len(taps) // 2
    t = [f32(v) for v in taps]
    cols = np.clip(np.arange(w)[None, :] + np.arange(-n, n + 1)[:, None], 0, w - 1)
    horiz = np.zeros((h, w), dtype=np.float32)
    for k in range(2 * n + 1):
        horiz = (horiz + t[k] * plane[:, cols[k]]).astype(np.float32)
    out = np.zeros((h, w), dtype=np.float32)
    for k in range(2 * n + 1):
        rows = [ring_row(y + k - n, h) for y in range(h)]
        out = (out + t[k] * horiz[rows, :]).astype(np.float32)
    return out


def power_of(g):
    if not (g > 0.0) or not math.isfinite(g):
        return f32(1.0)
    return f32(1.0 / g)


def curve(v, power, base, rng):
    v = v.astype(np.float32)
    base, rng, power = f32(base), f32(rng), f32(power)
    d = (v - base).astype(np.float32)
    with np.errstate(all="ignore"):
        c = (base + rng * np.power((d / rng).astype(np.float32), power).astype(np.float32)).astype(np.float32)
    return np.where(d <= 0, v, c).astype(np.float32)


def op_develop(case, src, out, tol):
    prm = case["params"]
    kind = case["op"]
    planes = case["planes"]
    levels = case["levels"]
    lmin = [f32(lo) for lo, hi in levels]
    lrange = [hi - lo for lo, hi in levels]
    scale = [f32(255.0 / r) if r != 0 else f32(np.inf) for r in lrange]
    gamma = prm.get("gamma", [1.0, 1.0, 1.0])
    power = [power_of(g) for g in gamma]
    mn, rg = prm.get("min", [0, 0, 0]), prm.get("range", [0, 0, 0])
    A = f32(prm["A"])
    mul = [f32(m) for m in prm["mul"]]
    develop = prm["develop"]
    channel = [0 if planes < 3 or c < 0 else c for c in prm["channel"]]
    blurs = [conv_blur(src[p], prm["taps"][p]) for p in range(min(planes, 3))] if develop else None
    l, t, r, b = case["rect"]
    for p in range(planes):
        s = src[p, t:b, l:r]
        if lrange[p] == 0:
            out[p, t:b, l:r] = s
            continue
        if develop:
            c = channel[p]
            if c <= 2:
                B = ((blurs[c][t:b, l:r] - lmin[c]) * scale[c]).astype(np.float32)
            else:
                parts = [((blurs[k][t:b, l:r] - lmin[k]) * scale[k]).astype(np.float32) for k in (1, 0, 2)]
                B = ((parts[0] + parts[1]).astype(np.float32) + parts[2]).astype(np.float32)
                B = (B.astype(np.float64) / 3.0).astype(np.float32)
            u = (B.astype(np.float64) / 255.0 * lrange[p] + levels[p][0]).astype(np.float32)
        curved = power[p] != 1 and f32(rg[p]) != 0
        if kind == "dvlp2":
            lv = curve(s, power[p], mn[p], rg[p]) if curved else s
            if not develop:
                res = lv
            else:
                X = ((lv - lmin[p]) * scale[p]).astype(np.float32)
                uu = curve(u, power[p], mn[p], rg[p]) if curved else u
                v = (((uu - lmin[p]) * scale[p]).astype(np.float32) + A).astype(np.float32)
                d = ((((X / v).astype(np.float32) * mul[p]).astype(np.float32) / scale[p]).astype(np.float32) + lmin[p])
                res = np.where(v > 0, d.astype(np.float32), lv)
        elif kind == "gmaftr":
            if not develop:
                res = s
            else:
                X = ((s - lmin[p]) * scale[p]).astype(np.float32)
                v = (((u - lmin[p]) * scale[p]).astype(np.float32) + A).astype(np.float32)
                X = np.where(v > 0, ((X / v).astype(np.float32) * mul[p]).astype(np.float32), X)
                if power[p] != 1:
                    X = curve(X, power[p], 0.0, 255.0)
                res = (X.astype(np.float64) / 255.0 * lrange[p] + levels[p][0]).astype(np.float32)
        else:  # only
            sf, cf = f32(prm["strength"]), f32(1.0 - prm["strength"])
            if not develop:
                res = s
            else:
                X = ((s - lmin[p]) * scale[p]).astype(np.float32)
                v = (((u - lmin[p]) * scale[p]).astype(np.float32) + A).astype(np.float32)
                d = ((((X / v).astype(np.float32) * mul[p]).astype(np.float32) / scale[p]).astype(np.float32) + lmin[p])
                d = ((d.astype(np.float32) * sf).astype(np.float32) + (s * cf).astype(np.float32)).astype(np.float32)
                res = np.where(v > 0, d, s)
            if prm.get("pipeline"):
                # Another border and float64 arithmetic: the interior only,
                # within a few float32 steps.
                n = len(prm["taps"][p]) // 2
                tt = np.full(res.shape, INF, dtype=np.float32)
                ys = np.arange(t, b)[:, None]
                xs = np.arange(l, r)[None, :]
                inner = (ys >= n) & (ys < case["h"] - n) & (xs >= n) & (xs < case["w"] - n)
                tt[inner] = (np.abs(res[inner]) * 2e-5 + 1e-3).astype(np.float32)
                tol[p, t:b, l:r] = tt
        out[p, t:b, l:r] = res


# --- star sharpening -----------------------------------------------------

def op_starsharp(case, src, out, tol):
    prm = case["params"]
    l, t, r, b = case["rect"]
    for p in range(case["planes"]):
        rad = prm["radius"][p]
        d = max(1, int(math.ceil(rad)))
        offs = [(dx, dy) for dy in range(-d, d + 1) for dx in range(-d, d + 1) if dx * dx + dy * dy <= rad * rad]
        n = len(offs)
        pad = np.pad(np.pad(src[p], ((d, d), (0, 0)), mode="reflect"), ((0, 0), (d, d)), mode="edge")
        rank = prm["rank"][p]
        rank = min(rank, n - 1) if rank >= 0 else 0.0
        k = int(math.floor(rank))
        f = f32(f32(rank) - f32(k))
        thr = prm["threshold"][p]
        for y in range(t, b):
            for x in range(l, r):
                s = src[p, y, x]
                W = np.sort(np.array([pad[y + d + dy, x + d + dx] for dx, dy in offs], dtype=np.float32))
                top = W[n - 1]
                if prm["leave"] and top == s:
                    out[p, y, x] = s
                    continue
                o = W[k] if k == n - 1 else f32(W[k] + f32(f32(W[k + 1] - W[k]) * f))
                if thr == 0:
                    out[p, y, x] = o
                    continue
                e = abs(float(f32(o / top)) - 1.0)
                out[p, y, x] = s if thr > e else o


# --- basic filters -------------------------------------------------------

LAPLACIANS = [
    [[0, -1, 0], [-1, 4, -1], [0, -1, 0]],
    [[-1, -1, -1], [-1, 8, -1], [-1, -1, -1]],
    [[1, -2, 1], [-2, 4, -2], [1, -2, 1]],
]


def row_of(y, dy, h):
    r = abs(y + dy)
    if r > h - 1:
        r = 2 * h - 1 - r
    return min(max(r, 0), h - 1)


def col_of(x, dx, w):
    c = x + dx
    if c < 0 or c > w - 1:
        c = x - dx
    return min(max(c, 0), w - 1)


def neighbours(kind):
    if kind == 0:
        return [(0, -1), (-1, 0), (1, 0), (0, 1)]
    rr = 1 if kind == 1 else 2
    return [(dx, dy) for dy in range(-rr, rr + 1) for dx in range(-rr, rr + 1)
            if (dx, dy) != (0, 0) and not (rr == 2 and abs(dx) == 2 and abs(dy) == 2)]


def samples(plane, x, y, kind):
    h, w = plane.shape
    return [float(plane[row_of(y, dy, h), col_of(x, dx, w)]) for dx, dy in neighbours(kind)]


def op_basic(case, src, out, tol):
    prm = case["params"]
    l, t, r, b = case["rect"]
    kind = prm["type"]
    op, form = (case["op"].split("_") + ["raw"])[:2]
    for p in range(case["planes"]):
        plane = src[p]
        h, w = plane.shape
        for y in range(t, b):
            for x in range(l, r):
                c = float(plane[y, x])
                if op == "laplacian":
                    k = LAPLACIANS[kind]
                    s = 0.0
                    for dy in (-1, 0, 1):
                        for dx in (-1, 0, 1):
                            s += k[dy + 1][dx + 1] * float(plane[row_of(y, dy, h), col_of(x, dx, w)])
                    # The raw form adds plane 0's minimum; the grey and
                    # display-scale forms work on their own plane's levels.
                    out[p, y, x] = f32(abs(s) + case["levels"][0 if form == "raw" else p][0])
                    continue
                if kind not in (0, 1, 2):
                    out[p, y, x] = plane[y, x]
                    continue
                nb = samples(plane, x, y, kind)
                if op == "mean":
                    wt = prm["weight"]
                    out[p, y, x] = f32((wt * sum(nb) + c) / (wt * len(nb) + 1.0))
                    continue
                v = sorted([c] + nb)
                if op == "median":
                    out[p, y, x] = f32(v[len(v) // 2])
                elif op == "minmax":
                    out[p, y, x] = f32(v[min(max(prm["rank"], 0), len(v) - 1)])
                elif op == "unsharp":
                    wt = prm["weight"]
                    m = f32((wt * sum(nb) + c) / (wt * len(nb) + 1.0))
                    plain = (sum(nb) + c) / (len(nb) + 1)
                    if abs(plain / c - 1.0) >= prm["threshold"]:
                        out[p, y, x] = f32(c + (c - float(m)) * prm["amount"])
                    else:
                        out[p, y, x] = plane[y, x]
        # The grey forms: the raw result less the plane's display minimum;
        # the display-scale forms: that over the display range, times 255.
        lo, hi = case["levels"][p]
        raw = out[p, t:b, l:r].astype(np.float64)
        if form == "gray":
            out[p, t:b, l:r] = (raw - lo).astype(np.float32)
        elif form == "256f":
            out[p, t:b, l:r] = ((raw - lo) / (hi - lo) * 255.0).astype(np.float32)


def work_index(i, n):
    """The work image's border: top and left mirror without the edge (-k is
    k), bottom and right with it (n - 1 + k is n - k), then clamped."""
    if i < 0:
        i = -i
    if i > n - 1:
        i = 2 * n - 1 - i
    return min(max(i, 0), n - 1)


def op_ddwork(case, _src, out, tol):
    """The digital development's work image: case w, h, planes are the work
    image's; params name the source (sw x sh, its planes) and the margin."""
    prm = case["params"]
    sp, sh, sw, m = prm["planes"], prm["sh"], prm["sw"], prm["margin"]
    src = load(case["dir"], prm["src"], (sp, sh, sw))
    rows = [work_index(y - m, sh) for y in range(case["h"])]
    cols = [work_index(x - m, sw) for x in range(case["w"])]
    for p in range(sp):
        out[p] = src[p][np.ix_(rows, cols)]
    if case["planes"] == sp + 1:
        lo, hi = case["levels"][0]
        d = [(out[p].astype(np.float64) - lo) / (hi - lo) * 255.0 for p in range(3)]
        mean = (d[0] + d[1] + d[2]) / 3.0
        out[sp] = (mean / 255.0 * (hi - lo) + lo).astype(np.float32)


def op_starenhance(case, src, out, tol):
    """The line-ring star enhancement: the Gaussian of the source limited to
    its display levels over at most 5 x 5 (not renormalised), absolute; its
    3 x 3 high-pass, absolute, cut below the threshold; the 3 x 3 sigma-1
    Gaussian of that times the weight on the source or its display
    minimum. Window-block rows (mirrored, period 2h - 2), columns clamped,
    float32 sums in the block's order."""
    prm = case["params"]
    l, t, r, b = case["rect"]
    K, rk = matrix(prm["K"])
    g1, _ = matrix(prm["g1"])
    rr = min(rk, 2)
    mag = f32(prm["weight"])
    h, w = case["h"], case["w"]
    cols = np.arange(w)
    for p in range(case["planes"]):
        lo, hi = case["levels"][p]
        fmin, fmax = f32(lo), f32(hi)
        T = prm["threshold"] * 256.0 / 255.0 * (hi - lo)
        plane = src[p]
        A = {}
        for L in range(t - 2, b + 2):
            s = np.zeros(w, dtype=np.float32)
            for j in range(-rr, rr + 1):
                row = np.clip(plane[block_row(L + j, h)], fmin, fmax).astype(np.float32)
                for k in range(-rr, rr + 1):
                    s = (s + K[j + rk, k + rk] * row[np.clip(cols + k, 0, w - 1)]).astype(np.float32)
            A[L] = np.abs(s)
        B = {}
        for L in range(t - 1, b + 1):
            s = np.zeros(w, dtype=np.float32)
            for j in (-1, 0, 1):
                for k in (-1, 0, 1):
                    s = (s + f32(HP[j + 1][k + 1]) * A[L + j][np.clip(cols + k, 0, w - 1)]).astype(np.float32)
            s = np.abs(s)
            B[L] = np.where(T > s.astype(np.float64), f32(0), s).astype(np.float32)
        for y in range(t, b):
            v = np.zeros(w, dtype=np.float32)
            for j in (-1, 0, 1):
                for k in (-1, 0, 1):
                    v = (v + g1[j + 1, k + 1] * B[y + j][np.clip(cols + k, 0, w - 1)]).astype(np.float32)
            base = np.full(w, fmin, dtype=np.float32) if prm["mask"] else plane[y]
            out[p, y, l:r] = (base + (v * mag).astype(np.float32)).astype(np.float32)[l:r]


# --- starry mask and nebula smoother -------------------------------------

def block_row(r, h):
    """The window block's row rule: mirrored without repeat, period 2h - 2."""
    m = abs(r) % (2 * h)
    if m >= h:
        m = abs(2 * h - m - 2)
    return min(max(m, 0), h - 1)


HP = [[-1, -1, -1], [-1, 8, -1], [-1, -1, -1]]


def matrix(flat):
    side = int(round(math.sqrt(len(flat))))
    return np.array(flat, dtype=np.float32).reshape(side, side), side // 2


def op_starymask(case, src, out, tol):
    prm = case["params"]
    l, t, r, b = case["rect"]
    g1, r1 = matrix(prm["g1"])
    ga, R = matrix(prm["ga"])
    # The rings cut the sigma-1 kernel to R + 1 without renormalising; the
    # pipeline takes it whole.
    rr = r1 if prm.get("pipeline") else min(r1, R + 1)
    mul = f32(prm["multiplier"])
    h, w = case["h"], case["w"]
    cols = np.arange(w)
    for p in range(case["planes"]):
        lo, hi = case["levels"][p]
        fmin, fmax = f32(lo), f32(hi)
        T = prm["threshold"] * 256.0 / 255.0 * (hi - lo)
        plane = src[p]
        A = {}
        for L in range(t - R - 1, b + R + 1):
            s = np.zeros(w, dtype=np.float32)
            for j in range(-rr, rr + 1):
                row = np.clip(plane[block_row(L + j, h)], fmin, fmax).astype(np.float32)
                for k in range(-rr, rr + 1):
                    s = (s + g1[j + r1, k + r1] * row[np.clip(cols + k, 0, w - 1)]).astype(np.float32)
            A[L] = np.abs(s)
        B = {}
        for L in range(t - R, b + R):
            s = np.zeros(w, dtype=np.float32)
            for j in (-1, 0, 1):
                for k in (-1, 0, 1):
                    s = (s + f32(HP[j + 1][k + 1]) * A[L + j][np.clip(cols + k, 0, w - 1)]).astype(np.float32)
            s = np.abs(s)
            B[L] = np.where(T > s.astype(np.float64), f32(0), s).astype(np.float32)
        for y in range(t, b):
            v = np.zeros(w, dtype=np.float32)
            for j in range(-R, R + 1):
                for k in range(-R, R + 1):
                    v = (v + ga[j + R, k + R] * B[y + j][np.clip(cols + k, 0, w - 1)]).astype(np.float32)
            v = (v * mul).astype(np.float32)
            if prm["blend"]:
                v = ((v + plane[y]).astype(np.float32) * f32(0.5)).astype(np.float32)
            out[p, y, l:r] = (v + fmin).astype(np.float32)[l:r]
            if prm.get("pipeline"):
                # Separable blurs in another order and their own border:
                # the interior only, within float32 steps of the mask.
                reach = R + 1 + r1 + 1
                tt = np.full(r - l, INF, dtype=np.float32)
                if reach <= y < h - reach:
                    xs = np.arange(l, r)
                    inner = (xs >= reach) & (xs < w - reach)
                    tt[inner] = np.abs(out[p, y, l:r][inner]) * 1e-5 + 0.05
                tol[p, y, l:r] = tt


def op_nebula(case, src, out, tol):
    prm = case["params"]
    l, t, r, b = case["rect"]
    h, w = case["h"], case["w"]
    star = np.finfo(np.float32).max
    for p in range(case["planes"]):
        lo, hi = case["levels"][p]
        g, u = matrix(prm["g"][p])
        ms = prm["mask"][p]
        wp = max(1, int(math.ceil(ms)))
        T = prm["threshold"][p] * 256.0 / 255.0 * (prm["srclevels"][p][1] - prm["srclevels"][p][0])
        plane = src[p]
        M = {}
        for L in range(t - u, b + u):
            row = plane[block_row(L, h)]
            m = np.zeros(w, dtype=np.float32)
            for x in range(w):
                s = f32(0)
                for j in (-1, 0, 1):
                    rw = plane[block_row(L + j, h)]
                    for k in (-1, 0, 1):
                        s = f32(s + f32(HP[j + 1][k + 1]) * rw[min(max(x + k, 0), w - 1)])
                m[x] = row[x] if T > abs(float(s)) else star
            M[L] = m
        dy = min(wp, u)
        kept, smoothed = f32(prm["dstlevels"][p][1]), f32(prm["dstlevels"][p][0])
        for y in range(t, b):
            for x in range(l, r):
                sv = plane[y, x]
                near = M[y][x] == star
                for j in range(-dy, dy + 1):
                    if near or y + j < 0 or y + j > h - 1:
                        continue
                    for k in range(-wp, wp + 1):
                        if 0 <= x + k <= w - 1 and k * k + j * j <= ms * ms and M[y + j][x + k] == star:
                            near = True
                            break
                res = sv
                if not near:
                    sm, wt = f32(0), f32(0)
                    for j in range(-u, u + 1):
                        for k in range(-u, u + 1):
                            mv = M[y + j][min(max(x + k, 0), w - 1)]
                            if mv == star:
                                continue
                            sm = f32(sm + f32(g[j + u, k + u] * mv))
                            wt = f32(wt + g[j + u, k + u])
                    res = f32(sm / wt) if wt != 0 else sv
                out[p, y, x] = (kept if res == sv else smoothed) if prm["show"] else res


# --- rotational filters (float64 geometry) -------------------------------

def bilinear(img, x, y):
    """The image's bilinear read: at or beyond the last column (row) the
    last one with full weight."""
    h, w = img.shape

    def axis(v, n):
        if v < n - 1:
            return int(v), v
        return (0 if n < 2 else n - 2), float(n - 1)

    ix, x = axis(x, w)
    iy, y = axis(y, h)
    if x == ix and y == iy:
        return float(img[iy, ix])
    ix1 = ix + 1 if ix + 1 < w else ix
    iy1 = iy + 1 if iy + 1 < h else iy
    a, b = x - ix, y - iy
    p00, p10, p01, p11 = (float(img[iy, ix]), float(img[iy, ix1]), float(img[iy1, ix]), float(img[iy1, ix1]))
    return float(f32((1 - b) * (1 - a) * p00 + (b - b * a) * p01 + (a - b * a) * p10 + b * a * p11))


def sample(img, X, Y):
    h, w = img.shape
    return bilinear(img, X, Y) if 0.0 <= X < w and 0.0 <= Y < h else 0.0


def op_rotational(case, src, out, tol):
    prm = case["params"]
    l, t, r, b = case["rect"]
    a = prm["angle"] * 3.141592653589793 / 180.0
    c, cx, cy, radius = prm["c"], prm["cx"], prm["cy"], prm["radius"]
    plain = prm.get("plain", False)
    h, w = case["h"], case["w"]
    for p in range(case["planes"]):
        img = src[p]
        for y in range(t, b):
            for x in range(l, r):
                m = float(img[y, x])
                dx, dy = x - cx, y - cy
                d = math.sqrt(dx * dx + dy * dy)
                th = math.atan2(dx, dy)
                X1, Y1 = cx + d * math.sin(th + a), cy + d * math.cos(th + a)
                X2, Y2 = cx + d * math.sin(th - a), cy + d * math.cos(th - a)
                F = m
                if case["op"] == "rgrad":
                    if plain or (a != 0.0 and d > radius):
                        g = (c + 2.0) * m - sample(img, X1, Y1) - sample(img, X2, Y2)
                        F = float(f32(g / c if c != 0.0 else g))
                elif d > radius:
                    L, O = sample(img, X1, Y1), sample(img, X2, Y2)
                    arc = []
                    if L > 0.0 and O > 0.0:
                        U = math.hypot(X1 - X2, Y1 - Y2)
                        if U >= 1.5:
                            delta = 2.0 * a / U
                            for i in range(int(math.trunc(U + 0.5))):
                                phi = th - a + i * delta
                                X, Y = cx + d * math.sin(phi), cy + d * math.cos(phi)
                                if 0.0 <= X < w and 0.0 <= Y < h:
                                    arc.append(bilinear(img, X, Y))
                    n = len(arc)
                    R = m
                    if n > 0:
                        sN = min(math.floor(n / 2.0), float(prm["step"]))
                        tt = 0.5 * n / sN if sN != 0 else math.inf
                        o = math.trunc(0.5 * n - 0.5)
                        if tt >= 1.0 and o > 0:
                            sigma, total, count = 0.0, 0.0, 0
                            while True:
                                S = int(math.trunc(sigma))
                                if S < n - S:
                                    total += sum(arc[S:n - S]) / (n - 2 * S)
                                    count += 1
                                sigma += tt
                                if not sigma < o:
                                    break
                            if count >= 1:
                                R = total / count
                    F = float(f32(R)) if prm["mask"] else float(f32(m + (m - R) * (3.1 - c)))
                out[p, y, x] = F
        # Samples of float64 geometry sit on bilinear weights: a step of the
        # last bit of the trigonometry moves them by rounding only.
        tol[p, t:b, l:r] = np.abs(out[p, t:b, l:r]) * 2e-6 + 1e-3


# --- star removal, star separation, dust repair (OpenCV) -----------------

def to_mat(img, levels):
    """The image normalised by its display levels, channels blue, green,
    red (plane 0 last), as the image's float matrix."""
    planes = img.shape[0]
    chans = [((img[p].astype(np.float64) - levels[p][0]) / (levels[p][1] - levels[p][0])).astype(np.float32)
             for p in range(planes)]
    return chans[0].copy() if planes == 1 else np.dstack(chans[::-1]).copy()


def from_mat(m, levels, planes):
    out = np.zeros((planes,) + m.shape[:2], dtype=np.float32)
    for p in range(planes):
        c = m if planes == 1 else m[:, :, planes - 1 - p]
        out[p] = (c.astype(np.float64) * (levels[p][1] - levels[p][0]) + levels[p][0]).astype(np.float32)
    return out


def op_opencv(case, src, out, tol, second):
    import cv2
    prm = case["params"]
    planes = case["planes"]
    levels = case["levels"]
    l, t, r, b = case["rect"]
    op = case["op"]
    P = to_mat(src, levels)
    if op == "starremoval":
        O = P[t:b, l:r]
        ch = [O] if planes == 1 else list(cv2.split(O))
        if planes == 1:
            N = ch[0]
        else:
            N = cv2.addWeighted(cv2.addWeighted(ch[0], 0.114, ch[1], 0.587, 0.0), 1.0, ch[2], 0.299, 0.0)
        k1 = np.array([[-1, -1, 0], [-1, 0, 1], [0, 1, 1]], dtype=np.float32)
        k2 = np.array([[0, -1, -1], [1, 0, -1], [1, 1, 0]], dtype=np.float32)
        E1 = cv2.filter2D(N, cv2.CV_32F, k1, anchor=(-1, -1), delta=0.501960813999176, borderType=cv2.BORDER_REPLICATE)
        E2 = cv2.filter2D(N, cv2.CV_32F, k2, anchor=(-1, -1), delta=0.501960813999176, borderType=cv2.BORDER_REPLICATE)
        bt = f32(prm["brightness"]) / f32(100)
        et = f32(f32(prm["edge"]) / f32(100)) * f32(0.5019608)
        hi, lo = f32(0.5019608) + et, f32(0.5019608) - et
        Mb = np.where(N >= bt, 255, 0).astype(np.float32)
        Me1 = np.where((E1 > hi) | (E1 < lo), 255, 0).astype(np.float32)
        Me2 = np.where((E2 > hi) | (E2 < lo), 255, 0).astype(np.float32)
        U = np.maximum(Mb, np.maximum(Me1, Me2))
        side = 2 * max(0, prm["size"]) + 1
        S = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (side, side))
        D = cv2.dilate(U, S, anchor=(-1, -1), iterations=1, borderType=cv2.BORDER_CONSTANT)
        _, D = cv2.threshold(D, prm["mthreshold"] / 100.0, 1.0, cv2.THRESH_BINARY)
        if prm["show"]:
            Q = D if planes == 1 else cv2.merge([D, D, D])
            if prm["blend"]:
                Q = cv2.addWeighted(O, 0.8, Q, 0.19999999999999996, 0.0)
            P[t:b, l:r] = Q
        else:
            R = (1.0 - D).astype(np.float32)
            ch = [cv2.multiply(c, R) for c in ch]
            M8 = (D * 255).astype(np.uint8)
            outs = [cv2.inpaint(c, M8, float(f32(prm["inpaint"])), cv2.INPAINT_NS) for c in ch]
            P[t:b, l:r] = outs[0] if planes == 1 else cv2.merge(outs)
        res = from_mat(P, levels, planes)
    elif op == "createstars":
        D = to_mat(second, prm["levels2"])
        bb, ss = P[t:b, l:r], D[t:b, l:r]
        if prm["method"] == 0:
            c = cv2.subtract(bb, ss)
            _, c = cv2.threshold(c, 0.0, 0.0, cv2.THRESH_TOZERO)
        else:
            a = cv2.subtract(np.ones_like(bb), bb)
            n = cv2.subtract(np.ones_like(ss), ss)
            n = cv2.add(n, np.full_like(n, 1e-6))
            q = cv2.divide(a, n, scale=1.0)
            c = cv2.subtract(np.ones_like(q), q)
        P[t:b, l:r] = c
        res = from_mat(P, levels, planes)
    else:  # dust
        radius = prm["radius"]
        B = int(math.ceil(f32(radius)))
        h, w = case["h"], case["w"]
        ox0, oy0 = max(0, l - B), max(0, t - B)
        ox1, oy1 = min(w, r + B), min(h, b + B)
        f = P[oy0:oy1, ox0:ox1]
        ix0, iy0 = l - ox0, t - oy0
        iw, ih = r - l, b - t
        fc = [f] if planes == 1 else list(cv2.split(f))
        m = np.zeros((oy1 - oy0, ox1 - ox0), dtype=np.uint8)
        m[iy0:iy0 + ih, ix0:ix0 + iw] = 255
        outs = [cv2.inpaint(c, m, float(f32(radius)), cv2.INPAINT_NS) for c in fc]
        d = outs[0] if planes == 1 else cv2.merge(outs)
        v = np.ones_like(m)
        v[iy0:iy0 + ih, ix0:ix0 + iw] = 0
        s_ = np.zeros_like(f)
        s_[v != 0] = f[v != 0]
        noise = np.zeros_like(s_)
        if np.count_nonzero(v):
            _, sd = cv2.meanStdDev(s_, mask=v)
            # cv::randn fills from the thread's generator, reseeded to the
            # state the repair's own generator starts from.
            cv2.setRNGSeed(12345)
            cv2.randn(noise, np.zeros(4), np.full(4, sd[0][0]))
        if noise.shape[:2] != (ih, iw):
            noise = cv2.resize(noise, (iw, ih), fx=0, fy=0, interpolation=cv2.INTER_LINEAR)
        if prm["blur"] > 0:
            br, bw = f32(prm["blur"]), f32(prm["weight"])
            n = max(1, int(br))
            k = np.zeros((2 * n + 1, 2 * n + 1), dtype=np.float32)
            for i in range(2 * n + 1):
                for j in range(2 * n + 1):
                    if float(f32((j - n) ** 2 + (i - n) ** 2)) <= float(f32(br * br)):
                        k[i, j] = bw
            if k.sum(dtype=np.float64) > 0:
                k = (k * (1.0 / k.sum(dtype=np.float64))).astype(np.float32)
            noise = cv2.filter2D(noise, -1, k, anchor=(-1, -1), delta=0, borderType=cv2.BORDER_REPLICATE)
        inner = d[iy0:iy0 + ih, ix0:ix0 + iw]
        d[iy0:iy0 + ih, ix0:ix0 + iw] = cv2.add(inner, noise)
        P[oy0:oy1, ox0:ox1] = d
        res = from_mat(P, levels, planes)
        l, t, r, b = 0, 0, case["w"], case["h"]
    out[:] = res
    rng_ = np.array([hi_ - lo_ for lo_, hi_ in levels], dtype=np.float32)[:, None, None]
    tol[:] = (rng_ * 2e-5).astype(np.float32)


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
        if op in ("dvlp2", "gmaftr", "only"):
            op_develop(case, src, out, tol)
        elif op == "starsharp":
            op_starsharp(case, src, out, tol)
        elif op.split("_")[0] in ("laplacian", "mean", "median", "minmax", "unsharp"):
            op_basic(case, src, out, tol)
        elif op == "ddwork":
            case["dir"] = d
            op_ddwork(case, src, out, tol)
        elif op == "starenhance":
            op_starenhance(case, src, out, tol)
        elif op == "starymask":
            op_starymask(case, src, out, tol)
        elif op == "nebula":
            op_nebula(case, src, out, tol)
        elif op in ("rgrad", "rusm"):
            op_rotational(case, src, out, tol)
        elif op in ("starremoval", "createstars", "dust"):
            second = load(d, case["params"]["second"], shape) if "second" in case["params"] else None
            op_opencv(case, src, out, tol, second)
        else:
            raise SystemExit("unknown op " + op)
        out.astype(np.float32).tofile(os.path.join(d, "%d.out" % case["id"]))
        tol.astype(np.float32).tofile(os.path.join(d, "%d.tol" % case["id"]))


if __name__ == "__main__":
    main()
