#!/usr/bin/python3
"""An independent model of the colour composites' two check displays on
sources of one size placed by whole-pixel shifts: the mean of the three
placed channels, and the largest pairwise absolute difference.

usage: three_channel_oracle.py IN OUT
IN: the first line "W H", then one line per source "SX SY V..." (row-major
values). OUT: two lines of W*H values, the mean and the difference.
"""
import sys

import numpy as np


def placed(src, sx, sy):
    h, w = src.shape
    out = np.zeros_like(src)
    for y in range(h):
        for x in range(w):
            u, v = x - sx, y - sy
            if 0 <= u < w and 0 <= v < h:
                out[y, x] = src[v, u]
    return out


def main():
    rows = open(sys.argv[1]).read().split("\n")
    w, h = (int(t) for t in rows[0].split())
    channels = []
    for line in rows[1:4]:
        f = line.split()
        src = np.array([float(t) for t in f[2:]], dtype=np.float64).reshape(h, w)
        channels.append(placed(src, int(f[0]), int(f[1])))
    r, g, b = channels
    mean = (r + g + b) / 3.0
    diff = np.maximum.reduce([np.zeros_like(r), np.abs(r - g), np.abs(g - b), np.abs(b - r)])
    with open(sys.argv[2], "w") as out:
        for a in (mean, diff):
            out.write(" ".join("%.9g" % v for v in a.ravel()) + "\n")


main()
