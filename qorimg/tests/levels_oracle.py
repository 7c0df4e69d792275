#!/usr/bin/python3
"""numpy and scipy models of the level and tone operations.

Usage: levels_oracle.py CASES

CASES holds one case per line: a command, the output file and key=value
arguments. Arrays are raw little-endian files named by their key's value
(float32 planes stored plane after plane, line after line); scalars are
decimal numbers. Each command writes its expected result as float32 or
float64 values to the output file.
"""

import ctypes
import sys

import numpy as np
from scipy.interpolate import CubicSpline

f32 = np.float32


def floats(path, dtype=np.float32):
    return np.fromfile(path, dtype=dtype)


def rect(a, h, w):
    """The processing rectangle: each edge clamped on its own, not reordered."""
    l, t, r, b = (int(a[k]) for k in ("left", "top", "right", "bottom"))
    return min(max(l, 0), w), min(max(t, 0), h), min(max(r, 0), w), min(max(b, 0), h)


def image(a):
    h, w, p = int(a["h"]), int(a["w"]), int(a["planes"])
    return floats(a["in"]).reshape(p, h, w), h, w, p


# --- arithmetic with a constant (float32, as numpy computes it) ---


def arith(a):
    src, h, w, p = image(a)
    out = floats(a["init"]).reshape(p, h, w).copy()
    l, t, r, b = rect(a, h, w)
    if r <= l or b <= t:
        return out
    v = src[:, t:b, l:r]
    c = f32(float(a["value"]))
    op, cut = int(a["op"]), int(a["cut"])
    with np.errstate(all="ignore"):
        if op == 0:
            res = v + c
        elif op == 1:
            res = np.maximum(v - c, f32(0)) if cut else v - c
        elif op == 2:
            res = v * c
        elif op == 3 and float(a["value"]) != 0.0:
            res = v / c
        else:
            res = v
    out[:, t:b, l:r] = res
    return out


# --- tone curves: the truncating lookup in double ---


def lookup(T, v):
    N = len(T)
    T64 = T.astype(np.float64)
    out = np.empty_like(v)
    inside = (v >= 0) & (v <= 255)
    idx = np.minimum(np.trunc(np.where(inside, v, 0) * (N - 1) / 255.0), N - 1).astype(np.int64)
    out[inside] = 255.0 * T64[idx[inside]]
    r = 255.0 * T64[-1]
    if T[-1] == T[-2]:
        above = np.full_like(v, r)
    else:
        s = (T64[-1] - T64[-2]) * (N - 1)
        above = r + max(0.0, s) * (v - r)
    rest = ~inside
    out[rest] = np.where(v[rest] < 0, 0.0, above[rest])
    return out


def tone(a):
    src, h, w, p = image(a)
    out = floats(a["init"]).reshape(p, h, w).copy()
    N, colour = int(a["N"]), int(a["colour"])
    tables = floats(a["tables"]).reshape(-1, N)
    mins = floats(a["mins"], np.float64)
    ranges = floats(a["ranges"], np.float64)
    l, t, r, b = rect(a, h, w)
    if r <= l or b <= t:
        return out
    for q in range(p if colour else 1):
        m = float(f32(mins[q]))
        R = float(f32(ranges[q]))
        v = (src[q, t:b, l:r].astype(np.float64) - m) * (255.0 / R)
        with np.errstate(all="ignore"):
            if colour:
                v = lookup(tables[q + 1], v)
            v = lookup(tables[0], v)
            out[q, t:b, l:r] = (v * R / 255.0 + m).astype(f32)
    return out


def make_table(a):
    """The table of N entries from curve points: the linear two-point form
    in float32, else the natural cubic spline of scipy sampled at the
    float32 positions the table uses."""
    N = int(a["N"])
    x = floats(a["x"])
    y = floats(a["y"])
    n = len(x)
    t = np.zeros(N, dtype=f32)

    def clamp(v):
        return 0 if not v > 0 else min(int(v), N - 1)

    s = clamp(f32(N) * x[0])
    e = max(clamp(f32(N - 1) * x[-1]), s)
    K = e - s + 1
    if n == 2:
        j = np.arange(K, dtype=f32)
        t[s : e + 1] = y[0] + j * (y[1] - y[0]) / f32(K)
    else:
        cs = CubicSpline(x.astype(np.float64), y.astype(np.float64), bc_type="natural")
        step = (x[-1] - x[0]) / f32(e - s) if e > s else f32(0)
        X = x[0] + np.arange(K, dtype=f32) * step
        t[s : e + 1] = np.clip(cs(X.astype(np.float64)), 0.0, 1.0).astype(f32)
    t[:s] = t[s]
    t[e + 1 :] = t[e]
    return t


def preset(a):
    """A preset table with the float32 and float64 steps as the program takes
    them: h in float32, 2h in float32 and the sine in float64, exp(h) by the
    C library's expf (not always the nearest float, and numpy's float32 exp
    is another routine) with e in float64."""
    N, which = int(a["N"]), int(a["preset"])
    j = np.arange(N, dtype=np.float64)
    h = (j / float(N - 1 if N > 1 else 1)).astype(f32)
    hd = h.astype(np.float64)
    if which == 1:
        v = np.sqrt(h)
    elif which == 2:
        libm = ctypes.CDLL("libm.so.6")
        libm.expf.restype, libm.expf.argtypes = ctypes.c_float, [ctypes.c_float]
        e = np.array([libm.expf(float(x)) for x in h], dtype=f32)
        v = (e - f32(1)).astype(np.float64) / (np.exp(1.0) - 1.0)
    elif which == 3:
        v = hd + 0.1 * np.sin((f32(2) * h).astype(np.float64) * np.pi - np.pi)
    elif which == 4:
        v = hd + 0.1 * np.sin((f32(2) * h).astype(np.float64) * np.pi)
    else:
        v = h
    return np.asarray(v).astype(f32)


def spline(a):
    """Second and first derivatives at the knots, then the values at the
    query positions (inside the knots)."""
    x = floats(a["x"], np.float64)
    y = floats(a["y"], np.float64)
    q = floats(a["q"], np.float64)
    cs = CubicSpline(x, y, bc_type="natural")
    return np.concatenate([cs(x, 2), cs(x, 1), cs(q)]).astype(np.float64)


def spline_op(a):
    """The spline interpolation loop with curves given as knot lists (kind
    1 throughout, three or more points; two points linear)."""
    src, h, w, p = image(a)
    out = floats(a["init"]).reshape(p, h, w).copy()
    colour = int(a["colour"])
    curves = []
    for i in range(4 if colour else 1):
        curves.append(floats(a["curve%d" % i], np.float64).reshape(3, -1))
    mins = floats(a["mins"], np.float64)
    ranges = floats(a["ranges"], np.float64)
    l, t, r, b = rect(a, h, w)

    def stage(v, c):
        x, y, kind = c
        if len(x) == 2:
            val = y[0] + (v - x[0]) / (x[1] - x[0]) * (y[1] - y[0])
        else:
            cubic = CubicSpline(x, y, bc_type="natural")(v)
            val = np.zeros_like(v)
            for k in range(len(x) - 1):
                seg = (v > x[k]) & (v < x[k + 1])
                lin = y[k] + (v - x[k]) / (x[k + 1] - x[k]) * (y[k + 1] - y[k])
                pick = {0: lin, 1: cubic, 2: np.full_like(v, y[k]), 3: np.full_like(v, y[k + 1])}[int(kind[k])]
                val = np.where(seg, pick, val)
        for kx, ky in zip(x, y):
            val = np.where(v == kx, ky, val)
        res = np.clip(val, 0.0, 1.0)
        res = np.where(v > x[-1], v, res)
        res = np.where(v < x[0], 0.0, res)
        res = np.where(v <= 0, 0.0, res)
        return np.where(v >= 1, v, res)

    if r <= l or b <= t:
        return out
    for q in range(p if colour else 1):
        m = f32(mins[q])
        inv = f32(1) / f32(ranges[q])
        u = ((src[q, t:b, l:r] - m) * inv).astype(np.float64)
        if colour:
            u = stage(u, curves[q + 1])
        u = stage(u, curves[0])
        out[q, t:b, l:r] = (u / float(inv) + float(m)).astype(f32)
    return out


# --- level statistics ---


def luma(src):
    r, g, b = (src[q].astype(np.float64) for q in range(3))
    return (0.299 * r + 0.587 * g + 0.114 * b).astype(f32)


def upper_median(v):
    v = np.sort(np.asarray(v, dtype=np.float64).ravel())
    return v[len(v) // 2] if len(v) else 0.0


def block_sums(plane, k):
    rows, cols = plane.shape[0] // k, plane.shape[1] // k
    v = plane[: rows * k, : cols * k].astype(np.float64)
    return v.reshape(rows, k, cols, k).sum(axis=(1, 3))


def median(a):
    src, h, w, p = image(a)
    l, t, r, b = rect(a, h, w)
    n = (b - t) * (r - l) if r > l and b > t else 0
    k = int(np.sqrt(n // 50000) + 0.5) if int(a["sampling"]) and n > 50000 else 1
    if p == 3 and int(a["luma"]):
        samples = luma(src)
    else:
        samples = src[int(a["plane"]) if p == 3 else 0]
    sums = block_sums(samples[t:b, l:r], k) if n else np.zeros(0)
    return np.array([f32(upper_median(sums)) / f32(k * k)], dtype=f32)


def bayer(a):
    src, h, w, p = image(a)
    k = 1
    if int(a["sampling"]) and h * w > 50000:
        k = max(1, int(int(np.sqrt(h * w // 50000) + 0.5) * 0.5))
    out = []
    for sr, sc in ((0, 0), (0, 1), (1, 0), (1, 1)):
        site = src[0, sr::2, sc::2]
        rows, cols = h // (2 * k), w // (2 * k)
        sums = block_sums(site[: rows * k, : cols * k], k) if rows and cols else np.zeros(0)
        out.append(f32(upper_median(sums) / (k * k)))
    return np.array(out, dtype=f32)


def honeycomb(a):
    src, h, w, p = image(a)
    x0, y0, W, H = 0, 0, w, h
    if int(a["s2pro"]):
        x0, y0, W, H = 48, 30, w - 96, h - 60
    out = np.zeros(8)
    if W <= 0 or H <= 0:
        return out
    Q = H * W * 0.0625
    k = int(np.sqrt(Q / 50000) + 0.5) if int(a["sampling"]) and int(Q) > 50000 else 1
    rows, cols = H // (4 * k), W // (4 * k)
    sites = [(0, 1), (1, 0), (2, 1), (3, 0), (0, 3), (1, 2), (2, 3), (3, 2)]
    for i, (dy, dx) in enumerate(sites):
        # The sites of the image's own cell: the first line and column of
        # the site inside the area.
        site = src[0, y0 + (dy - y0) % 4 :: 4, x0 + (dx - x0) % 4 :: 4]
        sums = block_sums(site[: rows * k, : cols * k], k) if rows and cols else np.zeros(0)
        out[i] = upper_median(sums) / (k * k)
    return out


def histogram(values, lo, hi, count):
    """The image's histogram rule: lo <= v <= hi counted into
    min(count - 1, trunc((v - lo) x count / (hi - lo)))."""
    v = values.astype(np.float64).ravel()
    bins = np.zeros(count, dtype=np.int64)
    if not hi > lo:
        return bins
    d = count / (hi - lo)
    v = v[(v >= lo) & (v <= hi)]
    np.add.at(bins, np.minimum(((v - lo) * d).astype(np.int64), count - 1), 1)
    return bins


def display_brightness(src, mins, ranges):
    return (
        76.245 * (src[0].astype(np.float64) - mins[0]) / ranges[0]
        + 149.685 * (src[1].astype(np.float64) - mins[1]) / ranges[1]
        + 29.07 * (src[2].astype(np.float64) - mins[2]) / ranges[2]
    )


def mode_of(src, h, w, p, mins, ranges, bright, plane, l, t, r, b, bins, want_low):
    if bright:
        lu = luma(src)[t:b, l:r]
        lo, hi = float(lu.min()), float(lu.max())
        vals = display_brightness(src, mins, ranges)[t:b, l:r]
        hist = histogram(vals, (lo - mins[0]) / ranges[0] * 255.0, (hi - mins[0]) / ranges[0] * 255.0, bins)
    else:
        lo, hi = float(src[plane].min()), float(src[plane].max())
        hist = histogram(src[plane, t:b, l:r], lo, hi, bins)
    thin = max(10, (r - l) * (b - t) // 100000)
    inner = hist[1 : bins - 1]
    v = 1 + int(np.argmax(inner)) if inner.max() > 0 else 0
    wd = (hi - lo) / bins
    mode = f32(v * wd + lo)
    low = None
    if want_low:
        vals = luma(src)[t:b, l:r] if bright else src[plane, t:b, l:r]
        vv = vals.astype(np.float64)
        sel = vv[(vv >= 0.0) & (vv <= float(mode))]
        dev = np.sqrt(np.sum((sel - float(mode)) ** 2) / len(sel)) if len(sel) else 0.0
        low = f32(float(mode) - 6.0 * dev)
    s, run = bins, 0
    for k in range(v, bins):
        run = 0 if hist[k] >= thin else run + 1
        if run > 10:
            s = k
            break
    high = f32((s - v) * wd + float(mode))
    return mode, low, high, hist


def mode(a):
    src, h, w, p = image(a)
    l, t, r, b = rect(a, h, w)
    mins = floats(a["mins"], np.float64)
    ranges = floats(a["ranges"], np.float64)
    m, low, high, _ = mode_of(
        src, h, w, p, mins, ranges, int(a["bright"]) and p == 3, int(a["plane"]), l, t, r, b, int(a["bins"]), True
    )
    return np.array([m, low, high], dtype=f32)


def ranges_(a):
    """Count, deviation about the mean, and deviation from the upper level
    of the values in [lo, hi] (raw luma with luma set)."""
    src, h, w, p = image(a)
    l, t, r, b = rect(a, h, w)
    lo, hi = float(f32(float(a["lo"]))), float(f32(float(a["hi"])))
    plane = int(a["plane"]) if p == 3 else 0
    vals = src[plane, t:b, l:r].astype(np.float64).ravel()
    sel = vals[(vals >= lo) & (vals <= hi)]
    std = np.sqrt(np.mean((sel - sel.mean()) ** 2)) if len(sel) else 0.0
    lv = luma(src)[t:b, l:r].astype(np.float64).ravel() if (p == 3 and int(a["luma"])) else vals
    ls = lv[(lv >= lo) & (lv <= hi)]
    dstd = np.sqrt(np.sum((ls - hi) ** 2) / len(ls)) if len(ls) else 0.0
    return np.array([len(sel), std, dstd], dtype=np.float64)


# --- automatic levels: expected (low, high) of every plane ---


def set_level(levels, plane, lo, hi, colour):
    """The processing image's level setter (plane -1 on a colour image moves
    planes 1 and 2 in proportion to plane 0)."""

    def one(q, mn, mx):
        if not mx > mn:
            mx = mn + 1
        levels[q] = [mn, mx]

    if plane >= 0 or not colour:
        one(max(plane, 0), lo, hi)
        return
    m0, M0 = levels[0]
    r0 = M0 - m0
    old = [list(x) for x in levels]
    one(0, lo, hi)
    for k in (1, 2):
        mk, Mk = old[k]
        rk = Mk - mk
        one(k, rk * (lo - m0) / r0 + mk, rk * (hi - M0) / r0 + Mk)


def bright_raw(src, mins, ranges):
    """The display brightness (each colour rounded to float, then the sum
    rounded) taken back to plane 0's scale, as float."""
    c = [((src[q].astype(np.float64) - mins[q]) / ranges[q] * 255.0).astype(f32) for q in range(3)]
    r, g, bl = (x.astype(np.float64) for x in c)
    b = (0.587 * g + 0.299 * r + 0.114 * bl).astype(f32)
    return b, (b.astype(np.float64) / 255.0 * ranges[0] + mins[0]).astype(f32)


def autolevel(a):
    src, h, w, p = image(a)
    l, t, r, b = rect(a, h, w)
    mins = floats(a["mins"], np.float64)
    ranges = floats(a["ranges"], np.float64)
    levels = [[mins[q], mins[q] + ranges[q]] for q in range(p)]
    colour = p == 3
    planes = int(a["planemode"]) or not colour
    method = a["method"]
    lo_p, hi_p = float(a["lo"]), float(a["hi"])
    N = (b - t) * (r - l) if r > l and b > t else 0
    evals = range(p) if planes else [0]

    def values(q):
        if planes:
            return src[q, t:b, l:r].astype(np.float64).ravel()
        return bright_raw(src, mins, ranges)[1][t:b, l:r].astype(np.float64).ravel()

    for q in evals:
        target = q if planes else -1
        if method == "normal":
            if planes:
                lo, hi = float(src[q].min()), float(src[q].max())
                hist = histogram(src[q, t:b, l:r], lo, hi, 5000)
            else:
                b256 = bright_raw(src, mins, ranges)[0][t:b, l:r]
                bmn, bmx = float(b256.min()), float(b256.max())
                lo = bmn / 255.0 * ranges[0] + mins[0]
                hi = bmx / 255.0 * ranges[0] + mins[0]
                vals = display_brightness(src, mins, ranges)[t:b, l:r]
                hist = histogram(vals, (lo - mins[0]) / ranges[0] * 255.0, (hi - mins[0]) / ranges[0] * 255.0, 5000)
            R = hi - lo
            T = N + 5000
            c = np.cumsum(hist + 1)
            cr = np.cumsum((hist + 1)[::-1])[::-1]
            if 0 < lo_p < 1:
                wl = np.trunc(T * lo_p)
                hit = np.nonzero(c > wl)[0]
                low = (hit[0] if len(hit) else 5000) * R / 5000
            else:
                low = R * lo_p
            if 0 < hi_p < 1:
                wh = np.trunc((1 - hi_p) * T)
                hit = np.nonzero(cr > wh)[0]
                high = ((hit[-1] if len(hit) else -1) + 1) * R / 5000
            else:
                high = R * hi_p
            set_level(levels, target, lo + low, lo + high, colour)
        elif method == "mean":
            v = values(q)
            m = v.sum() / N
            s = np.sqrt(np.sum((v - m) ** 2) / N)
            set_level(levels, target, m - lo_p * s, m + hi_p * s, colour)
        elif method == "median":
            if planes:
                med = median({**a, "sampling": "1", "luma": "0", "plane": str(q)})[0]
            else:
                med = median({**a, "sampling": "1", "luma": "1", "plane": "0"})[0]
            v = values(q)
            d = np.sqrt(np.sum((v - float(med)) ** 2) / N)
            set_level(levels, target, float(med) - lo_p * d, float(med) + hi_p * d, colour)
    return np.array(levels, dtype=np.float64).ravel()


def histogram_levels(a):
    """The histogram method in plane mode (grey or colour) or brightness
    mode, for the four kinds of adjustment."""
    src, h, w, p = image(a)
    l, t, r, b = rect(a, h, w)
    mins = floats(a["mins"], np.float64)
    ranges = floats(a["ranges"], np.float64)
    levels = [[mins[q], mins[q] + ranges[q]] for q in range(p)]
    colour = p == 3
    planes = int(a["planemode"]) or not colour
    A, B, what = float(a["lo"]), float(a["hi"]), int(a["what"])
    if what == 3:
        return np.array(levels, dtype=np.float64).ravel()
    c = f32(A / (B + A) * 255.0)

    def high_edge(m, hh):
        return f32((f32(m) - f32(hh)) / c * f32(255.0) + f32(hh))

    def md(q, bright=False, low=False):
        return mode_of(src, h, w, p, mins, ranges, bright, q, l, t, r, b, 5000, low)

    if not planes:
        mB, lowB, _, _ = md(0, True, True)
        h0 = f32(float(mB) - (float(mB) - float(lowB)) * A)
        m = [md(q)[0] for q in range(3)]
        for i in range(3):
            d = f32(m[0] - m[i])
            if what == 0:
                hh = f32(h0 - d)
                ll = f32(high_edge(m[i], hh) - d)
            elif what == 2:
                hh = f32(levels[0][0] - float(d))
                ll = f32(levels[0][1] - float(d))
            else:
                hh = h0
                ll = high_edge(m[i], h0)
            set_level(levels, i, float(hh), float(ll), colour)
        return np.array(levels, dtype=np.float64).ravel()
    below0 = above0 = 0
    m0 = low0 = f32(0)
    for i in range(p):
        mi, lowi, _, _ = md(i, False, True)
        alpha = beta = 1.0
        if what in (0, 2):
            v = src[i, t:b, l:r].astype(np.float64)
            below = int(np.count_nonzero((v >= 0) & (v <= float(mi))))
            above = int(np.count_nonzero((v >= float(mi)) & (v <= float(f32(src[i].max())))))
            if i == 0:
                below0, above0 = below, above
            elif below0 and above0 and below:
                alpha = below / below0
                beta = (above / above0) / alpha
        if i == 0:
            m0, low0 = mi, lowi
        ab = alpha * beta
        if what == 2:
            hh = f32(levels[i][0] - (float(m0) - float(mi)) - (float(m0) - levels[0][0]) * ab)
            ll = f32(levels[i][1] - (float(m0) - float(mi)) + (levels[0][1] - float(m0)) * ab)
        else:
            s = (float(m0) - float(low0)) * ab if what == 0 else float(f32(mi - lowi))
            hh = f32(float(mi) - s * A)
            ll = high_edge(mi, hh)
        set_level(levels, i, float(hh), float(ll), colour)
    return np.array(levels, dtype=np.float64).ravel()


COMMANDS = {
    "arith": arith,
    "tone": tone,
    "make_table": make_table,
    "preset": preset,
    "spline": spline,
    "spline_op": spline_op,
    "median": median,
    "bayer": bayer,
    "honeycomb": honeycomb,
    "mode": mode,
    "ranges": ranges_,
    "autolevel": autolevel,
    "histogram_levels": histogram_levels,
}


def main():
    with open(sys.argv[1]) as cases:
        for line in cases:
            parts = line.split()
            if not parts:
                continue
            command, out = parts[0], parts[1]
            args = dict(p.split("=", 1) for p in parts[2:])
            COMMANDS[command](args).tofile(out)


if __name__ == "__main__":
    main()
