#!/usr/bin/python3
"""numpy peer of bench_flattening: the same image, the same 100 points, the
sampling (a bilinear reduction to a longer side of 1024 pixels with
scipy.ndimage.zoom, box medians of half-size max(w // 50, h // 50) // 2,
luminance of the plane medians) and the fit (planar normal equations by
numpy.linalg.solve; the quartic by numpy.linalg.lstsq); the best of five
runs each, as "name ms" lines."""
import os
import time

import numpy as np
from scipy import ndimage

W = int(os.environ.get("LUMIVEX_BENCH_FLAT_WIDTH", "4000"))
H = int(os.environ.get("LUMIVEX_BENCH_FLAT_HEIGHT", "3000"))


def image():
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    dx, dy = x - 0.5 * W, y - 0.5 * H
    base = -1e-4 * (dx * dx + dy * dy) + 0.05 * x + 5 * np.sin(0.37 * x + 0.11 * y)
    return np.stack([(1000 + 100 * p + base).astype(np.float32) for p in range(3)])


def points():
    return [(W // 20 + i * W // 10, H // 20 + j * H // 10) for j in range(10) for i in range(10)]


def samples(img):
    s = min(1024 / H, 1024 / W) if W > 1024 or H > 1024 else 1.0
    w, h = int(W * s), int(H * s)
    small = np.stack([ndimage.zoom(p, (h / H, w / W), order=1) for p in img])
    half = max(w // 50, h // 50) // 2
    xs, ys, zs = [], [], []
    for px, py in points():
        x, y = int(px * s), int(py * s)
        l, r = np.clip([x - half, x + half + 1], 0, w - 1)
        t, b = np.clip([y - half, y + half + 1], 0, h - 1)
        box = small[:, t:b, l:r].reshape(3, -1)
        med = np.sort(box, axis=1)[:, box.shape[1] // 2]
        xs.append(x), ys.append(y), zs.append(0.299 * med[0] + 0.587 * med[1] + 0.114 * med[2])
    return np.array(xs, float), np.array(ys, float), np.array(zs), s


def planar(img):
    x, y, z, s = samples(img)
    t = np.stack([x, y, np.ones_like(x)])
    return np.linalg.solve(t @ t.T, t @ z) * np.array([s, s, 1])


def quartic(img):
    x, y, z, s = samples(img)
    terms = [(0, 0), (1, 0), (0, 1), (2, 0), (1, 1), (0, 2), (3, 0), (2, 1), (1, 2), (0, 3),
             (4, 0), (3, 1), (2, 2), (1, 3), (0, 4)]
    design = np.stack([x ** i * y ** j for i, j in terms], axis=1)
    k, *_ = np.linalg.lstsq(design, z, rcond=None)
    return k * np.array([s ** (i + j) for i, j in terms])


def main():
    img = image()
    for name, f in [("planar", planar), ("quartic", quartic)]:
        times = []
        for _ in range(5):
            t0 = time.perf_counter()
            f(img)
            times.append(time.perf_counter() - t0)
        print("numpy_fit_%s %.4f" % (name, min(times) * 1e3), flush=True)


if __name__ == "__main__":
    main()
