#!/usr/bin/python3
"""numpy and scipy models of the adjusting and assembling operations by name.

Usage: adjust_oracle.py CASES

CASES holds one case per line: a command, the output file and key=value
arguments. Arrays are raw little-endian files named by their key's value
(float32 planes stored plane after plane, line after line; float32 curve
points); scalars are decimal numbers. Each command writes its expected
result to the output file (float32 values, or int32 for sizes and canvases).
"""

import sys

import numpy as np
from scipy.interpolate import CubicSpline

f32 = np.float32


def floats(path):
    return np.fromfile(path, dtype=np.float32)


def image(a):
    h, w, p = int(a["h"]), int(a["w"]), int(a["planes"])
    return floats(a["in"]).reshape(p, h, w)


def spline(a):
    """The table of N entries: i0 = trunc(N x0) and i1 = trunc((N - 1) xm) in
    float32, scipy's natural spline at the float32 sample positions
    t step + x0, clamped to 0..1; the edges repeat the end samples."""
    n = int(a["N"])
    x, y = floats(a["x"]), floats(a["y"])
    i0 = int(f32(n) * x[0])
    i1 = int(f32(n - 1) * x[-1])
    count = i1 - i0
    table = np.zeros(n, dtype=f32)
    cs = CubicSpline(x.astype(np.float64), y.astype(np.float64), bc_type="natural")
    step = (x[-1] - x[0]) / f32(count)
    at = np.arange(count + 1, dtype=f32) * step + x[0]
    table[i0 : i1 + 1] = np.clip(cs(at.astype(np.float64)), 0.0, 1.0).astype(f32)
    table[:i0] = table[i0]
    table[i1 + 1 :] = table[i1]
    return table


def line(a):
    """Two points: i step + y0 with step = (y1 - y0) / (samples), float32."""
    n = int(a["N"])
    x, y = floats(a["x"]), floats(a["y"])
    i0 = int(f32(n) * x[0])
    i1 = int(f32(n - 1) * x[-1])
    table = np.zeros(n, dtype=f32)
    step = (y[1] - y[0]) / f32(i1 - i0 + 1)
    table[i0 : i1 + 1] = np.arange(i1 - i0 + 1, dtype=f32) * step + y[0]
    table[:i0] = table[i0]
    table[i1 + 1 :] = table[i1]
    return table


def tone_table(a):
    """The tone-curve table of N entries built by the rule of the program's
    table maker, every step in float32 scalars: s = trunc(N x0) and
    e = trunc((N - 1) xm); two points give y0 + j (y1 - y0) / K over the
    K = e - s + 1 entries of the span; more points a natural cubic spline
    (Thomas algorithm, knot slopes D, segment coefficients M / 2 and
    (M' - M) / 6h), sampled at x0 + j (xm - x0) / (e - s), the segment moved
    on by at most one a sample, y + D t + c2 t^2 + c3 t^3 clamped to 0..1;
    the entries outside the span repeat its ends. Written as the N entries
    and then, for each, the rounding the order of the cubic's terms may
    leave (0 for a line)."""
    n = int(a["N"])
    x, y = [f32(v) for v in floats(a["x"])], [f32(v) for v in floats(a["y"])]
    m = len(x)
    table = np.zeros(n, dtype=f32)
    slack = np.zeros(n, dtype=f32)
    s = int(f32(n) * x[0])
    e = int(f32(n - 1) * x[-1])
    k_count = e - s + 1
    j = np.arange(k_count, dtype=f32)
    if m == 2:
        step = (y[1] - y[0]) / f32(k_count)
        table[s:e + 1] = y[0] + j * step
    else:
        h = [x[k + 1] - x[k] for k in range(m - 1)]
        mu, lam, diag, d = [f32(0)] * m, [f32(0)] * m, [f32(2)] * m, [f32(0)] * m
        for k in range(1, m - 1):
            mu[k] = h[k - 1] / (h[k - 1] + h[k])
            lam[k] = f32(1) - mu[k]
            d[k] = f32(6) * ((y[k + 1] - y[k]) / h[k] - (y[k] - y[k - 1]) / h[k - 1]) / (h[k - 1] + h[k])
        for k in range(2, m - 1):
            lam[k - 1] = lam[k - 1] / diag[k - 1]
            d[k - 1] = d[k - 1] / diag[k - 1]
            diag[k] = diag[k] - mu[k] * lam[k - 1]
            d[k] = d[k] - mu[k] * d[k - 1]
        M = [f32(0)] * m
        M[m - 2] = d[m - 2] / diag[m - 2]
        for k in range(m - 3, 0, -1):
            M[k] = d[k] - lam[k] * M[k + 1]
        D = [f32(0)] * m
        D[0] = (y[1] - y[0]) / h[0] - h[0] * M[1] / f32(6)
        for k in range(m - 1):
            D[k + 1] = D[k] + h[k] * (M[k] + M[k + 1]) / f32(2)
        c2 = [M[k] / f32(2) for k in range(m - 1)] + [f32(0)]
        c3 = [(M[k + 1] - M[k]) / (f32(6) * h[k]) for k in range(m - 1)] + [f32(0)]
        step = (x[-1] - x[0]) / f32(e - s) if e > s else f32(0)
        X = x[0] + j * step
        # The segment moves on by at most one a sample.
        seg, k = np.zeros(k_count, dtype=np.int64), 0
        for i, v in enumerate(X.tolist()):
            if k + 1 < m and v >= x[k + 1]:
                k += 1
            seg[i] = k
        arr = lambda v: np.asarray(v, dtype=f32)[seg]
        t = X - arr(x)
        terms = (arr(y), arr(D) * t, arr(c2) * t * t, arr(c3) * t * t * t)
        table[s:e + 1] = np.clip(((terms[0] + terms[1]) + terms[2]) + terms[3], f32(0), f32(1))
        slack[s:e + 1] = (1e-6 * sum(np.abs(v.astype(np.float64)) for v in terms)).astype(f32)
    table[:s] = table[s]
    table[e + 1:] = table[e]
    slack[:s] = slack[s]
    slack[e + 1:] = slack[e]
    return np.concatenate([table, slack])


# --- geometry: row 0 of a plane is the top line on screen ---


def rot90(a):
    img = image(a)
    k = -1 if int(a["clockwise"]) else 1
    return np.ascontiguousarray(np.rot90(img, k=k, axes=(1, 2)))


def flip(a):
    img = image(a)
    axis = 1 if int(a["method"]) == 0 else 2  # UPDOWN turns the lines over
    return np.ascontiguousarray(np.flip(img, axis=axis))


def roll(a):
    """Horizontal: towards larger x. Vertical: a shift in FITS coordinates
    (y up) moves the content towards line 0; in screen coordinates away."""
    img = image(a)
    shift = int(a["shift"])
    if int(a["horizontal"]):
        return np.roll(img, shift, axis=2)
    if int(a["fits"]):
        return np.roll(img, -shift, axis=1)
    return np.roll(img, shift, axis=1)


def crop(a):
    img = image(a)
    l, t, r, b = (int(a[k]) for k in ("left", "top", "right", "bottom"))
    return np.ascontiguousarray(img[:, t:b, l:r])


def resolution(a):
    """The pixel size of a resolution change: percent of the source's size
    in double, truncated toward zero; pixels truncated."""
    w, h = int(a["w"]), int(a["h"])
    fw, fh = float(a["width"]), float(a["height"])
    if int(a["percent"]):
        return np.array([int(w * fw / 100.0), int(h * fh / 100.0)], dtype=np.int32)
    return np.array([int(fw), int(fh)], dtype=np.int32)


def away(v):
    return int(np.ceil(v)) if v >= 0 else int(np.floor(v))


def canvas(a):
    """The mosaic canvas: the second image's corners turned by -rotate about
    its centre, the edges rounded away from zero, the union with the first
    image, and the first image's offset on it."""
    w1, h1, w2, h2 = (int(a[k]) for k in ("w1", "h1", "w2", "h2"))
    cx, cy, sx, sy, rot = (float(a[k]) for k in ("cx", "cy", "sx", "sy", "rotate"))
    if rot == 0:
        edges = (sx, sy, w2 + sx, h2 + sy)
    else:
        th = -rot * np.pi / 180.0
        corners = np.array([[x - cx, cy - y] for x in (0, w2) for y in (0, h2)], dtype=np.float64)
        rotm = np.array([[np.cos(th), -np.sin(th)], [np.sin(th), np.cos(th)]])
        t = corners @ rotm.T
        edges = (t[:, 0].min() + cx + sx, cy - t[:, 1].max() + sy, t[:, 0].max() + cx + sx, cy - t[:, 1].min() + sy)
    l2, t2, r2, b2 = (away(e) for e in edges)
    ul, ut, ur, ub = min(0, l2), min(0, t2), max(w1, r2), max(h1, b2)
    return np.array([l2, t2, r2, b2, ul, ut, ur, ub, -min(ul, 0), -min(ut, 0)], dtype=np.int32)


def plane(a):
    img = image(a)
    return np.ascontiguousarray(img[int(a["index"])])


COMMANDS = {
    "spline": spline,
    "line": line,
    "tone_table": tone_table,
    "rot90": rot90,
    "flip": flip,
    "roll": roll,
    "crop": crop,
    "resolution": resolution,
    "canvas": canvas,
    "plane": plane,
}


def main():
    with open(sys.argv[1]) as cases:
        for text in cases:
            parts = text.split()
            if not parts:
                continue
            command, out = parts[0], parts[1]
            args = dict(p.split("=", 1) for p in parts[2:])
            np.asarray(COMMANDS[command](args)).tofile(out)


if __name__ == "__main__":
    main()
