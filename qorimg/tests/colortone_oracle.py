#!/usr/bin/python3
"""numpy models of the colour and tone adjustments.

Usage: colortone_oracle.py CASES

CASES holds one case per line: a command, the output file and key=value
arguments. Arrays are raw little-endian files named by their key's value
(float32 planes stored plane after plane, line after line; float64 lists of
levels and parameters); scalars are decimal numbers. Each command writes its
expected planes as float32 to the output file.
"""

import sys

import numpy as np

f32 = np.float32


def floats(path, dtype=np.float32):
    return np.fromfile(path, dtype=dtype)


def doubles(a, key):
    return np.fromfile(a[key], dtype=np.float64)


def rect(a, h, w):
    l, t, r, b = (int(a[k]) for k in ("left", "top", "right", "bottom"))
    return min(max(l, 0), w), min(max(t, 0), h), min(max(r, 0), w), min(max(b, 0), h)


def setup(a):
    h, w, p = int(a["h"]), int(a["w"]), int(a["planes"])
    src = floats(a["in"]).reshape(-1, h, w)
    out = floats(a["init"]).reshape(-1, h, w).copy()
    l, t, r, b = rect(a, h, w)
    return src, out, (l, t, r, b), p


def apply(out, box, planes, fn):
    l, t, r, b = box
    if r > l and b > t:
        for p in range(planes):
            out[p, t:b, l:r] = fn(p, t, b, l, r)
    return out


# --- brightness and contrast: float32 throughout, as the rows compute it ---


def bright(a):
    src, out, box, planes = setup(a)
    mins, ranges = doubles(a, "mins"), doubles(a, "ranges")
    br, co = doubles(a, "b"), doubles(a, "c")
    avg = f32(float(a["average"]))

    def fn(p, t, b, l, r):
        v = src[p, t:b, l:r]
        if br[p] == 0 and co[p] == 0:
            return v
        m, rg = f32(mins[p]), f32(ranges[p])
        to = f32(255.0 / np.float64(rg))
        back = f32(np.float64(rg) / 255.0)
        c256 = f32(co[p]) * f32(0.00390625)
        d = (v - m) * to
        return ((d - avg) * c256 + f32(br[p]) + d) * back + m

    return apply(out, box, planes, fn)


def cutoff(a):
    src, out, box, planes = setup(a)
    lo, hi = doubles(a, "lo").astype(f32), doubles(a, "hi").astype(f32)
    mn, mx = f32(float(a["min"])), f32(float(a["max"]))

    def fn(p, t, b, l, r):
        v = src[p, t:b, l:r]
        return np.where(v <= lo[p], mn, np.where(v >= hi[p], mx, v))

    return apply(out, box, planes, fn)


def invert(a):
    src, out, box, planes = setup(a)
    im, ir = doubles(a, "inmins").astype(f32), doubles(a, "inranges").astype(f32)
    om, orr = doubles(a, "outmins").astype(f32), doubles(a, "outranges").astype(f32)

    def fn(p, t, b, l, r):
        v = src[p, t:b, l:r]
        scale = f32(1) / ir[p]
        return (f32(255) - (v - im[p]) * scale * f32(255)) * f32(0.003921569) * orr[p] + om[p]

    return apply(out, box, planes, fn)


def curve(a):
    src, out, box, planes = setup(a)
    lo, hi = doubles(a, "lo"), doubles(a, "hi")
    power = float(a["power"])

    def fn(p, t, b, l, r):
        v = src[p, t:b, l:r].astype(np.float64)
        w = hi[p] - lo[p]
        inside = (v > lo[p]) & (v < hi[p])
        u = np.where(inside, (v - lo[p]) / w if w else 0.0, 0.0)
        bent = (1 - (1 - u) ** power) ** (1 / power) * w + lo[p]
        return np.where(inside, bent, v).astype(f32)

    return apply(out, box, planes, fn)


def stretch(a):
    src, out, box, planes = setup(a)
    bg, k, off, B = doubles(a, "bg"), doubles(a, "k"), doubles(a, "off"), doubles(a, "B")

    def fn(p, t, b, l, r):
        v = src[p, t:b, l:r].astype(np.float64)
        return ((v - bg[p]) * k[p] + np.float64(f32(off[p])) + B[p]).astype(f32)

    return apply(out, box, planes, fn)


def balance(a):
    src, out, box, planes = setup(a)
    f = doubles(a, "factors")
    unit = f32(np.float64(f32(float(a["range0"]))) / 100.0)
    colour = planes == 3

    def fn(p, t, b, l, r):
        return src[p, t:b, l:r] + f32(f[p if colour else 0]) * unit

    return apply(out, box, planes, fn)


def matrix_source(a):
    src, out, box, planes = setup(a)
    A = doubles(a, "matrix").reshape(3, 3)
    s = float(a["s"])
    m, rg, M, R = doubles(a, "m"), doubles(a, "r"), doubles(a, "M"), doubles(a, "R")
    l, t, r, b = box
    if r > l and b > t:
        v = src[:, t:b, l:r].astype(np.float64)
        n = (v - m[:, None, None]) * (255.0 / rg)[:, None, None]
        c = np.einsum("ij,jyx->iyx", A, n) * (R / 255.0)[:, None, None] + M[:, None, None]
        res = c if s == 1 else (v if s == 0 else c * s + v * (1 - s))
        out[:, t:b, l:r] = res.astype(f32)
    return out


def matrix_inplace(a):
    src, out, box, planes = setup(a)
    A = doubles(a, "matrix").reshape(3, 3)
    s, e, rz = float(a["s"]), float(a["e"]), int(a["round_zero"])
    v = src.astype(np.float64)
    c = np.einsum("ij,jyx->iyx", A, v - e) + e
    lowest = 1.1754943508222875e-38 if rz else -3.4028234663852886e38
    c = np.minimum(np.maximum(c, lowest), 3.4028234663852886e38)
    res = c if s == 1 else v * (1 - s) + c * s
    return res.astype(f32)


# --- the program's Lab: CIE RGB weighted by its mean, equal-energy white ---

M_XYZ = np.array([[2.7689, 1.7517, 1.1302], [1.0, 4.5907, 0.0601], [0.0, 0.0565, 5.5943]])
WHITE, EPS, KAPPA = 5.6508, 0.008856, 903.29


def lab_f(t):
    return np.where(t > EPS, np.cbrt(t), 7.78 * t + 16.0 / 116.0)


def rgb_to_lab(rgb):
    m = rgb.sum(axis=0) / 3.0
    e = np.where(m >= 1e-7, np.abs(m) ** 1.2, 1.0)
    xyz = np.einsum("ij,jn->in", M_XYZ, rgb * e) / WHITE
    y = xyz[1]
    L = np.where(y > EPS, 116.0 * np.cbrt(y) - 16.0, KAPPA * y)
    return L, 500.0 * (lab_f(xyz[0]) - lab_f(y)), 200.0 * (lab_f(y) - lab_f(xyz[2]))


def lab_to_rgb(L, a, b):
    y = np.where(L > KAPPA * EPS, ((L + 16.0) / 116.0) ** 3, L / KAPPA)
    fy = np.where(y > EPS, np.cbrt(y), 7.78 * y + 16.0 / 116.0)
    fx, fz = a / 500.0 + fy, fy - b / 200.0
    t0 = np.cbrt(EPS)
    x = np.where(fx > t0, fx**3, (fx - 16.0 / 116.0) / 7.78)
    z = np.where(fz > t0, fz**3, (fz - 16.0 / 116.0) / 7.78)
    rgb = np.linalg.solve(M_XYZ, np.stack([x, y, z]) * WHITE)
    rgb = np.maximum(rgb, 0.0)
    m = rgb.sum(axis=0) / 3.0
    g = np.where(m >= 1e-7, np.abs(m) ** (1.0 / 2.2 - 1.0), 1.0)
    return rgb * g


def degmal(x):
    r = np.mod(x, 360.0)
    return np.where(r >= 360.0, 0.0, r)


def hue(a):
    src, out, box, planes = setup(a)
    l, t, r, b = box
    if r <= l or b <= t or planes != 3:
        return out
    hue_, rng, adj = float(a["hue"]), float(a["range"]), float(a["adjust"])
    lo, span = doubles(a, "mins"), doubles(a, "ranges")
    v = src[:, t:b, l:r].astype(np.float64).reshape(3, -1)
    L, A, B = rgb_to_lab(v)
    if adj != 0 and rng != 0:
        h = degmal(hue_)
        S = rng / 2.0
        c = np.sign(adj) * min(abs(adj), abs(0.4 * rng))
        th = degmal(np.degrees(np.arctan2(B, A)) * 0 + np.arctan2(B, A) * 180.0 / 3.141592653589793)
        U, V, W = degmal(h), degmal(h - S), degmal(h + S)
        if V < W:
            band = (th >= V) & (th <= W)
            Wb, thb, Ub = W, th, U
        else:
            band = (th >= V) | (th <= W)
            Wb, thb, Ub = W + 360.0, np.where(th < V, th + 360.0, th), (U + 360.0 if U < V else U)
        moved = np.where(thb > Ub, Wb - (Wb - thb) * (S - c) / S, V + (thb - V) * (S + c) / S)
        moved = degmal(moved)
        C = np.sqrt(A * A + B * B)
        A = np.where(band, C * np.cos(moved * 3.141592653589793 / 180.0), A)
        B = np.where(band, C * np.sin(moved * 3.141592653589793 / 180.0), B)
    rgb = lab_to_rgb(L, A, B)
    top = (lo + span)[:, None]
    rgb = np.where(rgb > top, top, np.where(rgb < lo[:, None], lo[:, None], rgb))
    out[:, t:b, l:r] = rgb.reshape(3, b - t, r - l).astype(f32)
    return out


def lab(a):
    src, out, box, planes = setup(a)
    l, t, r, b = box
    if r <= l or b <= t:
        return out
    ap, am, bp, bm = (float(a[k]) for k in ("ap", "am", "bp", "bm"))
    mins, ranges = doubles(a, "mins"), doubles(a, "ranges")
    v = src[:, t:b, l:r].astype(np.float64).reshape(3, -1)
    A = np.where(v[1] >= 0, v[1] * ap, v[1] * am)
    B = np.where(v[2] >= 0, v[2] * bp, v[2] * bm)
    rgb = lab_to_rgb(v[0], A, B)
    res = (rgb * 255.0).astype(f32).astype(np.float64) / 255.0 * ranges[:, None] + mins[:, None]
    out[:, t:b, l:r] = res.reshape(3, b - t, r - l).astype(f32)
    return out


# --- false colour ---

CINNABAR_ROWS = [(0, 0, 0), (10, 0, 0), (21, 0, 0), (31, 0, 0), (44, 0, 0), (59, 0, 0), (73, 0, 0), (89, 0, 0),
                 (104, 1, 0), (120, 2, 0), (135, 5, 0), (149, 8, 0), (163, 13, 0), (176, 19, 0), (185, 27, 5),
                 (194, 36, 13), (202, 46, 23), (209, 58, 35), (216, 72, 47), (220, 87, 62), (225, 103, 76),
                 (229, 118, 93), (233, 133, 109), (236, 150, 126), (239, 162, 143), (242, 176, 159),
                 (244, 190, 175), (246, 203, 190), (248, 215, 205), (250, 225, 217), (251, 234, 230),
                 (252, 244, 239), (253, 249, 248)]
CYAN_ROWS = [(0, 0, 0), (0, 4, 6), (0, 8, 14), (0, 16, 22), (0, 23, 33), (0, 32, 41), (0, 39, 54), (0, 50, 65),
             (0, 59, 78), (0, 69, 89), (0, 80, 102), (0, 89, 113), (0, 100, 124), (0, 111, 138), (3, 122, 148),
             (10, 134, 159), (21, 143, 168), (33, 154, 177), (46, 163, 185), (59, 173, 193), (74, 182, 199),
             (91, 190, 206), (107, 199, 213), (124, 206, 219), (140, 213, 224), (158, 219, 228), (172, 225, 233),
             (188, 232, 237), (201, 236, 241), (216, 241, 244), (229, 245, 248), (238, 250, 250), (246, 252, 252)]


def table(rows):
    pos = [8 * k for k in range(32)] + [255]
    t = np.empty((256, 3))
    for c in range(3):
        t[:, c] = np.floor(np.interp(np.arange(256), pos, [row[c] for row in rows]) + 0.5)
    return t


def black_body():
    i = np.arange(256)
    return np.stack([np.minimum(255, 3 * i), np.clip(3 * (i - 85), 0, 255), np.clip(3 * (i - 170), 0, 255)], 1)


STOPS = {0: (63.75, [(0, 0, 255), (0, 255, 255), (0, 255, 0), (255, 255, 0), (255, 0, 0)]),
         1: (42.5, [(0, 0, 0), (0, 0, 255), (0, 255, 255), (0, 255, 0), (255, 255, 0), (255, 0, 0), (255, 255, 255)]),
         2: (63.75, [(0, 0, 0), (0, 0, 128), (0, 0, 255), (128, 128, 255), (255, 255, 255)])}
TABLES = {3: table(CYAN_ROWS), 4: table(CINNABAR_ROWS), 5: black_body()}


def palette(x, pal, repeat):
    x = np.clip(np.nan_to_num(x.astype(f32), nan=0.0, posinf=255.0, neginf=0.0), f32(0), f32(255))
    if repeat > 0:
        x = np.mod((f32(repeat) * x).astype(np.float64), 256.0).astype(f32)
        x = np.clip(x, f32(0), f32(255))
    xd = x.astype(np.float64)
    if pal in STOPS:
        w, stops = STOPS[pal]
        st = np.array(stops, dtype=np.float64)
        seg = np.minimum((xd / w).astype(int), len(stops) - 1)
        nxt = np.minimum(seg + 1, len(stops) - 1)
        tt = (xd - seg * w) / w
        rgb = st[seg] * (1 - tt)[..., None] + st[nxt] * tt[..., None]
        rgb = np.where((seg == len(stops) - 1)[..., None], st[seg], rgb)
    elif pal in TABLES:
        tb = TABLES[pal]
        i = np.minimum(xd.astype(int), 255)
        nxt = np.minimum(i + 1, 255)
        tt = xd - i
        rgb = tb[i] * (1 - tt)[..., None] + tb[nxt] * tt[..., None]
        rgb = np.where((i == 255)[..., None], tb[i], rgb)
    else:
        rgb = np.stack([xd, xd, xd], -1)
    return rgb.astype(f32)


def false_colour(a):
    src, out, box, planes = setup(a)
    l, t, r, b = box
    if r <= l or b <= t:
        return out
    smin, srange = float(a["smin"]), float(a["srange"])
    mn, mx = float(a["min"]), float(a["max"])
    m = f32((mn - smin) / srange * 255.0)
    with np.errstate(all="ignore"):
        k = f32(255.0 / ((mx - smin) / srange * 255.0 - np.float64(m)))
    dmin, drange = doubles(a, "mins").astype(f32), doubles(a, "ranges").astype(f32)
    v = src[:, t:b, l:r]
    with np.errstate(all="ignore"):
        if v.shape[0] == 3:
            n = [((v[c] - dmin[c]) * f32(255) / drange[c] - m) * k for c in range(3)]
            pos = f32(0.299) * n[0] + f32(0.587) * n[1] + f32(0.114) * n[2]
        else:
            pos = ((v[0] - dmin[0]) * f32(255) / drange[0] - m) * k
    rgb = palette(pos, int(a["palette"]), int(a["repeat"]))
    for c in range(3):
        out[c, t:b, l:r] = rgb[..., c] * drange[c] / f32(255) + dmin[c]
    return out


def pinpoint_T(x, D, B, SP, HP, LP):
    if D == 0:
        return x
    q = np.exp(D) - 1
    s, h = SP - LP, HP - SP
    x = np.asarray(x, dtype=np.float64)
    with np.errstate(all="ignore"):
        if B == -1:
            a1, a2 = q * s + 1, q * h + 1
            c1 = -np.log(a1) - q * LP / a1
            N = 1 / ((1 - HP) * q / a2 + np.log(a2) - c1)
            parts = [(q / a1) * N * x, -N * np.log(q * SP + 1 - q * x) - N * c1,
                     N * np.log(1 - q * SP + q * x) - N * c1, (np.log(a2) - c1 - q * HP / a2) * N + (N * q / a2) * x]
        elif B == 0:
            e1, e2 = np.exp(-q * s), np.exp(-q * h)
            c1 = e1 - e1 * q * LP
            N = 1 / (e2 * (1 - HP) * q + (2 - e2) - c1)
            parts = [e1 * q * N * x, np.exp(q * x - q * SP) * N - N * c1, (2 - c1) * N - np.exp(q * SP - q * x) * N,
                     ((2 - e2) - c1 - q * HP * e2) * N + e2 * q * N * x]
        elif B < 0:
            Bp = -B
            g, m1 = q * Bp, Bp - 1
            r = m1 / Bp
            a1, a2 = s * g + 1, h * g + 1
            P1, P3 = a1 ** (-1 / Bp), a2 ** (-1 / Bp)
            c1, c2 = (1 - a1**r) / m1 - q * LP * P1, (a2**r - 1) / m1
            N = 1 / ((1 - HP) * q * P3 + c2 - c1)
            parts = [P1 * q * N * x, (1 / m1 - c1) * N - (N / m1) * (g * SP + 1 - g * x) ** r,
                     (N / m1) * (1 - g * SP + g * x) ** r + (-1 / m1 - c1) * N, (c2 - c1 - q * HP * P3) * N + P3 * q * N * x]
        else:
            g, r1, r2 = q * B, -1 / B, -(B + 1) / B
            a1, a2 = s * g + 1, h * g + 1
            P1 = a1**r2
            c1 = a1**r1 - q * LP * P1
            P3, P4 = a2**r1, a2**r2
            N = 1 / ((1 - HP) * q * P4 + (2 - P3) - c1)
            parts = [P1 * q * N * x, (g * SP + 1 - g * x) ** r1 * N - N * c1,
                     (2 - c1) * N - (g * x + 1 - g * SP) ** r1 * N, P4 * q * N * x + ((2 - P3) - c1 - q * HP * P4) * N]
    return np.select([x < LP, x < SP, x < HP], parts[:3], parts[3])


def pinpoint_curve(a):
    D, B = float(a["D"]), float(a["B"])
    SP, LP, HP = float(a["SP"]), float(a["LP"]), float(a["HP"])
    return pinpoint_T(np.arange(1001) / 1000.0, D, B, SP, HP, LP)


def pinpoint(a):
    src, out, box, planes = setup(a)
    D, B = float(a["D"]), float(a["B"])
    mins, ranges = doubles(a, "mins"), doubles(a, "ranges")
    m0, M0 = np.float64(f32(mins[0])), np.float64(f32(mins[0] + ranges[0]))
    SP, LP, HP = ((float(a[k]) - m0) / (M0 - m0) for k in ("sp", "lp", "hp"))

    def fn(p, t, b, l, r):
        m = np.float64(f32(mins[p]))
        k = 255.0 / np.float64(f32(ranges[p]))
        x = (src[p, t:b, l:r].astype(np.float64) - m) * k / 255.0
        return (pinpoint_T(x, D, B, SP, HP, LP) * 255.0 / k + m).astype(f32)

    return apply(out, box, planes if planes == 3 else 1, fn)


def posterize(a):
    src, out, box, planes = setup(a)
    mins, ranges = doubles(a, "mins"), doubles(a, "ranges")
    N = min(max(int(a["step"]), 1), 256)

    def fn(p, t, b, l, r):
        k = 255.0 / ranges[p]
        o = np.clip((src[p, t:b, l:r].astype(np.float64) - mins[p]) * k, 0, 255)
        return (np.floor(o * 0.00390625 * N) / N * 255.0 / k + mins[p]).astype(f32)

    return apply(out, box, planes, fn)


def normalize(a):
    src, out, box, planes = setup(a)
    means = doubles(a, "means") if "means" in a else None
    sigmas = doubles(a, "sigmas") if "sigmas" in a else None
    for p in range(planes):
        v = src[p].astype(np.float64)
        mean, sd = v.mean(), v.std()
        if means is not None:
            v = (v + (np.float64(f32(means[p])) - mean)).astype(f32).astype(np.float64)
            if sigmas is not None and sd != 0:
                c = np.float64(f32(means[p]))
                v = (v - c) * (np.float64(f32(sigmas[p])) / sd) + c
            out[p] = v.astype(f32)
        elif sd != 0:
            out[p] = ((v - mean) * (np.float64(f32(sigmas[p])) / sd) + mean).astype(f32)
    return out


def equalize(a):
    """Debug-mode rank equalisation: a stable argsort (raster order among ties)."""
    src, out, box, planes = setup(a)
    for p in range(planes):
        v = src[p].ravel()
        lo, hi = v.min(), v.max()
        diff = np.float64(hi - lo)
        if diff <= 0:
            continue
        order = np.argsort(v, kind="stable")
        res = np.empty(v.size, dtype=f32)
        res[order] = (np.float64(lo) + np.arange(v.size) * diff / v.size).astype(f32)
        out[p] = res.reshape(out[p].shape)
    return out


COMMANDS = {"bright": bright, "cutoff": cutoff, "invert": invert, "curve": curve, "stretch": stretch,
            "balance": balance, "matrix_source": matrix_source, "matrix_inplace": matrix_inplace, "hue": hue,
            "lab": lab, "false_colour": false_colour, "pinpoint": pinpoint, "pinpoint_curve": pinpoint_curve,
            "posterize": posterize, "normalize": normalize, "equalize": equalize}


def main():
    for line in open(sys.argv[1]):
        parts = line.split()
        if not parts:
            continue
        args = dict(p.split("=", 1) for p in parts[2:])
        with np.errstate(all="ignore"):
            res = COMMANDS[parts[0]](args)
        np.ascontiguousarray(res).tofile(parts[1])


if __name__ == "__main__":
    main()
