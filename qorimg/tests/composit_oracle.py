#!/usr/bin/python3
"""Expected outputs of qorimg's compositing members, computed with numpy.

Usage: composit_oracle.py <folder>

<folder>/cases.txt holds one case per line, fields separated by blanks:
    <id> <member> <a> <b> <out> <scalars> <sample>
- a, b, out: <file>:f32:<layout> as in geometry_oracle.py (whole memory
  blocks; out as it was before the call).
- scalars: name=type:value[,...]: shift_x, shift_y (f32, or i32 for the
  whole-pixel kind), center_x, center_y, cosR, sinR, scale, outside, weight,
  level_min_a, level_range_a, level_min_b, level_range_b, as the member
  takes them.
- sample: "-", or a block of out's layout holding the sample of b at every
  placed position, to use instead of this script's own (for the kernels
  whose sums the kernel may round differently within the stated ulps).

For every case the script writes <folder>/<id>.out: the whole output block
as the member must leave it.

Positions and in-range tests follow the members' float32 steps and
grouping; the samplers are geometry_oracle.py's, written step by step in
the kernels' precision; the modes are the float32 formulas in their order.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from geometry_oracle import SAMPLERS, Buffer, scalar  # noqa: E402

f32 = np.float32
C = np.array([0x3B808081], dtype=np.uint32).view(f32)[0]
C2 = np.array([0x37810183], dtype=np.uint32).view(f32)[0]
FLOOR = np.array([0x3A83126F], dtype=np.uint32).view(f32)[0]
TOP = f32(255)
MODES = ["sub_cutminus", "average", "add", "sub", "mult", "div", "diff", "brighter", "darker", "default",
         "weight"]


def parse(member):
    """kind, variant, sampler, mode of a member's name."""
    rest = member[len("composit_"):-len("_float")]
    kind, rest = rest.split("_", 1)
    variant = "none"
    for v in ("level_", "with_scale_"):
        if rest.startswith(v):
            variant, rest = v[:-1], rest[len(v):]
    sampler = None
    if kind != "intshift":
        sampler, rest = rest.split("_", 1)
    assert rest in MODES, member
    return kind, variant, sampler, rest


def placement(kind, variant, sampler, a, b, out, s, need_sample=True):
    """inside mask and this script's sample of b over out's region (None
    unless need_sample)."""
    xs, ys = out.grid()
    plane = lambda cx, cy: b.data[b.index(cx, cy)]
    if kind == "intshift":
        sx, sy = xs - s["shift_x"], ys - s["shift_y"]
        inside = (sx >= b.x0) & (sx < b.x0 + b.w) & (sy >= b.y0) & (sy < b.y0 + b.h)
        cx = np.clip(sx, b.x0, b.x0 + b.w - 1)
        cy = np.clip(sy, b.y0, b.y0 + b.h - 1)
        return inside, plane(cx, cy)
    X, Y = xs.astype(f32), ys.astype(f32)
    W, H = f32(b.w), f32(b.h)
    sx, sy = s["shift_x"], s["shift_y"]
    if kind == "floatshift" and variant != "with_scale":
        inside = (X >= sx) & (X < W + sx) & (Y >= sy) & (Y < H + sy)
        xb, yb = X - sx, Y - sy
    else:
        cx, cy = s["center_x"], s["center_y"]
        h_cy, cy_h = H - cy, cy - H
        dx = (X - sx) - cx
        if kind == "floatshift":
            k = s["scale"]
            xb = cx + k * dx
            yb = H + (k * (((Y - sy) - H) - cy_h) - h_cy)
        else:
            v = (H + (sy - Y)) + cy_h
            c, sn = s["cosR"], s["sinR"]
            if variant == "with_scale":
                k = s["scale"]
                xb = cx + k * (c * dx - sn * v)
                yb = H - (h_cy + k * (sn * dx + c * v))
            else:
                xb = cx + (c * dx - sn * v)
                yb = H - (h_cy + (c * v + sn * dx))
        inside = (xb >= 0) & (xb < W) & (yb >= 0) & (yb < H)
    if not need_sample:
        return inside, None
    xb = np.where(np.isnan(xb), f32(0), xb).astype(f32)
    yb = np.where(np.isnan(yb), f32(0), yb).astype(f32)
    if sampler.startswith("lanczos"):
        limits = (b.x0, b.x0 + b.w - 1, b.y0, b.y0 + b.h - 1)
    else:
        limits = (0, b.w - 1, 0, b.h - 1)
    return inside, SAMPLERS[sampler](plane, *limits, xb, yb)


def plain_mode(mode, a, p, s):
    if mode == "average":
        return (p + a) * f32(0.5)
    if mode == "add":
        return p + a
    if mode == "sub":
        return a - p
    if mode == "sub_cutminus":
        d = a - p
        return np.where(d > 0, d, f32(0))
    if mode == "mult":
        return p * a
    if mode == "div":
        return np.where(p == 0, a, a / p)
    if mode == "diff":
        return np.abs(a - p)
    if mode == "brighter":
        return np.where(p > a, p, a)
    if mode == "darker":
        return np.where(p < a, p, a)
    if mode == "weight":
        return a + s["weight"] * (p - a)
    raise ValueError(mode)


def level_mode(mode, a, inside, smp, s):
    lma, lra, lmb, lrb = s["level_min_a"], s["level_range_a"], s["level_min_b"], s["level_range_b"]
    outside = s["outside"]
    ka, kb = TOP / lra, TOP / lrb
    A = (a - lma) * ka
    B = (smp - lmb) * kb
    P = np.where(inside, B, outside).astype(f32)

    def back(r):
        return lma + ((lra * r) * C)

    if mode == "mult":
        q = np.maximum(f32(0), np.minimum(P, TOP))
        return lma + (lra * (A * q)) * C2
    if mode == "div":
        d = np.maximum(FLOOR, np.minimum(P, TOP)) * C
        return lma + ((lra * A) * C) / d
    if mode == "average":
        return back((A + P) * f32(0.5))
    if mode == "add":
        return back(A + P)
    if mode == "sub":
        return back(A - P)
    if mode == "sub_cutminus":
        d = A - P
        return back(np.where(d > 0, d, f32(0)))
    if mode == "diff":
        return back(np.abs(A - P))
    if mode == "brighter":
        return back(np.where(P > A, P, A))
    if mode == "darker":
        return back(np.where(P < A, P, A))
    if mode == "weight":
        return back(A + s["weight"] * (P - A))
    raise ValueError(mode)


def run_case(member, a, b, out, s, given):
    kind, variant, sampler, mode = parse(member)
    expected = out.data.copy()
    xs, ys = out.grid()
    av = a.data[a.index(xs, ys)]
    if mode == "default":
        if variant == "level":
            lma, lra = s["level_min_a"], s["level_range_a"]
            t = av - lma
            t = (TOP / lra) * t
            t = lra * t
            t = t * C
            r = lma + t
        else:
            r = av
    else:
        inside, smp = placement(kind, variant, sampler, a, b, out, s, given is None)
        if given is not None:
            smp = given.data[given.index(xs, ys)]
        smp = smp.astype(f32)
        if variant == "level":
            r = level_mode(mode, av, inside, smp, s)
        else:
            r = plain_mode(mode, av, np.where(inside, smp, s["outside"]).astype(f32), s)
    expected[out.index(xs, ys)] = r
    return expected


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as f:
        lines = [l.split() for l in f if l.strip()]
    for id_, member, aspec, bspec, outspec, scalars, sample in lines:
        s = {}
        for item in scalars.split(","):
            name, value = item.split("=", 1)
            v = scalar(value)
            s[name] = f32(v) if isinstance(v, np.floating) else v
        a, b, out = Buffer(folder, aspec), Buffer(folder, bspec), Buffer(folder, outspec)
        given = Buffer(folder, sample) if sample != "-" else None
        with np.errstate(all="ignore"):
            expected = run_case(member, a, b, out, s, given)
        expected.astype(out.data.dtype).tofile(os.path.join(folder, id_ + ".out"))


if __name__ == "__main__":
    main()
