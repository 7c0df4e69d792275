#!/usr/bin/python3
"""Expected results of qorimg's noise-reduction and measurement kernels.

Usage: measure_oracle.py <folder>

<folder>/cases.txt holds one case per line: <id> <kernel> <name>=<value> ...
Plane arguments name a file in <folder> of little-endian float32 rows:
<name>=<file>:<width>:<height>; other values are integers, decimal numbers
or hexadecimal floating point (C's "%a" without "0x", exact). For every case the
script writes <folder>/<id>.out: the expected output as float32 (planes) or
float64 (scalars) values.

Kernels ("model" ones follow the kernels' float32 order step by step, the
others are independent float64 references):
- hotcool: scipy.ndimage.median_filter with a cross footprint and
  mode='nearest', then the replacement rule; rect x0, y0, w, h.
- brightness: float32 model of the blur and Laplacian, float64 levels;
  blur64: the blur alone by scipy.ndimage.correlate1d(mode='mirror').
- nlm: brute-force float64 non-local means (normalised when fRange given).
- focus: float32 model of both blurs, sums in the kernel's order;
  focus64: correlate1d(mode='mirror') in float64 and a plain mean.
- centroid / centroid_gray: float64, per-row sequential sums; out x, y.
- peak: value, column, row.
- spectrum: the real parts, then the imaginary parts, of a spectrum file
  (rows of interleaved pairs) through numpy's complex64 view.
"""
import os
import sys

import numpy as np
from scipy import ndimage

f32 = np.float32
f64 = np.float64


def mirror(u, n):
    u = np.asarray(u, dtype=np.int64)
    if n == 1:
        return np.zeros_like(u)
    L = n - 1
    c = np.mod(u, 2 * L)
    return L - np.abs(c - L)


def load(folder, spec):
    file, w, h = spec.split(":")
    return np.fromfile(os.path.join(folder, file), dtype="<f4").reshape(int(h), int(w))


def hotcool(a, hot, cool, x0, y0, w, h):
    foot = np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]], dtype=bool)
    m = ndimage.median_filter(a, footprint=foot, mode="nearest")
    with np.errstate(divide="ignore", invalid="ignore"):
        r = np.abs(m.astype(f64) / a.astype(f64) - 1.0)
    rep = ((a < m) & (r > cool)) | ((m < a) & (r > hot))
    out = np.where(rep, m, a)
    H, W = a.shape
    ys = np.clip(np.arange(y0, y0 + h), 0, H - 1)
    xs = np.clip(np.arange(x0, x0 + w), 0, W - 1)
    # A rectangle reaching outside the plane repeats the edge values, as
    # the kernel's border rule does for every neighbour.
    inside = (np.arange(y0, y0 + h)[:, None] >= 0) & (np.arange(y0, y0 + h)[:, None] < H) & \
             (np.arange(x0, x0 + w)[None, :] >= 0) & (np.arange(x0, x0 + w)[None, :] < W)
    assert inside.all(), "rectangles stay inside the plane"
    return out[np.ix_(ys, xs)]


def shifted(a, xs, ys):
    """a at mirrored coordinates: rows ys, columns xs (absolute)."""
    H, W = a.shape
    return a[np.ix_(mirror(ys, H), mirror(xs, W))]


def brightness(a, wts, R, T, fmin, frange, x0, y0, w, h):
    xs = np.arange(x0, x0 + w)
    ys = np.arange(y0, y0 + h)
    B = np.zeros((h, w), f32)
    for i in range(2 * R + 1):
        V = np.zeros((h, w), f32)
        for j in range(2 * R + 1):
            V = (V + (wts[j] * shifted(a, xs + i - R, ys + j - R)).astype(f32)).astype(f32)
        B = (B + (wts[i] * V).astype(f32)).astype(f32)
    P = lambda dx, dy: shifted(a, xs + dx, ys + dy)
    c = P(0, 0)
    lap = -P(0, -1)
    for t in [(-1, -1), (1, -1), (-1, 0)]:
        lap = (lap - P(*t)).astype(f32)
    lap = (lap + (f32(8) * c).astype(f32)).astype(f32)
    for t in [(1, 0), (-1, 1), (0, 1), (1, 1)]:
        lap = (lap - P(*t)).astype(f32)
    s1 = 1.0 / frange
    s2 = 1.0 / (255.0 - max(T, 0.0)) if T < 255 else 0.0

    def factor(v):
        lev = 255.0 * np.maximum(np.minimum((v.astype(f64) - fmin) * s1, 1.0), 0.0)
        if T >= 255:
            return np.zeros_like(lev)
        return np.maximum(lev - T, 0.0) * s2

    cd = c.astype(f64)
    out = cd + ((B.astype(f64) - cd) * (1.0 - factor(B))) * (1.0 - factor(lap))
    return out.astype(f32)


def correlate_mirror(a, wts, x0, y0, w, h):
    """Separable correlation in float64 with scipy's 'mirror' border (the
    edge pixel not repeated), cut to the rectangle."""
    a64 = a.astype(f64)
    w64 = np.asarray(wts, f64)
    v = ndimage.correlate1d(a64, w64, axis=0, mode="mirror")
    b = ndimage.correlate1d(v, w64, axis=1, mode="mirror")
    return b[y0:y0 + h, x0:x0 + w]


def nlm(a, s, p, h, fmin=None, frange=None):
    a = a.astype(f64)
    if frange is not None:
        a = (a - fmin) / frange
    H, W = a.shape
    R = s + p
    ys = mirror(np.arange(-R, H + R), H)
    xs = mirror(np.arange(-R, W + R), W)
    pad = a[np.ix_(ys, xs)]
    A = float((2 * p + 1) ** 2)
    k = 1.0 / (h * h)
    S = np.zeros((H, W))
    N = np.zeros((H, W))

    def view(dx, dy):
        return pad[R + dy:R + dy + H, R + dx:R + dx + W]

    for dy in range(-s, s + 1):
        for dx in range(-s, s + 1):
            d = np.zeros((H, W))
            for j in range(-p, p + 1):
                for i in range(-p, p + 1):
                    d += (view(i, j) - view(dx + i, dy + j)) ** 2
            wgt = np.exp(np.maximum(-k * d / A, -50.0))
            S += wgt * view(dx, dy)
            N += wgt
    out = S / np.maximum(N, 1e-12)
    if frange is not None:
        out = fmin + frange * out
    return out


def focus(a, fmin_taps, fmax_taps, sx, ex, sy, ey):
    if ex <= sx or ey <= sy:
        return np.array([0.0])
    xs = np.arange(sx, ex)
    ys = np.arange(sy, ey)

    def blur(t):
        R = (len(t) - 1) // 2
        # vertical pass over the columns the horizontal pass needs
        cols = np.arange(sx - R, ex + R)
        v = np.zeros((len(ys), len(cols)), f32)
        for k in range(2 * R + 1):
            v = (v + (t[k] * shifted(a, cols, ys - R + k)).astype(f32)).astype(f32)
        hsum = np.zeros((len(ys), len(xs)), f32)
        for k in range(2 * R + 1):
            hsum = (hsum + (t[k] * v[:, k:k + len(xs)]).astype(f32)).astype(f32)
        return hsum

    diff = np.abs(blur(fmin_taps) - blur(fmax_taps)).astype(f64)
    n = f64(len(xs) * len(ys))
    rows = np.cumsum(diff / n, axis=1)[:, -1]
    return np.array([np.cumsum(rows)[-1]])


def focus64(a, fmin_taps, fmax_taps, sx, ex, sy, ey):
    fine = correlate_mirror(a, fmin_taps, 0, 0, a.shape[1], a.shape[0])
    coarse = correlate_mirror(a, fmax_taps, 0, 0, a.shape[1], a.shape[0])
    return np.array([np.mean(np.abs(fine - coarse)[sy:ey, sx:ex])])


def centroid_from(m, average, sx, ex, sy, ey):
    if ex <= sx or ey <= sy:
        return np.array([0.0, 0.0])
    e = m - average
    var = np.where(e > 0, e * e, 0.0)
    total = np.cumsum(np.cumsum(var, axis=1)[:, -1])[-1]
    xs = np.arange(sx, ex, dtype=f64)[None, :]
    ys = np.arange(sy, ey, dtype=f64)[:, None]
    with np.errstate(divide="ignore", invalid="ignore"):
        cx = np.cumsum(np.cumsum(xs * var / total, axis=1)[:, -1])[-1]
        cy = np.cumsum(np.cumsum(ys * var / total, axis=1)[:, -1])[-1]
    return np.array([cx, cy])


def number(text):
    if "p" in text or text in ("inf", "-inf", "nan"):
        return float.fromhex(text)
    return float(text)


def main():
    folder = sys.argv[1]
    for line in open(os.path.join(folder, "cases.txt")):
        fields = line.split()
        if not fields:
            continue
        cid, kernel = fields[0], fields[1]
        args = dict(f.split("=", 1) for f in fields[2:])
        plane = lambda name: load(folder, args[name])
        num = lambda name: number(args[name])
        integer = lambda name: int(args[name])
        taps = lambda name: np.array([f32(number(v)) for v in args[name].split(",")], f32)
        if kernel == "hotcool":
            out = hotcool(plane("input"), num("hot"), num("cool"), integer("x0"), integer("y0"), integer("w"),
                          integer("h")).astype(f32)
        elif kernel == "brightness":
            out = brightness(plane("input"), taps("weight"), integer("R"), num("T"), num("fMin"), num("fRange"),
                             integer("x0"), integer("y0"), integer("w"), integer("h"))
        elif kernel == "blur64":
            out = correlate_mirror(plane("input"), taps("weight"), integer("x0"), integer("y0"), integer("w"),
                                   integer("h")).astype(f64)
        elif kernel == "nlm":
            if "fRange" in args:
                out = nlm(plane("input"), integer("s"), integer("p"), num("h"), num("fMin"), num("fRange"))
            else:
                out = nlm(plane("input"), integer("s"), integer("p"), num("h"))
            out = out.astype(f64)
        elif kernel in ("focus", "focus64"):
            fn = focus if kernel == "focus" else focus64
            out = fn(plane("input"), taps("min"), taps("max"), integer("sx"), integer("ex"), integer("sy"),
                     integer("ey"))
        elif kernel == "centroid":
            a = plane("input")
            m = (((a - f32(num("fMin"))).astype(f32) * f32(255)).astype(f32) / f32(num("fRange"))).astype(f32)
            sx, ex, sy, ey = (integer(k) for k in ("sx", "ex", "sy", "ey"))
            out = centroid_from(m.astype(f64)[sy:ey, sx:ex] if ex > sx and ey > sy else m, num("average"), sx, ex,
                                sy, ey)
        elif kernel == "centroid_gray":
            sx, ex, sy, ey = (integer(k) for k in ("sx", "ex", "sy", "ey"))

            def norm(name, lo, rng):
                n = (plane(name).astype(f64) - num(lo)) / num(rng)
                return np.where(n > 0, n, 0.0)

            r = norm("red", "rMin", "rRange")
            g = norm("green", "gMin", "gRange")
            b = norm("blue", "bMin", "bRange")
            grey = 29.070000015199184 * b + (76.24499872326851 * r + 149.68500316143036 * g)
            m = grey.astype(f32).astype(f64)
            out = centroid_from(m[sy:ey, sx:ex] if ex > sx and ey > sy else m, num("average"), sx, ex, sy, ey)
        elif kernel == "peak":
            a = plane("input")
            sx, ex, sy, ey = (integer(k) for k in ("sx", "ex", "sy", "ey"))
            seed = a[0, 0]
            best = (f64(-np.inf) if np.isnan(seed) else f64(seed), -1.0, -1.0)
            if ex > sx and ey > sy:
                win = a[sy:ey, sx:ex].astype(f64)
                win = np.where(np.isnan(win), -np.inf, win)
                k = int(np.argmax(win))  # the first maximum in row order
                v = win.flat[k]
                if v > best[0]:
                    best = (v, float(sx + k % win.shape[1]), float(sy + k // win.shape[1]))
            out = np.array(best)
        elif kernel == "spectrum":
            c = np.ascontiguousarray(plane("input")).view(np.complex64)
            out = np.concatenate([c.real.ravel(), c.imag.ravel()]).astype(f32)
        else:
            raise ValueError(kernel)
        np.ascontiguousarray(out).tofile(os.path.join(folder, cid + ".out"))


if __name__ == "__main__":
    main()
