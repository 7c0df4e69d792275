#!/usr/bin/python3
"""numpy.histogram of the three planes of the drawer's benchmark image.

bench_histogram_numpy.py WIDTH HEIGHT BINS MIN MAX REPEATS
prints one line per run: the seconds numpy took for the three planes.
The values are those of PlaneValue in bench_histogram.cpp.
"""
import sys
import time

import numpy as np


def plane(width, height, p):
    i = np.arange(width * height, dtype=np.uint64) + np.uint64(p * width * height)
    with np.errstate(over="ignore"):
        z = (i * np.uint64(2654435761)) & np.uint64(0xFFFFFFFF)
    return (z.astype(np.float64) * (65535.0 / 4294967296.0)).astype(np.float32).reshape(height, width)


def main():
    width, height, bins = map(int, sys.argv[1:4])
    lo, hi = map(float, sys.argv[4:6])
    repeats = int(sys.argv[6])
    planes = [plane(width, height, p) for p in range(3)]
    for _ in range(repeats):
        t0 = time.perf_counter()
        for a in planes:
            np.histogram(a, bins=bins, range=(lo, hi))
        print("%.6f" % (time.perf_counter() - t0), flush=True)


if __name__ == "__main__":
    main()
