#!/usr/bin/python3
"""The pen's neighbourhood mean and median of every pixel, with numpy.

Usage: pen_oracle.py IMAGE.raw WIDTH HEIGHT OUT.txt

IMAGE.raw holds float32 pixels row after row. For every pixel (row-major)
and every neighbourhood (0 the 4-cross, 1 the 3 x 3 square, 2 the 5 x 5
square without corners) OUT.txt gets one line: x y kind, the weighted means
for the weights 0, 0.5, 1 and 2, and the median of the centre and its
neighbours. A row above the image mirrors about the top edge without
repeating it (-1 is 1), a row below it about the bottom edge repeating it
(h is h - 1); a column beyond a side is taken on the other side of the
pixel (x - k for x + k); where the image is too small for either, the
index is clamped into the image.
"""
import sys

import numpy as np


def offsets(kind):
    if kind == 0:
        return [(-1, 0), (1, 0), (0, -1), (0, 1)]
    r = 1 if kind == 1 else 2
    out = []
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if (dx, dy) == (0, 0) or (r == 2 and abs(dx) == 2 and abs(dy) == 2):
                continue
            out.append((dx, dy))
    return out


def row_of(y, dy, h):
    r = np.abs(y + dy)
    r = np.where(r > h - 1, 2 * h - 1 - r, r)
    return np.clip(r, 0, h - 1)


def col_of(x, dx, w):
    c = x + dx
    c = np.where((c < 0) | (c > w - 1), x - dx, c)
    return np.clip(c, 0, w - 1)


def main():
    path, w, h, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    img = np.fromfile(path, dtype=np.float32).reshape(h, w).astype(np.float64)
    ys, xs = np.mgrid[0:h, 0:w]
    lines = []
    for kind in range(3):
        offs = offsets(kind)
        neigh = np.stack([img[row_of(ys, dy, h), col_of(xs, dx, w)] for dx, dy in offs])
        total = neigh.sum(axis=0)
        n = len(offs)
        means = [(total * wgt + img) / (wgt * n + 1) for wgt in (0.0, 0.5, 1.0, 2.0)]
        median = np.median(np.concatenate([neigh, img[None]]), axis=0)
        for y in range(h):
            for x in range(w):
                vals = " ".join("%.9g" % m[y, x] for m in means)
                lines.append("%d %d %d %s %.9g" % (x, y, kind, vals, median[y, x]))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
