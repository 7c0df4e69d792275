#!/usr/bin/env python3
"""Peer of bench_filter_misc_ops that is not C++: the contour filter's numpy
model (step 10, the sample positions of the program, levels clamped), for
scale against ContourFilter.

Size as in the C++ program: LUMIVEX_BENCH_SIZE=WxH (default 6000x4000).
Prints the best of LUMIVEX_BENCH_REPEAT (default 3) runs in milliseconds.
"""
import math
import os
import time

import numpy as np


def size():
    s = os.environ.get("LUMIVEX_BENCH_SIZE", "6000x4000")
    w, h = s.split("x")
    return int(w), int(h)


def positions(n):
    out = np.zeros((4, n), dtype=np.int64)
    for v in range(n):
        c = v - 0.666666
        for i in range(4):
            out[i, v] = math.trunc(c)
            c += 0.333333
    return out


def contour(plane, lo, hi, step, rows, cols):
    n = np.float32(max(2, step))
    q = np.float32(n / np.float32(255))
    b = ((plane.astype(np.float64) - lo) / (hi - lo) * 255.0).astype(np.float32)
    level = np.trunc(np.clip(b * q, np.float32(0), n))
    g = [[level[rows[i]][:, cols[j]] for j in range(4)] for i in range(4)]
    e = np.zeros(plane.shape, np.int32)
    for i in range(3):
        for j in range(3):
            tl, tr, bl, br = g[i][j], g[i][j + 1], g[i + 1][j], g[i + 1][j + 1]
            e += (tl != tr).astype(np.int32) + (bl != br) + (tr != bl) + (tl != br)
    s = (e * 255).astype(np.float32) * np.float32(0.11111111)
    return s * np.float32((hi - lo) / 255.0) + np.float32(lo)


def main():
    w, h = size()
    rng = np.random.default_rng(1)
    plane = rng.normal(1000.0, 30.0, (h, w)).astype(np.float32)
    rows, cols = positions(h), positions(w)
    best = math.inf
    for _ in range(int(os.environ.get("LUMIVEX_BENCH_REPEAT", "3"))):
        t = time.perf_counter()
        contour(plane, 0.0, 4000.0, 10, rows, cols)
        best = min(best, time.perf_counter() - t)
    print("numpy contour %dx%d: %.1f ms" % (w, h, best * 1000.0))


if __name__ == "__main__":
    main()
