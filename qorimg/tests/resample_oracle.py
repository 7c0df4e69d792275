#!/usr/bin/python3
"""Expected outputs of qorimg's resampling kernels, computed with numpy.

Usage: resample_oracle.py <folder>

The cases and buffers are those of geometry_oracle.py (same folder layout,
same samplers, written step by step in the kernels' precision and order).
Kernels:
- rotate_<sampler>_float, rotate_mask: the turned position in float32 with
  the kernels' grouping, the half-open inside test;
- scipy_rotate_bilinear: the bilinear rotation by
  scipy.ndimage.affine_transform(order=1, mode='constant') in float64,
  where the source lies inside the frame (NaN elsewhere);
- resolution_<sampler>_float: the sample at (x * sx, y * sy), sx =
  float32(W) / float32(new_width), bicubic with a = -0.1;
- binning_float, binning2f_float: sums of numpy reshapes over the bin grid
  (scalars bx, by; "whole" 1 for whole bins only);
- spline_interpolation_4x5_float: the curve in float64 (the table comes as
  the scalars x0..x3, y0..y3, b, c, d and fMin, fRange in f64 hex).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import geometry_oracle as g  # noqa: E402

f32 = np.float32
f64 = np.float64
g.DTYPES["f64"] = "<f8"


def scalar(text):
    kind, value = text.split(":", 1)
    if kind == "f64":
        return np.array([int(value, 16)], dtype=np.uint64).view(np.float64)[0]
    return g.scalar(text)


def turned(xs, ys, s, h):
    dx = (xs.astype(f32) + s["shift_x"]) - s["center_x"]
    u = s["center_y"] - (ys.astype(f32) + s["shift_y"])
    X = s["center_x"] + (s["cosR"] * dx - s["sinR"] * u)
    Y = h - ((s["sinR"] * dx + s["cosR"] * u) + (h - s["center_y"]))
    return X, Y


def inside(X, Y, w, h):
    # Comparisons with NaN are false: a position that is not a number is
    # outside.
    return (X >= 0) & (X < w) & (Y >= 0) & (Y < h)


def limits(name, inp):
    if name.startswith("lanczos"):
        return (inp.x0, inp.x0 + inp.w - 1, inp.y0, inp.y0 + inp.h - 1)
    return (0, inp.w - 1, 0, inp.h - 1)


def sample(name, inp, px, py):
    plane = lambda cx, cy: inp.data[inp.index(cx, cy)]
    if name == "bicubic_res":
        return g.bicubic(plane, *limits("bicubic", inp), px, py, a=-0.1)
    return g.SAMPLERS[name](plane, *limits(name, inp), px, py)


def bin_sums(inp, out, s, acc):
    bx, by = s["bx"], s["by"]
    xs, ys = out.grid()
    if bx <= 0 or by <= 0:
        return np.zeros(xs.shape, dtype=acc)
    vw, vh = inp.w, inp.h
    if s["whole"]:
        vw, vh = (inp.w // bx) * bx, (inp.h // by) * by
    # The valid area on a zero canvas that covers every bin of the output,
    # anchored at coordinate 0 (the canvas starts at the lowest bin read).
    bx0, by0 = min(out.x0, 0), min(out.y0, 0)
    nbx = max(out.x0 + out.w, 0) - bx0
    nby = max(out.y0 + out.h, 0) - by0
    canvas = np.zeros((nby * by, nbx * bx), dtype=acc)
    vals = inp.plane().astype(acc)
    ox, oy = -bx0 * bx, -by0 * by
    cw, ch = min(vw, canvas.shape[1] - ox), min(vh, canvas.shape[0] - oy)
    if cw > 0 and ch > 0:
        canvas[oy:oy + ch, ox:ox + cw] = vals[:ch, :cw]
    sums = canvas.reshape(nby, by, nbx, bx).sum(axis=(1, 3), dtype=acc)
    return sums[ys - by0, xs - bx0]


def spline(inp, out, s):
    v = inp.plane().astype(f64)
    x = [s["x%d" % i] for i in range(4)]
    y = [s["y%d" % i] for i in range(4)]
    b, c, d = s["b"], s["c"], s["d"]
    u = (v - s["fMin"]) / s["fRange"]
    t = u - x[1]
    conds = [u == x[0], u == x[1], u == x[2], u == x[3], (x[0] < u) & (u < x[1]), (x[1] < u) & (u < x[2]),
             (x[2] < u) & (u < x[3])]
    vals = [np.full_like(u, y[0]), np.full_like(u, y[1]), np.full_like(u, y[2]), np.full_like(u, y[3]),
            ((u - x[0]) * (y[1] - y[0])) / (x[1] - x[0]) + y[0], ((d * t + c) * t + b) * t + y[1],
            ((u - x[2]) * (y[3] - y[2])) / (x[3] - x[2]) + y[2]]
    r = np.select(conds, vals, default=u)
    w = np.where(np.isnan(r), r, np.maximum(np.minimum(r, 1.0), 0.0))
    return (s["fMin"] + s["fRange"] * w).astype(f32)


def run_case(kernel, inp, out, s):
    expected = out.data.copy()
    xs, ys = out.grid()
    if kernel == "rotate_mask":
        X, Y = turned(xs, ys, s, f32(s["height"]))
        expected[out.index(xs, ys)] = inside(X, Y, f32(s["width"]), f32(s["height"])).astype(np.int32)
    elif kernel.startswith("rotate_"):
        name = kernel[len("rotate_"):-len("_float")]
        w, h = f32(inp.w), f32(inp.h)
        X, Y = turned(xs, ys, s, h)
        v = sample(name, inp, np.where(np.isnan(X), f32(0), X), np.where(np.isnan(Y), f32(0), Y))
        expected[out.index(xs, ys)] = np.where(inside(X, Y, w, h), v, s["outside"])
    elif kernel == "scipy_rotate_bilinear":
        from scipy import ndimage
        c, sn = f64(s["cosR"]), f64(s["sinR"])
        cx, cy, sx, sy = (f64(s[k]) for k in ("center_x", "center_y", "shift_x", "shift_y"))
        # (row, column) of the source: Y = c y - s x + oy, X = s y + c x + ox.
        matrix = np.array([[c, -sn], [sn, c]])
        offset = [cy - sn * (sx - cx) + c * (sy - cy), cx + c * (sx - cx) + sn * (sy - cy)]
        full_h, full_w = out.y0 + out.h, out.x0 + out.w
        v = ndimage.affine_transform(inp.plane().astype(f64), matrix, offset=offset, output_shape=(full_h, full_w),
                                     order=1, mode="constant", cval=float(s["outside"]))
        # Only where the source lies inside the frame's interior (the edge
        # rules differ): NaN elsewhere, which the test skips.
        X, Y = turned(xs, ys, s, f32(inp.h))
        keep = (X > 1e-3) & (X < inp.w - 1 - 1e-3) & (Y > 1e-3) & (Y < inp.h - 1 - 1e-3)
        expected[out.index(xs, ys)] = np.where(keep, v[ys, xs], np.nan)
    elif kernel.startswith("resolution_"):
        name = kernel[len("resolution_"):-len("_float")]
        sx = f32(inp.w) / f32(s["new_width"])
        sy = f32(inp.h) / f32(s["new_height"])
        px, py = xs.astype(f32) * sx, ys.astype(f32) * sy
        expected[out.index(xs, ys)] = sample("bicubic_res" if name == "bicubic" else name, inp, px, py)
    elif kernel == "binning_float":
        expected[out.index(xs, ys)] = bin_sums(inp, out, dict(s, whole=1), f64)
    elif kernel == "binning2f_float":
        expected[out.index(xs, ys)] = bin_sums(inp, out, dict(s, whole=0), f32)
    elif kernel == "spline_interpolation_4x5_float":
        expected[out.index(xs, ys)] = spline(inp, out, s)
    else:
        raise ValueError(kernel)
    return expected


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as f:
        lines = [l.split() for l in f if l.strip()]
    for id_, kernel, inspec, outspec, scalars in lines:
        s = {}
        if scalars != "-":
            for item in scalars.split(","):
                name, value = item.split("=", 1)
                s[name] = scalar(value)
        inp = g.Buffer(folder, inspec) if inspec != "-" else None
        out = g.Buffer(folder, outspec)
        with np.errstate(all="ignore"):
            expected = run_case(kernel, inp, out, s)
        expected.astype(out.data.dtype).tofile(os.path.join(folder, id_ + ".out"))


if __name__ == "__main__":
    main()
