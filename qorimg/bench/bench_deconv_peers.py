#!/usr/bin/python3
"""scikit-image peers of bench_deconv: richardson_lucy on a 2048 x 2048
plane with 30 iterations and on a 6000 x 4000 plane with 10 (sizes divided
by 4 when LUMIVEX_BENCH_DECONV_SMALL is set), float32 values of 100 to 1100
and the 64 x 64 Gaussian of sigma 2 the operation uses, clip off; one run
each (they take long), as "name ms" lines. scikit-image convolves in
float64 through scipy's FFT convolution."""
import os
import time

import numpy as np
from skimage.restoration import richardson_lucy


def gauss(s, w, h):
    j = np.arange(w)[None, :] - 0.5 * w
    i = np.arange(h)[:, None] - 0.5 * h
    g = np.exp(-(j * j + i * i) / ((s + s) * s))
    return g / g.sum()


def main():
    small = os.environ.get("LUMIVEX_BENCH_DECONV_SMALL", "0") not in ("", "0")
    div = 4 if small else 1
    psf = gauss(2.0, 64, 64)
    rng = np.random.default_rng(7)
    for w, h, n in ((2048 // div, 2048 // div, 30), (6000 // div, 4000 // div, 10)):
        plane = rng.uniform(100.0, 1100.0, size=(h, w)).astype(np.float32)
        t0 = time.perf_counter()
        richardson_lucy(plane, psf, num_iter=n, clip=False)
        print("richardson_lucy_%dx%d_%d %.3f" % (w, h, n, (time.perf_counter() - t0) * 1e3), flush=True)


if __name__ == "__main__":
    main()
