#!/usr/bin/python3
"""numpy's dark subtraction, the peer of bench_dark: np.maximum(a - d, 0) on
float32 planes of the given shape, repeated; prints "name milliseconds" (the
median of the repeats) for each case.

    dark_peer.py NAME PLANES HEIGHT WIDTH [NAME PLANES HEIGHT WIDTH ...]
"""
import sys
import time

import numpy as np


def main():
    args = sys.argv[1:]
    rng = np.random.default_rng(1)
    for i in range(0, len(args), 4):
        name, planes, h, w = args[i], int(args[i + 1]), int(args[i + 2]), int(args[i + 3])
        a = rng.random((planes, h, w), dtype=np.float32) * 1000
        d = rng.random((planes, h, w), dtype=np.float32) * 100
        times = []
        for _ in range(5):
            t0 = time.perf_counter()
            out = np.maximum(a - d, np.float32(0))
            times.append((time.perf_counter() - t0) * 1e3)
            del out
        times.sort()
        print(name, "%.4f" % times[len(times) // 2])


if __name__ == "__main__":
    main()
