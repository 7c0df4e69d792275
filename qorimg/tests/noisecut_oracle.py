#!/usr/bin/python3
"""Expected outputs of qorimg's Bayer noise-cut kernels, computed with numpy.

Usage: noisecut_oracle.py <folder>

<folder>/cases.txt holds one case per line, fields separated by blanks:
    <id> <kernel> <input> <output> <bHot> <hotThreshold> <bCool> <coolThreshold>
- input, output: <file>:f32:<layout> as the geometry oracle's; the output
  file holds the block as it was before the call.
- bHot, bCool: 0 or 1; thresholds: hex digits of their IEEE bits.

Writes <folder>/<id>.out, the whole output block as the kernel must leave
it. The mirror is np.pad(mode='reflect'); the rule is written step by step
in the kernels' precision and order (float32, the deviations of the
qo8_compatible members in float64 from the float32 quotient; ring sums row
by row, left to right).
"""
import os
import struct
import sys

import numpy as np

f32 = np.float32


def load(folder, spec):
    name, dtype, layout = spec.split(":")
    c, x0, y0, w, h, sx, sy, off = (int(v) for v in layout.split("/"))
    data = np.fromfile(os.path.join(folder, name), dtype="<f4")
    return data, dict(x0=x0, y0=y0, w=w, h=h, sx=sx, sy=sy, off=off)


def hexf(s):
    return np.frombuffer(struct.pack("<I", int(s, 16)), dtype="<f4")[0]


def run_case(folder, fields):
    cid, kernel, in_spec, out_spec, bhot, hot_t, bcool, cool_t = fields
    bhot, bcool = bhot == "1", bcool == "1"
    hot_t, cool_t = hexf(hot_t), hexf(cool_t)
    qo8 = "_qo8_compatible" in kernel
    slope_test = "_check_cool_slope" in kernel
    rggb = "_RGGB" in kernel
    data, il = load(folder, in_spec)
    out, ol = load(folder, out_spec)
    idx = il["off"] + np.arange(il["w"])[None, :] + np.arange(il["h"])[:, None] * il["sy"]
    plane = data[idx]
    H, W = plane.shape
    mx, my = il["x0"], il["y0"]
    if mx or my:
        # The frame is 0 .. W - 1 by 0 .. H - 1 whatever the minimum: the
        # value at absolute column c is memory element c - min; the frame's
        # pixels the buffer does not hold are NaN (a read of one shows).
        frame = np.full((H, W), np.nan, dtype=f32)
        ex, ey = np.arange(W) - mx, np.arange(H) - my
        okx, oky = (ex >= 0) & (ex < W), (ey >= 0) & (ey < H)
        frame[np.ix_(oky, okx)] = plane[np.ix_(ey[oky], ex[okx])]
        plane = frame
    x0, y0, w, h = ol["x0"], ol["y0"], ol["w"], ol["h"]
    if w == 0 or h == 0:
        out.tofile(os.path.join(folder, cid + ".out"))
        return
    # Pad wide enough for the whole region and its 5 x 5 windows.
    p = 2 + max(0, -x0, -y0, x0 + w - W, y0 + h - H)
    # reflect: mirror without repeating the edge; an axis of one pixel
    # repeats it.
    padded = np.pad(plane, p, mode="reflect")
    padded = padded.astype(f32)

    def at(dx, dy):
        return padded[p + y0 + dy:p + y0 + dy + h, p + x0 + dx:p + x0 + dx + w]

    c = at(0, 0)
    cross = [at(2, 0), at(0, 2), at(-2, 0), at(0, -2)]
    diag = [at(-1, 1), at(1, 1), at(1, -1), at(-1, -1)]

    def chain(s, low):
        r = s[0]
        for v in s[1:]:
            r = np.where(r < v, r, v) if low else np.where(r > v, r, v)
        return r

    xs = x0 + np.arange(w)[None, :]
    ys = y0 + np.arange(h)[:, None]
    cross_site = ((xs + ys) % 2) == (0 if rggb else 1)
    lo = np.where(cross_site, chain(cross, True), chain(diag, True)).astype(f32)
    hi = np.where(cross_site, chain(cross, False), chain(diag, False)).astype(f32)
    inner = None
    outer = None
    for dy in range(-2, 3):
        for dx in range(-2, 3):
            d = max(abs(dx), abs(dy))
            if d == 0:
                continue
            v = at(dx, dy)
            if d == 1:
                inner = v if inner is None else (inner + v).astype(f32)
            else:
                outer = v if outer is None else (outer + v).astype(f32)
    with np.errstate(all="ignore"):
        slope = np.abs((inner * f32(0.125)) / (outer * f32(0.0625)) - f32(1)).astype(f32)

        def deviates(s, t):
            ratio = (s / c).astype(f32)
            if qo8:
                return np.abs(ratio.astype(np.float64) - 1.0) > np.float64(t)
            return np.abs(ratio - f32(1)).astype(f32) > t

        total = (slope + hot_t).astype(f32)
        hot = (hi < c) & deviates(hi, hot_t) & (np.isnan(total) | (total <= f32(1)))
        cool = (lo > c) & deviates(lo, cool_t)
        if slope_test:
            cool = cool & (slope > cool_t)
    res = np.where(bcool & cool, lo, np.where(bhot & hot, hi, c)).astype(f32)
    block = out.copy()
    base = ol["off"] + (xs - x0) * ol["sx"] + (ys - y0) * ol["sy"]
    block[base] = res
    block.tofile(os.path.join(folder, cid + ".out"))


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as f:
        for line in f:
            if line.strip():
                run_case(folder, line.split())


if __name__ == "__main__":
    main()
