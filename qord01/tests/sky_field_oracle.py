#!/usr/bin/env python3
"""Three float planes of one star field and the automatic sky choice on
their colour composite, for the auto stretch dialog's test.

usage: sky_field_oracle.py OUTDIR

Writes red.raw, green.raw and blue.raw (float32, row-major, 1600 x 1200):
a sky with a mild gradient, 333 Gaussian stars, photon (shot) noise and
read noise. Prints the rectangle (left top right bottom) the sky rule
chooses on the composite of the three planes, or "none": the median block
mean M and deviation D of 8 x 8 blocks over the image without its outer
eighths and central quarter, then the first block of 128, 64, 32 or 16
pixels whose mean (over the planes) is at most M and whose deviation (the
planes' mean scatter about the block's fitted plane, over n - 3) is at most
D.
"""
import sys

import numpy as np

W, H = 1600, 1200


def planes():
    rng = np.random.default_rng(164)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float64)
    xs, ys = rng.uniform(0, W, 333), rng.uniform(0, H, 333)
    amps, sig = 10 ** rng.uniform(2, 4, 333), rng.uniform(1.2, 2.5, 333)
    out = []
    for p in range(3):
        plane = 1000.0 + 100 * p + 150.0 * (xx / W + 0.5 * yy / H)
        for x, y, a, s in zip(xs, ys, amps, sig):
            box = (slice(max(0, int(y) - 15), min(H, int(y) + 16)), slice(max(0, int(x) - 15), min(W, int(x) + 16)))
            plane[box] += a * np.exp(-((xx[box] - x) ** 2 + (yy[box] - y) ** 2) / (2 * s * s))
        plane = rng.poisson(plane).astype(np.float64) + rng.normal(0, 10, plane.shape)
        out.append(plane.astype(np.float32))
    return np.array(out)


def choose(img):
    img = img.astype(np.float64)
    n, h, w = img.shape
    w8, h8 = w // 8, h // 8
    area = (w8, h8, w - w8, h - h8)
    ex = (w // 2 - w8, h // 2 - h8, w // 2 + w8, h // 2 + h8)

    def blocks(a, k):
        yy, xx = np.mgrid[0:a, 0:a]
        A = np.stack([np.ones(a * a), xx.ravel(), yy.ravel()], axis=1)
        found, pitch, y = [], a * k, area[1]
        while y + pitch < area[3]:
            x = area[0]
            while x + pitch < area[2]:
                if not (ex[0] <= x < ex[2] and ex[1] <= y < ex[3]):
                    b = img[:, y:y + a, x:x + a].reshape(n, -1)
                    fit = np.linalg.lstsq(A, b.T, rcond=None)[0]
                    resid = ((b.T - A @ fit) ** 2).sum(axis=0)
                    found.append((x, y, b.mean(axis=1).mean(), np.sqrt(resid / (a * a - 3)).mean()))
                x += pitch
            y += pitch
        return found

    m = max(w, h) // 2048
    stats = blocks(8, 2 if m == 0 else 2 * m)
    D = sorted(s[3] for s in stats)[len(stats) // 2]
    M = sorted(s[2] for s in stats)[len(stats) // 2]
    for a in (128, 64, 32, 16):
        for x, y, mean, sd in blocks(a, max(1, max(w, h) // 2048)):
            if mean <= M and sd <= D:
                return x, y, x + a, y + a
    return None


def main():
    out = sys.argv[1]
    img = planes()
    for name, plane in zip(("red", "green", "blue"), img):
        plane.tofile(f"{out}/{name}.raw")
    rect = choose(img)
    print("none" if rect is None else "%d %d %d %d" % rect)


if __name__ == "__main__":
    main()
