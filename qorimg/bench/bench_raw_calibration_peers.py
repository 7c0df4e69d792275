#!/usr/bin/python3
"""Peers of bench_raw_calibration on the same sizes: the quartic and
paraboloid surfaces (division and subtraction) as numpy float64 expressions,
the dark interpolation by score in numpy, and Pillow's quantize(256) of an RGB
image; the best of three runs each, "name ms"."""
import os
import time

import numpy as np

SMALL = "LUMIVEX_BENCH_SMALL" in os.environ
W, H = (1500, 1000) if SMALL else (6000, 4000)


def best(f, n=3):
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def main():
    rng = np.random.default_rng(1)
    m = rng.uniform(1000, 3000, size=(H, W)).astype(np.float32)
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    k = [1e-3 / (1 + j) for j in range(15)]

    def quartic():
        S = (k[0] + k[1] * x + k[2] * y + k[3] * x * x + k[4] * x * y + k[5] * y * y + k[6] * x * x * x +
             k[7] * x * x * y + k[8] * x * y * y + k[9] * y * y * y + k[10] * x * x * x * x + k[11] * x * x * x * y +
             k[12] * x * x * y * y + k[13] * x * y * y * y + k[14] * y * y * y * y)
        u = 1.0
        return ((k[0] + u) / (S + u) * (m + u) - u).astype(np.float32)

    def paraboloid():
        S = 2000 + 1e-4 * ((x - W // 2) ** 2 + (y - H // 2) ** 2)
        return (m - S + 2000).astype(np.float32)

    print("numpy_quartic %.3f" % best(quartic), flush=True)
    print("numpy_paraboloid %.3f" % best(paraboloid), flush=True)

    p = rng.uniform(0, 800, size=(3, H, W)).astype(np.float32)
    q = rng.uniform(0, 1600, size=(3, H, W)).astype(np.float32)

    def dark():
        p64, q64 = p.astype(np.float64), q.astype(np.float64)
        t = 0.5 * (q64 - p64) + p64
        return np.clip(t, np.minimum(p64, q64), np.maximum(p64, q64)).astype(np.float32)

    print("numpy_dark_interpolation %.3f" % best(dark), flush=True)
    try:
        from PIL import Image
        d = rng.normal(0.0, 40.0, size=(H, W, 3)) * np.array([0.5, 1.0, 1.5])
        img = Image.fromarray(np.clip(128 + d, 0, 255).astype(np.uint8), "RGB")
        print("pillow_quantize %.3f" % best(lambda: img.quantize(256), 2), flush=True)
    except ImportError:
        pass


if __name__ == "__main__":
    main()
