#!/usr/bin/python3
"""numpy peers of bench_color_tone on a 6000 x 4000 three-plane float32 image
of values in [0, 1000): the same vectorised float32 expressions as the
brightness, inversion, colour balance, colour matrix and posterisation, a
rank equalisation of one plane through argsort (and of a plane of 16-bit
counts held as floats), and a float64 model of the
hue adjustment on one million pixels (scaled to the whole image); the best of
three runs each (two for the slow ones), as "name ms" lines (numpy runs on
one thread)."""
import time

import numpy as np

W, H, P = 6000, 4000, 3
f32 = np.float32


def best(f, n=3):
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def main():
    rng = np.random.default_rng(1)
    image = rng.uniform(0.0, 1000.0, size=(P, H, W)).astype(np.float32)
    out = np.empty_like(image)
    m, to, back, avg, c256, b = f32(0), f32(0.255), f32(1 / 0.255), f32(120), f32(0.25), f32(10)

    def bright():
        for q in range(P):
            d = (image[q] - m) * to
            out[q] = ((d - avg) * c256 + b + d) * back + m

    print("numpy_bright %.3f" % best(bright), flush=True)

    def invert():
        for q in range(P):
            out[q] = (f32(255) - (image[q] - m) * f32(0.001) * f32(255)) * f32(0.003921569) * f32(1000) + m

    print("numpy_invert %.3f" % best(invert), flush=True)

    def balance():
        for q in range(P):
            np.add(image[q], f32(10 * q), out=out[q])

    print("numpy_color_balance %.3f" % best(balance), flush=True)
    A = np.array([[1.2, -0.1, -0.1], [-0.2, 1.3, -0.1], [0.05, -0.25, 1.2]], dtype=np.float32)

    def matrix():
        for i in range(3):
            out[i] = (A[i, 0] * image[0] + A[i, 1] * image[1] + A[i, 2] * image[2]) * f32(0.6) + image[i] * f32(0.4)

    print("numpy_color_matrix %.3f" % best(matrix), flush=True)

    def posterize():
        for q in range(P):
            o = np.clip(image[q] * f32(0.255), f32(0), f32(255))
            out[q] = np.floor(o * f32(0.00390625) * f32(8)) / f32(8) * f32(1000 / 255.0)

    print("numpy_posterize %.3f" % best(posterize), flush=True)

    def equalize():
        v = image[0].ravel()
        order = np.argsort(v, kind="stable")
        res = np.empty(v.size, dtype=np.float32)
        res[order] = (np.arange(v.size) * (1000.0 / v.size)).astype(np.float32)

    print("numpy_equalize_argsort %.3f" % best(equalize, 2), flush=True)

    counts = rng.integers(0, 65536, size=(H, W)).astype(np.float32)

    def equalize_counts():
        v = counts.ravel()
        order = np.argsort(v, kind="stable")
        res = np.empty(v.size, dtype=np.float32)
        res[order] = (np.arange(v.size) * (65535.0 / v.size)).astype(np.float32)

    print("numpy_equalize_argsort_16bit %.3f" % best(equalize_counts, 2), flush=True)

    M = np.array([[2.7689, 1.7517, 1.1302], [1.0, 4.5907, 0.0601], [0.0, 0.0565, 5.5943]])
    Minv = np.linalg.inv(M)
    n = 1000000
    rgb = image[:, :1, :].reshape(3, -1)
    rgb = image.reshape(3, -1)[:, :n].astype(np.float64)

    def hue():
        s = rgb.sum(0) / 3.0
        e = np.where(s >= 1e-7, s**1.2, 1.0)
        xyz = M @ (rgb * e) / 5.6508
        f = np.where(xyz > 0.008856, np.cbrt(xyz), 7.78 * xyz + 16 / 116)
        L = np.where(xyz[1] > 0.008856, 116 * f[1] - 16, 903.29 * xyz[1])
        a, bb = 500 * (f[0] - f[1]), 200 * (f[1] - f[2])
        th = np.mod(np.degrees(np.arctan2(bb, a)), 360.0)
        band = (th >= 90) & (th <= 150)
        t2 = np.where(th > 120, 150 - (150 - th) * 20 / 30, 90 + (th - 90) * 40 / 30)
        C = np.hypot(a, bb)
        a = np.where(band, C * np.cos(np.radians(t2)), a)
        bb = np.where(band, C * np.sin(np.radians(t2)), bb)
        fy = (L + 16) / 116
        fx, fz = a / 500 + fy, fy - bb / 200
        x3 = np.stack([fx, fy, fz]) ** 3 * 5.6508
        r = np.maximum(Minv @ x3, 0)
        s2 = r.sum(0) / 3
        r = r * np.where(s2 >= 1e-7, s2 ** (1 / 2.2 - 1), 1.0)
        np.clip(r, 0, 1000).astype(np.float32)

    print("numpy_hue_model %.3f" % (best(hue, 2) * (W * H / n)), flush=True)


if __name__ == "__main__":
    main()
