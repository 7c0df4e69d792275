#!/usr/bin/python3
"""PyWavelets peer of bench_wavelet_color_shift: the same float32 plane
(LUMIVEX_BENCH_WAVELET_SIZE square, 4096 by default), decomposed by
pywt.wavedec2('db4', level=5) with periodic extension, its details weighted
by the same depths and recomposed by pywt.waverec2; the best of three runs,
as a "name ms" line."""
import os
import time

import numpy as np
import pywt

N = int(os.environ.get("LUMIVEX_BENCH_WAVELET_SIZE", "4096"))
DEPTHS = [1.5, 1.2, 1.0, 0.8, 0.6]  # finest first


def plane():
    y, x = np.mgrid[0:N, 0:N].astype(np.float64)
    return (1000 + 0.05 * x + 0.03 * y + 5 * np.sin(0.37 * x + 0.11 * y)).astype(np.float32)


def run(img):
    coeffs = pywt.wavedec2(img, "db4", mode="periodization", level=5)
    # coeffs[1] is the coarsest detail level, coeffs[-1] the finest.
    out = [coeffs[0]]
    for k, details in enumerate(coeffs[1:]):
        w = np.float32(DEPTHS[4 - k])
        out.append(tuple(d * w for d in details))
    return pywt.waverec2(out, "db4", mode="periodization")


def main():
    img = plane()
    times = []
    for _ in range(3):
        t0 = time.perf_counter()
        run(img)
        times.append(time.perf_counter() - t0)
    print("pywt_wavedec2_waverec2 %.4f" % (min(times) * 1e3), flush=True)


if __name__ == "__main__":
    main()
