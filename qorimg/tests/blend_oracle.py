#!/usr/bin/python3
"""Expected results of blending a processed image with its source through a
mask and a selection, computed with numpy in float32.

Usage: blend_oracle.py <folder>

<folder>/cases.txt holds one case per line, fields separated by blanks:
    <id> <W> <H> <planes> <source planes> <P file> <S file> <M file or -> <m0> <m1>
    <rect l,t,r,b> <selection none|box|ellipse> <sel rect l,t,r,b> <sel reverse 0|1> <mask reverse 0|1>
Files hold float32 planes (row after row, plane after plane); m0, m1 are
the hex digits of the float32 bits of the mask's level window. The script
writes <folder>/<id>.out: the whole expected image, float32.

Selection spans follow the line table of a selection of height H (lines
0..H addressable): every line empty, then box lines top..bottom-1 select
columns left..right inclusive; ellipse lines the truncated half width
around the centre (a single pixel where the line lies outside the curve).
"""
import math
import os
import sys

import numpy as np

f32 = np.float32


def bits(text):
    return np.array([int(text, 16)], dtype=np.uint32).view(np.float32)[0]


def spans(kind, rect, w, h):
    sel = np.zeros((h, w), dtype=bool)
    left, top, right, bottom = rect
    if kind == "box":
        for y in range(top, bottom):
            if 0 <= y <= h:
                if y < h:
                    lo, hi = max(left, 0), min(right, w - 1)
                    if lo <= hi:
                        sel[y, lo:hi + 1] = True
    else:
        cx = int((left + right) / 2)
        cy = int((top + bottom) / 2)
        for y in range(top, bottom):
            t = (y - cy) / (bottom - cy)
            f = 1.0 - t * t
            if f <= 0:
                lo = hi = cx
            else:
                half = int(math.sqrt(f) * (right - cx))
                lo, hi = cx - half, cx + half
            if 0 <= y < h:
                lo2, hi2 = max(lo, 0), min(hi, w - 1)
                if lo2 <= hi2:
                    sel[y, lo2:hi2 + 1] = True
    return sel


def blend(p, s, m, m0, m1, reverse):
    k = f32(1) / (m1 - m0)
    w = np.minimum(np.maximum((m - m0) * k, f32(0)), f32(1))
    if reverse:
        return p + w * (s - p)
    return s + w * (p - s)


def main(folder):
    for line in open(os.path.join(folder, "cases.txt")):
        f = line.split()
        if not f:
            continue
        cid, w, h, planes, splanes = f[0], int(f[1]), int(f[2]), int(f[3]), int(f[4])
        p = np.fromfile(os.path.join(folder, f[5]), dtype="<f4").reshape(planes, h, w)
        s = np.fromfile(os.path.join(folder, f[6]), dtype="<f4").reshape(splanes, h, w)
        m = None if f[7] == "-" else np.fromfile(os.path.join(folder, f[7]), dtype="<f4").reshape(h, w)
        m0, m1 = bits(f[8]), bits(f[9])
        rect = [int(v) for v in f[10].split(",")]
        kind = f[11]
        srect = [int(v) for v in f[12].split(",")]
        srev, mrev = f[13] == "1", f[14] == "1"
        out = p.copy()
        l, t, r, b = rect
        keep = None
        if kind != "none":
            keep = spans(kind, srect, w, h)
            if srev:
                keep = ~keep
        for pl in range(planes):
            q = min(pl, splanes - 1)
            P, S = p[pl, t:b, l:r], s[q, t:b, l:r]
            if m is None:
                res = np.where(keep[t:b, l:r], P, S)
            else:
                M = m[t:b, l:r]
                res = P if m0 == m1 else blend(P, S, M, m0, m1, mrev)
                if keep is not None:
                    res = np.where(keep[t:b, l:r], res, S)
            out[pl, t:b, l:r] = res
        out.astype("<f4").tofile(os.path.join(folder, cid + ".out"))


if __name__ == "__main__":
    main(sys.argv[1])
