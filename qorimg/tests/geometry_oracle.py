#!/usr/bin/python3
"""Expected outputs of qorimg's geometry kernels, computed with numpy.

Usage: geometry_oracle.py <folder>

<folder>/cases.txt holds one case per line, fields separated by blanks:
    <id> <kernel> <input> <output> <scalars>
- input, output: <file>:<dtype>:<layout>, or "-" for a kernel without input.
  The file holds the buffer's whole memory block (little-endian elements of
  dtype f32, u32, u16, u8 or i32); layout is
  <channels>/<x0>/<y0>/<w>/<h>/<sx>/<sy>/<offset>: element (c, x, y) of the
  buffer lies at offset + c + (x - x0) * sx + (y - y0) * sy (channels 0
  for a two-dimensional buffer). The output file holds the block as it was
  before the call (sentinels included).
- kernel "scipy_bilinear": the bilinear translation by
  scipy.ndimage.map_coordinates(order=1, mode='nearest') instead.
- scalars: name=type:value[,...] with type f32 (hex digits of the IEEE bits)
  or i32 (decimal), or "-".

For every case the script writes <folder>/<id>.out: the whole output block
as the kernel must leave it, so that a comparison covers the written pixels
and everything the kernel must not touch.

Samplers are written step by step in the kernels' precision and order:
float32 for positions, nearest and bilinear sums; float64 for the bicubic
weights and sums; each Lanczos weight from Python's math.sin in float64,
rounded to float32, then widened again and divided by the float64 sum of its
axis's weights (left to right), the Lanczos sums in float64.
"""
import math
import os
import sys

import numpy as np

f32 = np.float32
f64 = np.float64
DTYPES = {"f32": "<f4", "u32": "<u4", "u16": "<u2", "u8": "u1", "i32": "<i4"}
LIMIT = f32(2.0 ** 30)


def scalar(text):
    kind, value = text.split(":", 1)
    if kind == "f32":
        return np.array([int(value, 16)], dtype=np.uint32).view(np.float32)[0]
    if kind == "i32":
        return int(value)
    raise ValueError(kind)


class Buffer:
    def __init__(self, folder, spec):
        file, dtype, layout = spec.split(":")
        self.data = np.fromfile(os.path.join(folder, file), dtype=DTYPES[dtype])
        c, x0, y0, w, h, sx, sy, off = (int(v) for v in layout.split("/"))
        self.channels, self.x0, self.y0, self.w, self.h = c, x0, y0, w, h
        self.sx, self.sy, self.off = sx, sy, off

    def index(self, x, y, c=0):
        return self.off + c + (x - self.x0) * self.sx + (y - self.y0) * self.sy

    def grid(self):
        """Absolute coordinates of the region: x and y as (h, w) arrays."""
        ys, xs = np.meshgrid(np.arange(self.y0, self.y0 + self.h), np.arange(self.x0, self.x0 + self.w),
                             indexing="ij")
        return xs, ys

    def plane(self, c=0):
        """The region as an (h, w) array, [y - y0, x - x0]."""
        xs, ys = self.grid()
        return self.data[self.index(xs, ys, c)]


def trunc_index(p):
    """trunc(p) of a non-NaN float32 position limited to +-2^30."""
    return np.clip(p, -LIMIT, LIMIT).astype(np.int64)


def split(p):
    pc = np.clip(p, -LIMIT, LIMIT)
    i = pc.astype(np.int64)
    return i, pc - i.astype(f32)


def nearest(plane, x0, x1, y0, y1, px, py):
    ix = np.clip(trunc_index(px + f32(0.5)), x0, x1)
    iy = np.clip(trunc_index(py + f32(0.5)), y0, y1)
    return plane(ix, iy)


def bilinear(plane, x0, x1, y0, y1, px, py):
    ix, fx = split(px)
    iy, fy = split(py)
    c0 = np.clip(ix, x0, x1)
    c1 = np.where(fx == 0, c0, np.clip(ix + 1, x0, x1))
    r0 = np.clip(iy, y0, y1)
    r1 = np.where(fy == 0, r0, np.clip(iy + 1, y0, y1))
    tl, tr, bl, br = plane(c0, r0), plane(c1, r0), plane(c0, r1), plane(c1, r1)
    gx, gy = f32(1) - fx, f32(1) - fy
    v = ((gy * gx) * tl + (fy * gx) * bl) + ((gy * fx) * tr + (fy * fx) * br)
    return np.where((fx == 0) & (fy == 0), tl, v)


def keys(t, a):
    d = np.abs(t)
    d2 = t * t
    d3 = d * d2
    inner = (f64(a + 2) * d3.astype(f64) - f64(a + 3) * d2.astype(f64)) + f64(1)
    outer = ((f32(8) * d - f32(5) * d2) + (d3 - f32(4))).astype(f64) * f64(a)
    return np.where(d <= 1, inner, outer)


def bicubic(plane, x0, x1, y0, y1, px, py, a=-0.5):
    ix, fx = split(px)
    iy, fy = split(py)
    dx = [f32(1) + fx, fx, f32(1) - fx, f32(2) - fx]
    dy = [f32(1) + fy, fy, f32(1) - fy, f32(2) - fy]
    wx = [keys(d, a) for d in dx]
    total = None
    for j in range(4):
        rows = np.clip(iy + (j - 1), y0, y1)
        row = None
        for i in range(4):
            term = wx[i] * plane(np.clip(ix + (i - 1), x0, x1), rows).astype(f64)
            row = term if row is None else row + term
        term = keys(dy[j], a) * row
        total = term if total is None else total + term
    return total.astype(f32)


def lanczos_weight(t, a):
    """L_a of one float32 distance, by the kernel's steps."""
    t = f32(t)
    if t == 0:
        return f32(1)
    d = abs(t)
    if d > a:
        return f32(0)
    D = float(d)
    pi_a = {2: 1.5707963267948966, 3: 1.0471975511965976}[a]
    s = math.sin(D * pi_a) * math.sin(D * 3.141592653589793)
    return f32((a * s) / ((D * D) * 9.869604401089358))


def lanczos_weights(t, a):
    flat = t.ravel()
    uniq, inv = np.unique(flat, return_inverse=True)
    w = np.array([lanczos_weight(u, a) for u in uniq], dtype=f32)
    return w[inv].reshape(t.shape)


def lanczos(plane, x0, x1, y0, y1, px, py, a):
    ix, fx = split(px)
    iy, fy = split(py)

    def distance(f, k):
        off = k - (a - 1)
        if off < 0:
            return f + f32(-off)
        if off == 0:
            return f
        return f32(off) - f

    def normalised(f):
        w = [lanczos_weights(distance(f, k), a).astype(f64) for k in range(2 * a)]
        total = w[0]
        for k in range(1, 2 * a):
            total = total + w[k]
        return [wk / total for wk in w]

    wx = normalised(fx)
    wy = normalised(fy)
    total = None
    for j in range(2 * a):
        rows = np.clip(iy + (j - (a - 1)), y0, y1)
        row = None
        for k in range(2 * a):
            term = wx[k] * plane(np.clip(ix + (k - (a - 1)), x0, x1), rows).astype(f64)
            row = term if row is None else row + term
        term = wy[j] * row
        total = term if total is None else total + term
    return total.astype(f32)


SAMPLERS = {
    "nearest": nearest,
    "bilinear": bilinear,
    "bicubic": bicubic,
    "lanczos2": lambda *args: lanczos(*args, 2),
    "lanczos3": lambda *args: lanczos(*args, 3),
}


def window_copy(inp, out, expected, lo_x, hi_x, lo_y, hi_y, sx, sy, channels=(0,)):
    """out(x, y) = in(x + sx, y + sy) where the source lies in lo..hi."""
    for y in range(out.y0, out.y0 + out.h):
        if not lo_y <= y + sy <= hi_y:
            continue
        for c in channels:
            xs = np.arange(out.x0, out.x0 + out.w)
            keep = (xs + sx >= lo_x) & (xs + sx <= hi_x)
            xs = xs[keep]
            expected[out.index(xs, y, c)] = inp.data[inp.index(xs + sx, y + sy, c)]


def run_case(kernel, inp, out, s):
    expected = out.data.copy()
    xs, ys = out.grid()
    if kernel == "copy_float":
        expected[out.index(xs, ys)] = inp.data[inp.index(xs, ys)]
    elif kernel == "crop_float":
        window_copy(inp, out, expected, inp.x0, inp.x0 + inp.w - 1, inp.y0, inp.y0 + inp.h - 1,
                    s["offset_x"], s["offset_y"])
    elif kernel == "paste_rect_float":
        window_copy(inp, out, expected, s["start_x"], s["end_x"] - 1, s["start_y"], s["end_y"] - 1,
                    s["shift_x"], s["shift_y"])
    elif kernel.startswith("paste"):
        if kernel == "paste_with_fill_float":
            expected[out.index(xs, ys)] = s["fill"]
        channels = (0, 1, 2) if kernel == "paste3d_uint8" else (0,)
        for y in range(s["start_y"], s["end_y"]):
            for x in range(s["start_x"], s["end_x"]):
                for c in channels:
                    src = inp.index(x - s["start_x"] + s["shift_x"], y - s["start_y"] + s["shift_y"], c)
                    expected[out.index(x, y, c)] = inp.data[src]
    elif kernel == "translate_intshift_float":
        sx, sy = xs - s["shift_x"], ys - s["shift_y"]
        inside = (sx >= inp.x0) & (sx < inp.x0 + inp.w) & (sy >= inp.y0) & (sy < inp.y0 + inp.h)
        cx = np.clip(sx, inp.x0, inp.x0 + inp.w - 1)
        cy = np.clip(sy, inp.y0, inp.y0 + inp.h - 1)
        expected[out.index(xs, ys)] = np.where(inside, inp.data[inp.index(cx, cy)], s["outside"])
    elif kernel == "translate_intshift_mask":
        inside = ((xs - s["shift_x"] >= 0) & (xs - s["shift_x"] < s["width"]) &
                  (ys - s["shift_y"] >= 0) & (ys - s["shift_y"] < s["height"]))
        expected[out.index(xs, ys)] = inside.astype(np.int32)
    elif kernel == "translate_floatshift_mask":
        X, Y = xs.astype(f32), ys.astype(f32)
        sx, sy = s["shift_x"], s["shift_y"]
        inside = (X >= sx) & (X < f32(s["width"]) + sx) & (Y >= sy) & (Y < f32(s["height"]) + sy)
        expected[out.index(xs, ys)] = inside.astype(np.int32)
    elif kernel.startswith("translate_floatshift_"):
        name = kernel[len("translate_floatshift_"):-len("_float")]
        X, Y = xs.astype(f32), ys.astype(f32)
        sx, sy = s["shift_x"], s["shift_y"]
        inside = (X >= sx) & (X < f32(inp.w) + sx) & (Y >= sy) & (Y < f32(inp.h) + sy)
        px = X - (f32(0) if np.isnan(sx) else sx)
        py = Y - (f32(0) if np.isnan(sy) else sy)
        if name.startswith("lanczos"):
            limits = (inp.x0, inp.x0 + inp.w - 1, inp.y0, inp.y0 + inp.h - 1)
        else:
            limits = (0, inp.w - 1, 0, inp.h - 1)
        plane = lambda cx, cy: inp.data[inp.index(cx, cy)]
        v = SAMPLERS[name](plane, *limits, px, py)
        expected[out.index(xs, ys)] = np.where(inside, v, s["outside"])
    elif kernel == "scipy_bilinear":
        # The bilinear translation by scipy's own interpolation (edges
        # repeated), in float64: an independent check of the formula.
        from scipy import ndimage
        X, Y = xs.astype(f32), ys.astype(f32)
        sx, sy = s["shift_x"], s["shift_y"]
        inside = (X >= sx) & (X < f32(inp.w) + sx) & (Y >= sy) & (Y < f32(inp.h) + sy)
        px, py = (X - sx).astype(f64), (Y - sy).astype(f64)
        v = ndimage.map_coordinates(inp.plane().astype(f64), [py.ravel(), px.ravel()], order=1, mode="nearest")
        expected[out.index(xs, ys)] = np.where(inside, v.reshape(px.shape), s["outside"])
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
        inp = Buffer(folder, inspec) if inspec != "-" else None
        out = Buffer(folder, outspec)
        with np.errstate(all="ignore"):
            expected = run_case(kernel, inp, out, s)
        expected.astype(out.data.dtype).tofile(os.path.join(folder, id_ + ".out"))


if __name__ == "__main__":
    main()
