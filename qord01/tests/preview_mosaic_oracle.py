#!/usr/bin/python3
"""The reduced preview mosaic by numpy strided means: each pixel (x, y) the
float32 mean of rows r0, r0 + step, ... below r0 + n and columns c0, ...
below c0 + n, r0 = (y // 2) * 2n + y % 2, c0 likewise.

usage: preview_mosaic_oracle.py IN.f32 W H N STEP OUT.f32
"""
import sys

import numpy as np


def main():
    src, w, h, n, step, out = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
    a = np.fromfile(src, dtype=np.float32).reshape(h, w).astype(np.float64)
    ow, oh = w // n, h // n
    res = np.zeros((oh, ow), dtype=np.float32)
    for y in range(oh):
        r0 = (y // 2) * 2 * n + y % 2
        rows = a[r0:min(r0 + n, h):step]
        for x in range(ow):
            c0 = (x // 2) * 2 * n + x % 2
            res[y, x] = np.float32(rows[:, c0:min(c0 + n, w):step].mean())
    res.tofile(out)


if __name__ == "__main__":
    main()
