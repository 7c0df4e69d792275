#!/usr/bin/python3
"""Expected outputs of the display kernels, computed with numpy in float32.

Usage: display_oracle.py <folder>

<folder>/cases.txt holds one case per line, fields separated by blanks:
    <id> <kernel> <plane>[,<plane>...] <output> <scalars>
- plane, output: <file>:<dtype>:<layout> as the geometry oracle's; the
  output file holds the block as it was before the call. Planes come in the
  kernel's order (input; or red, green, blue).
- scalars: the kernel's float arguments in its order, as hex digits of
  their IEEE bits, separated by commas.

For every case the script writes <folder>/<id>.out, the whole output block as
the kernel must leave it, and <folder>/<id>.alt, the same block with every
gamma value that lies within 1e-4 of a rounding boundary taken on the other
side of it (equal to .out where no value is that close).
"""
import os
import struct
import sys

import numpy as np

f32 = np.float32
DTYPES = {"f32": "<f4", "u16": "<u2", "u8": "u1"}
UNIT = np.frombuffer(struct.pack("<I", 0x3B808081), dtype="<f4")[0]


def load(folder, spec):
    name, dtype, layout = spec.split(":")
    c, x0, y0, w, h, sx, sy, off = (int(v) for v in layout.split("/"))
    data = np.fromfile(os.path.join(folder, name), dtype=DTYPES[dtype])
    return data, dict(c=c, x0=x0, y0=y0, w=w, h=h, sx=sx, sy=sy, off=off)


def region(data, lay):
    """The buffer's pixels as an (h, w) array (first channel)."""
    idx = lay["off"] + np.arange(lay["w"])[None, :] * lay["sx"] + np.arange(lay["h"])[:, None] * lay["sy"]
    return data[idx]


def sample(plane, pl, xs, ys):
    """Plane values at absolute (xs, ys) grids, 0 outside the plane."""
    px = xs - pl["x0"]
    py = ys - pl["y0"]
    inside = (px >= 0) & (px < pl["w"]) & (py >= 0) & (py < pl["h"])
    vals = np.zeros(xs.shape, dtype=f32)
    arr = region(plane, pl)
    vals[inside] = arr[py[inside], px[inside]]
    return vals


def level(v, lo, rng):
    with np.errstate(all="ignore"):
        n = (v - lo) / rng
    n = np.where(n < f32(1), n, f32(1)).astype(f32)  # NaN gives 1
    n = np.where(n > f32(0), n, f32(0)).astype(f32)
    return np.trunc(n * f32(255)).astype(np.int32)


def curve(e, black, rng):
    """The 256 gamma values and their alternatives for one channel."""
    t = (np.arange(256).astype(f32) * UNIT).astype(f32)
    with np.errstate(all="ignore"):
        q = np.power(t, f32(e)).astype(f32)
    q = np.where(t == f32(0), f32(1) if e == f32(0) else f32(0), q).astype(f32)
    q = np.where(q < f32(1), q, f32(1)).astype(f32)
    q = np.where(q > f32(0), q, f32(0)).astype(f32)
    g = ((q * f32(rng) + f32(black)) + f32(0.5)).astype(f32)
    g = np.where(np.isnan(g), f32(0), np.clip(g, f32(0), f32(255)))
    G = np.trunc(g).astype(np.int32)
    frac = g.astype(np.float64) - G
    alt = G.copy()
    alt[(frac < 1e-4) & (G > 0)] -= 1
    alt[(frac > 1 - 1e-4) & (G < 255)] += 1
    return G, alt


def run_case(folder, fields):
    cid, kernel, planes_spec, out_spec, scalar_spec = fields
    grey = "_gray" in kernel
    invert = "_invert" in kernel
    depth = 8 if "_8bit" in kernel else 16 if "_16bit" in kernel else 32
    mode = "pure" if "_gamma_pure" in kernel else "full" if "_gamma" in kernel else "none"
    scal = [np.frombuffer(struct.pack("<I", int(s, 16)), dtype="<f4")[0] for s in scalar_spec.split(",")]
    planes = [load(folder, s) for s in planes_spec.split(",")]
    out, ol = load(folder, out_spec)
    xs = ol["x0"] + np.arange(ol["w"])[None, :] + np.zeros((ol["h"], 1), dtype=np.int64)
    ys = ol["y0"] + np.arange(ol["h"])[:, None] + np.zeros((1, ol["w"]), dtype=np.int64)
    nlev = 2 * len(planes)
    levels = []
    for k in range(3):
        p = 0 if grey else k
        data, pl = planes[p]
        levels.append(level(sample(data, pl, xs, ys), scal[2 * p], scal[2 * p + 1]))
    if invert and mode != "pure":
        levels = [255 - l for l in levels]
    if mode == "none":
        vals = levels
        alts = levels
    else:
        g = scal[nlev]
        vals, alts = [], []
        for k in range(3):
            if mode == "full":
                e = f32(g * scal[nlev + 1 + 3 * k])
                G, A = curve(e, scal[nlev + 2 + 3 * k], scal[nlev + 3 + 3 * k])
            else:
                G, A = curve(f32(g), f32(0), f32(255))
            v, a = G[levels[k]], A[levels[k]]
            if invert and mode == "pure":
                v, a = 255 - v, 255 - a
            vals.append(v)
            alts.append(a)

    def encode(chan):
        r, gr, b = chan
        if depth == 8:
            return r if grey else (b & 0xC0) | ((gr >> 2) & 0x38) | (r >> 5)
        if depth == 16:
            even = ((xs + ys) % 2) == 0
            f = lambda v: np.where(even, np.minimum(v + 4, 255), v) >> 3
            return (f(r) << 10) | (f(gr) << 5) | f(b)
        return None

    results = []
    for chan in (vals, alts):
        block = out.copy()
        base = ol["off"] + (xs - ol["x0"]) * ol["sx"] + (ys - ol["y0"]) * ol["sy"]
        if depth == 32:
            for c, v in ((0, chan[2]), (1, chan[1]), (2, chan[0])):
                block[base + c] = v.astype(block.dtype)
        else:
            block[base] = encode(chan).astype(block.dtype)
        results.append(block)
    results[0].tofile(os.path.join(folder, cid + ".out"))
    results[1].tofile(os.path.join(folder, cid + ".alt"))


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as f:
        for line in f:
            if line.strip():
                run_case(folder, line.split())


if __name__ == "__main__":
    main()
