#!/usr/bin/python3
"""numpy.linalg.lstsq on the surface fits' benchmark samples.

bench_fitting_numpy.py REPEATS
prints two lines per run: the seconds of one 99-point parabolic fit and of
one 100-point quartic fit, each the mean of 200 fits. The samples are those
of Samples in bench_fitting.cpp.
"""
import sys
import time

import numpy as np


def samples(n):
    i = np.arange(n, dtype=np.float64)
    x = (i * 61.0) % 6000.0
    y = (i * 37.0 + 11.0) % 4000.0
    u, v = x / 6000.0 - 0.5, y / 4000.0 - 0.5
    z = 1000.0 - 300.0 * (u * u + v * v) + 20.0 * u + (i % 7)
    return x, y, z


def parabolic(x, y):
    return np.column_stack([x * x + y * y, x, y, np.ones_like(x)])


def quartic(x, y):
    return np.column_stack([x ** (d - k) * y ** k for d in range(5) for k in range(d + 1)])


def main():
    repeats = int(sys.argv[1])
    cases = [(parabolic, samples(99)), (quartic, samples(100))]
    for _ in range(repeats):
        for design, (x, y, z) in cases:
            t0 = time.perf_counter()
            for _ in range(200):
                np.linalg.lstsq(design(x, y), z, rcond=None)
            print("%.9f" % ((time.perf_counter() - t0) / 200), flush=True)


if __name__ == "__main__":
    main()
