#!/usr/bin/python3
"""Expected results of qorimg's colour kernels, computed with numpy.

Usage: color_oracle.py <folder>

<folder>/cases.txt holds one case per line, fields separated by blanks:
    <id> <kernel> <scalars> <inputs> <outputs>
- scalars: name=type:value[,...] with type f32, f64 (the hex digits of the
  IEEE bits) or i32 (decimal), or "-";
- inputs: name=file:W:H[,...], whole planes of W x H float32 samples (row
  after row, little-endian), their minimum (0, 0);
- outputs: x0:y0:w:h[,...], the region of each output in order.

For every case and output k the script writes <folder>/<id>.<k>.out, the
expected region as float32, row after row.

The colour matrix and the Lab planes are computed in float64 with the math
library's pow (math.pow), the CMY planes and the LRGB composite in float32
with numpy's float32 power, every step in the kernels' order of operations:
numpy rounds each step and never fuses or regroups.
"""
import math
import os
import sys

import numpy as np

f32 = np.float32
f64 = np.float64


def scalar(text):
    kind, value = text.split(":", 1)
    if kind == "f32":
        return np.array([int(value, 16)], dtype=np.uint32).view(np.float32)[0]
    if kind == "f64":
        return np.array([int(value, 16)], dtype=np.uint64).view(np.float64)[0]
    if kind == "i32":
        return int(value)
    raise ValueError(kind)


mpow = np.vectorize(math.pow, otypes=[np.float64])


def region_of(plane, r):
    x0, y0, w, h = r
    return plane[y0:y0 + h, x0:x0 + w]


# ---------------------------------------------------------------------------
# Colour matrix (float64)

def color_correct(p, s, regions, blend):
    names = ["red", "green", "blue"]
    outs = []
    for c in range(3):
        v = [region_of(p[n + "_input"], regions[c]).astype(f64) for n in names]
        t = []
        for j in range(3):
            a = s["fA%d%d" % (c + 1, j + 1)]
            mn = s["f%sLevelMinInput" % names[j].capitalize()]
            rg = s["f%sLevelRangeInput" % names[j].capitalize()]
            with np.errstate(all="ignore"):
                t.append((a * (v[j] - mn)) / rg)
        with np.errstate(all="ignore"):
            sm = (t[0] + t[1]) + t[2]
            corrected = s["f%sLevelMinOutput" % names[c].capitalize()] + \
                s["f%sLevelRangeOutput" % names[c].capitalize()] * sm
            if blend:
                st = s["fStrength"]
                corrected = (1.0 - st) * v[c] + st * corrected
            outs.append(corrected.astype(f32))
    return outs


# ---------------------------------------------------------------------------
# Lab planes (float64 after the float32 sum)

THRESH = 0.050043488960336724
WHITE_RECIP = 0.1769660861525256
THIRD = 0.3333333333333333


def lab_f(v):
    return np.where(v > THRESH, mpow(np.where(v > THRESH, v * WHITE_RECIP, 0.0), THIRD),
                    1.3767961873956116 * v + 0.13793103396892548)


def tristimulus(r, g, b, floor0):
    if floor0:
        r, g, b = [np.where(np.isnan(c) | ~(c > 0), f32(0), c) for c in (r, g, b)]
    s = ((r + g) + b).astype(f64)
    take = ~np.isnan(s) & (s >= 3.0000000350582923e-7)
    k = np.where(take, mpow(np.where(take, s * THIRD, 1.0), 1.2000000476837158), 1.0)
    R, G, B = k * r.astype(f64), k * g.astype(f64), k * b.astype(f64)
    c = lambda v: f64(f32(v))
    X = (c(2.7689) * R + c(1.7517) * G) + c(1.1302) * B
    Y = (c(1.0) * R + c(4.5907) * G) + c(0.0601) * B
    Z = c(0.0565) * G + c(5.5943) * B
    return X, Y, Z


def tolab(p, s, regions, l_only):
    floor0 = bool(s["with_floor0"])
    outs = []
    for k, r in enumerate(regions):
        rr, gg, bb = [region_of(p[n], r) for n in ("red", "green", "blue")]
        with np.errstate(all="ignore"):
            X, Y, Z = tristimulus(rr, gg, bb, floor0)
            if k == 0:
                L = np.where(Y > THRESH, 116.0 * mpow(np.where(Y > THRESH, Y * WHITE_RECIP, 0.0), THIRD) - 16.0,
                             159.85169207229987 * Y)
                outs.append(L.astype(f32))
            elif k == 1:
                outs.append((500.0 * (lab_f(X) - lab_f(Y))).astype(f32))
            else:
                outs.append((200.0 * (lab_f(Y) - lab_f(Z))).astype(f32))
    return outs


# ---------------------------------------------------------------------------
# CMY (float32)

def cmy(p, s, regions, channel):
    c, m, y = [region_of(p[n], regions[0]) for n in ("cyan", "magenta", "yellow")]
    with np.errstate(all="ignore"):
        if channel == "red":
            o = (m + y) - c
        elif channel == "green":
            o = (y + (c - (y + m)) * f32(0.5)) * f32(2)
        else:
            o = (m + (c - (m + y)) * f32(0.5)) * f32(2)
    return [o.astype(f32)]


# ---------------------------------------------------------------------------
# LRGB composite (float32)

def sample_frame(plane, xs_grid, ys_grid, sx, sy, cx, cy, cs, sn, k, outside):
    hin_i, win_i = plane.shape
    w, h = f32(win_i), f32(hin_i)
    u = (xs_grid + sx) - cx
    v = cy - (ys_grid + sy)
    rx = u * cs - v * sn
    ry = u * sn + v * cs
    if k is not None:
        rx = k * rx
        ry = k * ry
    xs = cx + rx
    ys = h - (ry + (h - cy))
    out = np.isnan(xs) | np.isnan(ys) | (xs < 0) | (ys < 0) | ~(xs < w) | ~(ys < h)
    px = np.where(out, f32(0), xs).astype(f32)
    py = np.where(out, f32(0), ys).astype(f32)
    ix = px.astype(np.int32)
    iy = py.astype(np.int32)
    fx = px - ix.astype(f32)
    fy = py - iy.astype(f32)
    if win_i == 0 or hin_i == 0:
        return np.full(xs.shape, outside, dtype=f32)
    x0 = np.clip(ix, 0, win_i - 1)
    x1 = np.clip(ix + 1, 0, win_i - 1)
    y0 = np.clip(iy, 0, hin_i - 1)
    y1 = np.clip(iy + 1, 0, hin_i - 1)
    tl, tr, bl, br = plane[y0, x0], plane[y0, x1], plane[y1, x0], plane[y1, x1]
    gx, gy = f32(1) - fx, f32(1) - fy
    full = (((tl * gx) * gy + (bl * gx) * fy) + (tr * fx) * gy) + (br * fx) * fy
    column = tl * gy + bl * fy
    row = tl * gx + tr * fx
    val = np.where(fx == 0, np.where(fy == 0, tl, column), np.where(fy == 0, row, full))
    return np.where(out, outside, val).astype(f32)


def rgb_from_lab(L, a, b):
    F = f32
    q = L * F(0.0086206896) + F(0.13793103)
    Y = np.where(L > F(7.9995365), (q * q) * q, L * F(0.0011070642))
    fy = np.where(Y > F(0.008856), np.power(np.where(Y > F(0.008856), Y, F(1)), F(0.33333334)),
                  Y * F(7.78) + F(0.13793103))
    fx = a * F(0.002) + fy
    fz = fy + b * F(-0.005)

    def finv(f):
        return np.where(f > F(0.20689303), (f * f) * f, f * F(0.1285347) - F(0.017728925))

    X, Z = finv(fx), finv(fz)
    t = Z * F(61.929882) + (X * F(5.6508) + Y * F(-15.646501)) * F(0.0565)
    u = Z * F(5.6508) + t * F(-0.091164164)
    r = u * F(-81.251335) + (Y * F(5.6508) + t * F(-0.0009793837))
    # The floor at 0 takes NaN to 0, as the kernels' float max does on x86.
    R = np.where(r > 0, r, F(0))
    G = np.where(u > 0, u, F(0)) * F(17.699116)
    B = np.where(t > 0, t, F(0)) * F(0.016295902)
    s = R + (G + B)
    k = np.where(s < F(2.9999998e-7), F(1), np.power(np.where(s < F(2.9999998e-7), F(1), s * F(0.33333334)),
                                                     F(-0.54545456)))
    return [(R * k).astype(f32), (G * k).astype(f32), (B * k).astype(f32)]


def lrgb(p, s, regions):
    outs = []
    names = ["R", "G", "B"]
    for c, (x0, y0, w, h) in enumerate(regions):
        ys_grid, xs_grid = np.mgrid[y0:y0 + h, x0:x0 + w]
        xs_grid = xs_grid.astype(f32)
        ys_grid = ys_grid.astype(f32)
        o = s["outside"]
        L = sample_frame(p["inputL"], xs_grid, ys_grid, s["shift_x_l"], s["shift_y_l"], s["center_x_l"],
                         s["center_y_l"], s["cosR_l"], s["sinR_l"], None, o)
        ab = [sample_frame(p[n], xs_grid, ys_grid, s["shift_x_ab"], s["shift_y_ab"], s["center_x_ab"],
                           s["center_y_ab"], s["cosR_ab"], s["sinR_ab"], s["scale_ab"], o)
              for n in ("inputA", "inputB")]
        with np.errstate(all="ignore"):
            ch = rgb_from_lab(L, ab[0], ab[1])[c]
            outs.append((s["fLevelMin" + names[c]] + s["fLevelRange" + names[c]] * ch).astype(f32))
    return outs


KERNELS = {
    "color_correct_float": lambda p, s, r: color_correct(p, s, r, True),
    "color_correct1_float": lambda p, s, r: color_correct(p, s, r, False),
    "tolab_float": lambda p, s, r: tolab(p, s, r, False),
    "tolab_l_float": lambda p, s, r: tolab(p, s, r, True),
    "cmy2rgb_red_float": lambda p, s, r: cmy(p, s, r, "red"),
    "cmy2rgb_green_float": lambda p, s, r: cmy(p, s, r, "green"),
    "cmy2rgb_blue_float": lambda p, s, r: cmy(p, s, r, "blue"),
    "lrgb_composit_float": lrgb,
    # The resampled planes alone (the composite's first stages), for the
    # tests that compare them exactly.
    "lrgb_planes": lambda p, s, r: lrgb_planes(p, s, r),
}


def lrgb_planes(p, s, regions):
    x0, y0, w, h = regions[0]
    ys_grid, xs_grid = np.mgrid[y0:y0 + h, x0:x0 + w]
    xs_grid = xs_grid.astype(f32)
    ys_grid = ys_grid.astype(f32)
    o = s["outside"]
    L = sample_frame(p["inputL"], xs_grid, ys_grid, s["shift_x_l"], s["shift_y_l"], s["center_x_l"],
                     s["center_y_l"], s["cosR_l"], s["sinR_l"], None, o)
    ab = [sample_frame(p[n], xs_grid, ys_grid, s["shift_x_ab"], s["shift_y_ab"], s["center_x_ab"],
                       s["center_y_ab"], s["cosR_ab"], s["sinR_ab"], s["scale_ab"], o)
          for n in ("inputA", "inputB")]
    return [L, ab[0], ab[1]]


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            cid, kernel, scalars, inputs, outputs = fields
            s = {}
            if scalars != "-":
                for item in scalars.split(","):
                    name, value = item.split("=", 1)
                    s[name] = scalar(value)
            p = {}
            if inputs != "-":
                for item in inputs.split(","):
                    name, spec = item.split("=", 1)
                    file, w, h = spec.split(":")
                    data = np.fromfile(os.path.join(folder, file), dtype="<f4")
                    p[name] = data.reshape(int(h), int(w))
            regions = [tuple(int(v) for v in r.split(":")) for r in outputs.split(",")]
            for k, o in enumerate(KERNELS[kernel](p, s, regions)):
                np.ascontiguousarray(o, dtype="<f4").tofile(os.path.join(folder, "%s.%d.out" % (cid, k)))


if __name__ == "__main__":
    main()
