#!/usr/bin/python3
"""Expected outputs of qorimg's Bayer development kernels, computed with numpy.

Usage: bayer_oracle.py <folder>

<folder>/cases.txt holds one case per line, fields separated by blanks:
    <id> <kernel> <inputs> <outputs> <params>
- inputs, outputs: comma-separated <file>:f32:<layout> as the geometry
  oracle's ("<channels>/<x0>/<y0>/<w>/<h>/<sx>/<sy>/<offset>"); an output
  file holds the block as it was before the call.
- params: comma-separated hex digits of the IEEE bits of float64 values
  ("-" for none): fMin, fMax of the level-cut members (float32 values), the
  eight level values of tograyraw_float.

Writes <folder>/<id>.<k>.out for output k: the whole output block as the
kernel must leave it. Every stage is written out in float32 numpy
operations (each rounded on its own) in the order the kernels use: the
diagonal and cross means and the green-site terms with the grouping the
kernels document, the nine colour differences summed row by row, left to
right. tograyraw_float in float64, term by term.
"""
import os
import struct
import sys

import numpy as np

f32 = np.float32
THIRD = f32(1.0 / 3.0)
NINTH = f32(1.0 / 9.0)
QUARTER = f32(0.25)
HALF = f32(0.5)

# Parity (column, row) of the red sites.
RED_AT = {"RGGB": (0, 0), "GRBG": (1, 0), "BGGR": (1, 1), "GBRG": (0, 1)}


def load(folder, spec):
    name, _, layout = spec.split(":")
    c, x0, y0, w, h, sx, sy, off = (int(v) for v in layout.split("/"))
    data = np.fromfile(os.path.join(folder, name), dtype="<f4")
    return data, dict(x0=x0, y0=y0, w=w, h=h, sx=sx, sy=sy, off=off)


def region(data, lay):
    idx = lay["off"] + np.arange(lay["w"])[None, :] * lay["sx"] + np.arange(lay["h"])[:, None] * lay["sy"]
    return data[idx]


def store(data, lay, values):
    block = data.copy()
    idx = lay["off"] + np.arange(lay["w"])[None, :] * lay["sx"] + np.arange(lay["h"])[:, None] * lay["sy"]
    block[idx] = values
    return block


def mirror(c, base, extent):
    """The mirror rule: c reflected into base .. base + extent - 1 without
    repeating the edge pixel, period 2 * extent - 2; extent 1 gives base."""
    if extent == 1:
        return np.full_like(c, base)
    period = 2 * extent - 2
    m = np.mod(c - base, period)
    return base + np.where(m >= extent, period - m, m)


class Grid:
    """Values over the absolute columns x0 - M .. x0 + w + M - 1 and rows
    likewise; sh(A, dx, dy)[j, i] is A at (x + dx, y + dy). Values within
    `M - (stage depth)` of the grid's edge are not used."""

    M = 4

    def __init__(self, x0, y0, w, h):
        self.xs = np.arange(x0 - self.M, x0 + w + self.M)
        self.ys = np.arange(y0 - self.M, y0 + h + self.M)
        self.w, self.h = w, h

    def sh(self, a, dx, dy):
        return np.roll(a, (-dy, -dx), axis=(0, 1))

    def crop(self, a):
        return a[self.M:self.M + self.h, self.M:self.M + self.w]


def develop(plane, ilay, pattern, x0, y0, w, h):
    """(red, green, blue, grey) over the window (x0, y0, w, h)."""
    g = Grid(x0, y0, w, h)
    mx = mirror(g.xs, ilay["x0"], ilay["w"]) - ilay["x0"]
    my = mirror(g.ys, ilay["y0"], ilay["h"]) - ilay["y0"]
    E = plane[my[:, None], mx[None, :]].astype(f32)
    s = g.sh
    X = g.xs[None, :]
    Y = g.ys[:, None]
    rx, ry = RED_AT[pattern]
    is_r = ((X % 2) == rx) & ((Y % 2) == ry)
    is_b = ((X % 2) != rx) & ((Y % 2) != ry)
    is_g = ~is_r & ~is_b
    red_row = np.broadcast_to((Y % 2) == ry, is_r.shape)
    # Interpolated columns: -2 .. W' + 1 from the input's minimum, W' its
    # width rounded down to even; every stage keeps the raw value elsewhere.
    col = X - ilay["x0"]
    dev = np.broadcast_to((col >= -2) & (col <= ilay["w"] // 2 * 2 + 1), is_r.shape)
    raw_r, raw_b, raw_g = is_r | ~dev, is_b | ~dev, is_g | ~dev
    with np.errstate(all="ignore"):
        D = np.where(dev, ((s(E, -1, -1) + s(E, 1, -1)) + (s(E, -1, 1) + s(E, 1, 1))) * QUARTER, E)
        cross = (((s(E, -1, 0) + s(E, 0, -1)) + s(E, 1, 0)) + s(E, 0, 1)) * QUARTER
        row = ((s(E, -1, 0) + s(D, 0, -1)) + (s(E, 1, 0) + s(D, 0, 1))) * QUARTER
        column = ((s(E, 0, -1) + s(D, -1, 0)) + (s(E, 0, 1) + s(D, 1, 0))) * QUARTER
        G = np.where(raw_g, E, cross)
        R = np.where(raw_r, E, np.where(is_b, D, np.where(red_row, row, column)))
        B = np.where(raw_b, E, np.where(is_r, D, np.where(red_row, column, row)))
        bright = (B + (R + G)) * THIRD
        across = (s(E, -1, 0) + s(E, 1, 0)) * HALF
        along = (s(E, 0, -1) + s(E, 0, 1)) * HALF
        red_est = np.where(raw_r, E, np.where(is_b, D, np.where(red_row, across, along)))
        blue_est = np.where(raw_b, E, np.where(is_r, D, np.where(red_row, along, across)))

        def smooth(est):
            diff = est - bright
            total = None
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    t = s(diff, dx, dy)
                    total = t if total is None else total + t
            return bright + NINTH * total

        out = [smooth(red_est), smooth(G), smooth(blue_est), bright]
    return [g.crop(o).astype(f32) for o in out]


def level_cut(v, fmin, fmax):
    with np.errstate(invalid="ignore"):
        m = np.where(v < fmax, v, fmax).astype(f32)
        return np.where(m > fmin, m, fmin).astype(f32)


def hexd(s):
    return struct.unpack("<d", struct.pack("<Q", int(s, 16)))[0]


def run_case(folder, fields):
    cid, kernel, in_specs, out_specs, params = fields
    inputs = [load(folder, s) for s in in_specs.split(",")]
    outputs = [load(folder, s) for s in out_specs.split(",")]
    p = [] if params == "-" else [hexd(v) for v in params.split(",")]
    results = []
    if kernel == "tograyraw_float":
        rmin, rrange, gmin, grange, bmin, brange, ymin, yrange = (np.float64(v) for v in p)
        wr, wg, wb = (255.0 * np.float64(f32(w)) for w in (0.299, 0.587, 0.114))
        k = np.float64(1.0) / np.float64(255.0)
        data, lay = outputs[0]
        r, g, b = (region_of(d, il, lay).astype(np.float64) for d, il in inputs)
        with np.errstate(all="ignore"):
            tb = ((b - bmin) * wb) / brange
            tr = ((r - rmin) * wr) / rrange
            tg = ((g - gmin) * wg) / grange
            v = ymin + ((yrange * (tb + (tr + tg))) * k)
        results.append(store(data, lay, v.astype(f32)))
    else:
        pattern = kernel.split("_")[-2]
        data, ilay = inputs[0]
        plane = region(data, ilay)
        grey = kernel.startswith("bayer_to_gray")
        for k, (odata, olay) in enumerate(outputs):
            planes = develop(plane, ilay, pattern, olay["x0"], olay["y0"], olay["w"], olay["h"])
            v = planes[3] if grey else planes[k]
            if "_level_cut_" in kernel:
                v = level_cut(v, f32(p[0]), f32(p[1]))
            results.append(store(odata, olay, v))
    for k, block in enumerate(results):
        block.tofile(os.path.join(folder, "%s.%d.out" % (cid, k)))


def region_of(data, ilay, olay):
    """The input's values over the output's window (same coordinates)."""
    xs = np.arange(olay["x0"], olay["x0"] + olay["w"]) - ilay["x0"]
    ys = np.arange(olay["y0"], olay["y0"] + olay["h"]) - ilay["y0"]
    return data[ilay["off"] + xs[None, :] * ilay["sx"] + ys[:, None] * ilay["sy"]]


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as f:
        for line in f:
            if line.strip():
                run_case(folder, line.split())


if __name__ == "__main__":
    main()
