#!/usr/bin/python3
"""scipy peer of bench_tone_curve_tables: the four tables of five-point
curves at 65536 entries, each a natural CubicSpline built and evaluated at
the table's sample positions (float32, as the program samples them) and
clipped to 0..1; the best of ten runs, as one "name ms" line."""
import time

import numpy as np
from scipy.interpolate import CubicSpline

N = 65536
CURVES = [
    ([0.0, 0.2, 0.45, 0.7, 1.0], [0.0, 0.35, 0.5, 0.8, 1.0]),
    ([0.0, 0.25, 0.5, 0.75, 1.0], [0.0, 0.3, 0.55, 0.85, 1.0]),
    ([0.05, 0.3, 0.45, 0.6, 0.9], [0.1, 0.4, 0.3, 0.8, 0.95]),
    ([0.0, 0.1, 0.4, 0.8, 1.0], [0.0, 0.2, 0.4, 0.7, 1.0]),
]


def tables():
    out = []
    for xs, ys in CURVES:
        x = np.array(xs, dtype=np.float32)
        i0, i1 = int(np.float32(N) * x[0]), int(np.float32(N - 1) * x[-1])
        step = (x[-1] - x[0]) / np.float32(i1 - i0)
        at = np.arange(i1 - i0 + 1, dtype=np.float32) * step + x[0]
        cs = CubicSpline(x.astype(np.float64), np.array(ys), bc_type="natural")
        t = np.empty(N, dtype=np.float32)
        t[i0 : i1 + 1] = np.clip(cs(at.astype(np.float64)), 0.0, 1.0)
        t[:i0] = t[i0]
        t[i1 + 1 :] = t[i1]
        out.append(t)
    return out


def main():
    times = []
    for _ in range(10):
        t0 = time.perf_counter()
        tables()
        times.append(time.perf_counter() - t0)
    print("scipy_cubic_spline_tables %.4f" % (min(times) * 1e3), flush=True)


if __name__ == "__main__":
    main()
