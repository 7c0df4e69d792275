#!/usr/bin/python3
"""numpy peers of bench_tone: np.histogram with 65535 bins and np.take through
a 4096-entry table on a 6000 x 4000 float32 plane of values in [0, 30000),
the best of five runs each, in ms (numpy runs on one thread)."""
import time

import numpy as np

W, H, BINS, TABLE, TOP = 6000, 4000, 65535, 4096, 30000.0


def best(f, n=5):
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def main():
    rng = np.random.default_rng(1)
    plane = rng.uniform(0.0, TOP, size=(H, W)).astype(np.float32)
    table = (np.arange(TABLE, dtype=np.float32) / np.float32(TABLE - 1) * np.float32(0.9)).astype(np.float32)
    hist = best(lambda: np.histogram(plane, bins=BINS, range=(0.0, TOP)))
    n1 = np.float32(TABLE - 1)

    def tone():
        v = plane / np.float32(TOP)
        idx = np.clip(v * n1, 0, n1).astype(np.int32)
        return np.take(table, idx) * np.float32(TOP)

    take = best(tone)
    print("np.histogram 65535 bins: %.1f ms" % hist)
    print("tone curve with np.take (normalise, index, take, scale): %.1f ms" % take)


if __name__ == "__main__":
    main()
