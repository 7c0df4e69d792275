#!/usr/bin/python3
"""The reduced preview mosaic by numpy strided means, vectorised: the
mosaic cut into 2n x 2n blocks, each colour site the mean of its samples in
the block's first n rows and columns.

bench_preview_mosaic_numpy.py WIDTH HEIGHT N REPEATS
prints one line per run: the seconds numpy took.
The values are those of MosaicValue in bench_preview_mosaic.cpp.
"""
import sys
import time

import numpy as np


def mosaic(width, height):
    i = np.arange(width * height, dtype=np.uint64)
    with np.errstate(over="ignore"):
        z = (i * np.uint64(2654435761)) & np.uint64(0xFFFFFFFF)
    return (z.astype(np.float64) * (16383.0 / 4294967296.0)).astype(np.float32).reshape(height, width)


def reduce(a, n):
    h, w = a.shape
    bh, bw = h // (2 * n), w // (2 * n)
    blocks = a[: bh * 2 * n, : bw * 2 * n].reshape(bh, 2 * n, bw, 2 * n)
    out = np.empty((2 * bh, 2 * bw), dtype=np.float32)
    for sy in (0, 1):
        for sx in (0, 1):
            out[sy::2, sx::2] = blocks[:, sy : sy + n : 2, :, sx : sx + n : 2].mean(axis=(1, 3), dtype=np.float64)
    return out


def main():
    width, height, n, repeats = map(int, sys.argv[1:5])
    a = mosaic(width, height)
    for _ in range(repeats):
        t0 = time.perf_counter()
        reduce(a, n)
        print("%.6f" % (time.perf_counter() - t0), flush=True)


if __name__ == "__main__":
    main()
