#!/usr/bin/python3
"""The peers of bench_calibration_dialogs: numpy's min, max, mean and std of every
plane of a 6000 x 4000 three-plane float image (the information dialog's
statistics), and numpy.maximum(F - D, 0) of two such images (the flat's
dark subtraction).

bench_calibration_dialogs_numpy.py stats|subtract REPEATS
prints one line per run: the seconds numpy took. The values are those of
Value in bench_calibration_dialogs.cpp.
"""
import sys
import time

import numpy as np

W, H, P = 6000, 4000, 3


def image(seed):
    i = np.arange(W * H * P, dtype=np.uint64) + np.uint64(seed)
    with np.errstate(over="ignore"):
        z = (i * np.uint64(2654435761)) & np.uint64(0xFFFFFFFF)
    return (z.astype(np.float64) * (65535.0 / 4294967296.0)).astype(np.float32).reshape(P, H, W)


def main():
    kind, repeats = sys.argv[1], int(sys.argv[2])
    a = image(0)
    b = image(7) if kind == "subtract" else None
    for _ in range(repeats):
        t0 = time.perf_counter()
        if kind == "stats":
            for p in range(P):
                plane = a[p]
                plane.min(), plane.max(), plane.mean(dtype=np.float64), plane.std(dtype=np.float64)
        else:
            np.maximum(a - b, 0)
        print("%.6f" % (time.perf_counter() - t0), flush=True)


if __name__ == "__main__":
    main()
