#!/usr/bin/env python3
"""Peer of bench_filter_special that is not C++: scipy.ndimage.rank_filter
over the disc of radius 3 (29 pixels) at the rank the star sharpening's
default takes, for scale against StarSharpFilter radius 3.

Size as in the C++ program: LUMIVEX_BENCH_SIZE=WxH (default 6000x4000).
Prints the best of LUMIVEX_BENCH_REPEAT (default 3) runs in milliseconds.
"""
import os
import time

import numpy as np
import scipy.ndimage as ndi


def size():
    s = os.environ.get("LUMIVEX_BENCH_SIZE", "6000x4000")
    w, h = s.split("x")
    return int(w), int(h)


def main():
    w, h = size()
    rng = np.random.default_rng(1)
    sky = (rng.normal(1000.0, 30.0, (h, w)) + 3000.0 * (rng.integers(0, 400, (h, w)) == 0)).astype(np.float32)
    r = 3
    ys, xs = np.mgrid[-r:r + 1, -r:r + 1]
    disc = xs * xs + ys * ys <= r * r
    best = float("inf")
    for _ in range(int(os.environ.get("LUMIVEX_BENCH_REPEAT", "3"))):
        t = time.perf_counter()
        ndi.rank_filter(sky, 14, footprint=disc, mode="mirror")
        best = min(best, time.perf_counter() - t)
    print("rank_filter radius 3 (29 pixels): %.1f ms" % (best * 1000.0))


if __name__ == "__main__":
    main()
