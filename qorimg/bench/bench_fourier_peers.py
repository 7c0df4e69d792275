#!/usr/bin/python3
"""pywt peers of bench_fourier: five levels of a 6000 x 4000 float32 plane
(the engine's buffer, 6016 x 4000) decomposed with wavedec2 and composed
back with waverec2, Daubechies 2 with periodic extension as the engine
does; the best of three runs each, as "name ms" lines (pywt runs on one
thread)."""
import time

import numpy as np
import pywt


def best(f, n=3):
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def main():
    rng = np.random.default_rng(1)
    plane = rng.uniform(0.0, 1000.0, size=(4000, 6016)).astype(np.float32)
    coeffs = pywt.wavedec2(plane, "db2", mode="periodization", level=5)
    print("pywt_wavedec2 %.3f" % best(lambda: pywt.wavedec2(plane, "db2", mode="periodization", level=5)),
          flush=True)
    print("pywt_waverec2 %.3f" % best(lambda: pywt.waverec2(coeffs, "db2", mode="periodization")), flush=True)


if __name__ == "__main__":
    main()
