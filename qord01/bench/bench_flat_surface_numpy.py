#!/usr/bin/python3
"""numpy's version of one sample-graph point drag on a reduced colour image.

bench_flat_surface_numpy.py REPEATS
prints one line per run: the seconds of one drag (100 box medians per
plane, their grey values, the quartic lstsq fit and the surface evaluated
at every sixth pixel in both directions), the mean of 20 drags. The image
and points are those of bench_flat_surface.cpp.
"""
import sys
import time

import numpy as np

W, H, R = 1024, 683, 10


def image():
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    planes = [1000.0 - 0.0004 * ((x - 500) ** 2 + (y - 300) ** 2) + 30 * p + ((x * 7 + y * 3 + p) % 11)
              for p in range(3)]
    return np.stack(planes).astype(np.float32)


def points():
    i = np.arange(100)
    return (i * 97) % W, (i * 59 + 13) % H


def drag(img, px, py, gx, gy):
    z = np.empty(len(px))
    for k, (x, y) in enumerate(zip(px, py)):
        l, r = min(W - 1, max(0, x - R)), min(W - 1, max(0, x + R + 1))
        t, b = min(H - 1, max(0, y - R)), min(H - 1, max(0, y + R + 1))
        box = img[:, t:b, l:r].reshape(3, -1)
        med = np.sort(box, axis=1)[:, box.shape[1] // 2].astype(np.float64)
        z[k] = 0.299 * med[0] + 0.587 * med[1] + 0.114 * med[2]
    x, y = px.astype(np.float64), py.astype(np.float64)
    a = np.column_stack([x ** (d - k) * y ** k for d in range(5) for k in range(d + 1)])
    c, *_ = np.linalg.lstsq(a, z, rcond=None)
    s = np.zeros_like(gx)
    col = 0
    for d in range(5):
        for k in range(d + 1):
            s += np.float32(c[col]) * gx ** (d - k) * gy ** k
            col += 1
    return s


def main():
    repeats = int(sys.argv[1])
    img = image()
    px, py = points()
    gy, gx = np.mgrid[0:H:6, 0:W:6].astype(np.float32)
    for _ in range(repeats):
        t0 = time.perf_counter()
        for _ in range(20):
            drag(img, px, py, gx, gy)
        print("%.9f" % ((time.perf_counter() - t0) / 20), flush=True)


if __name__ == "__main__":
    main()
