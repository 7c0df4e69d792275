#!/usr/bin/python3
"""numpy's times for the operations of bench_image_stats on the same
10000 x 10000 float plane (the same splitmix64 values).

Run with Debian's /usr/bin/python3; prints the best and median of `repeats`
runs of each operation, in milliseconds.
"""
import sys
import time

import numpy as np

WIDTH, HEIGHT, BINS = 10000, 10000, 256
LOWER, UPPER = 0.0, 65536.0


def pixels():
    """splitmix64 over the pixel index, as PixelValue in bench_image_stats.cpp."""
    out = np.empty(WIDTH * HEIGHT, dtype=np.float32)
    step = 10_000_000
    with np.errstate(over="ignore"):
        for start in range(0, out.size, step):
            z = np.arange(start, min(start + step, out.size), dtype=np.uint64)
            z *= np.uint64(0x9E3779B97F4A7C15)
            z = (z ^ (z >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
            z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
            z ^= z >> np.uint64(31)
            out[start:start + z.size] = (z >> np.uint64(32)).astype(np.float64) * (65535.0 / 4294967296.0)
    return out.reshape(HEIGHT, WIDTH)


def timed(name, fn, repeats):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t0) * 1e3)
    times.sort()
    print(f"{name:28s} best {times[0]:9.1f} ms  median {times[len(times) // 2]:9.1f} ms")


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    a = pixels()
    print(f"numpy {np.__version__}, min {a.min()} max {a.max()} mean {a.mean(dtype=np.float64)}")
    timed("min+max", lambda: (np.min(a), np.max(a)), repeats)
    # float64 accumulation, as the image object's means.
    timed("mean", lambda: np.mean(a, dtype=np.float64), repeats)
    timed("mean (float32 pairwise)", lambda: np.mean(a), repeats)
    timed("min+max+mean", lambda: (np.min(a), np.max(a), np.mean(a, dtype=np.float64)), repeats)
    timed("std", lambda: np.std(a, dtype=np.float64), repeats)
    timed("histogram bounds", lambda: np.histogram(a, bins=BINS, range=(LOWER, UPPER)), repeats)
    timed("histogram auto range", lambda: np.histogram(a, bins=BINS), repeats)
    timed("astype(uint16)", lambda: a.astype(np.uint16), repeats)


if __name__ == "__main__":
    main()
