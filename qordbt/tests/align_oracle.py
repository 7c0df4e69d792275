#!/usr/bin/python3
"""Writes star fields moved by known sub-pixel amounts: frame0.fts is the
reference (Gaussian stars on a flat sky), frameN.fts is it moved by
scipy.ndimage.shift. Prints one line per moved frame: index, dx, dy (the
movement in pixels, x to the right, y down the rows).

With "drift", writes drift0.fts .. drift4.fts instead: one star moving by
DRIFT pixels per frame, and prints index, x, y of the star in each.

With "rotate", writes turn0.fts (a denser field) and turn1.fts, the same
stars turned by TURN degrees about the image centre (drawn at their turned
places), and prints the places of the two stars farthest apart in both:
x0 y0 x1 y1 per line, frame 0 first.

Usage: align_oracle.py DIR [drift|rotate]
"""
import sys

import numpy as np
from astropy.io import fits
from scipy import ndimage

WIDTH, HEIGHT = 72, 56
STARS = [(20.3, 15.6, 900.0), (47.8, 22.1, 600.0), (33.4, 38.7, 750.0), (55.2, 40.5, 400.0)]
SHIFTS = [(1.3, -0.7), (-2.25, 1.6), (0.4, 2.9)]


DRIFT = (3.0, 2.0)


def drift(out):
    yy, xx = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float64)
    for i in range(5):
        x, y = 12.3 + DRIFT[0] * i, 14.6 + DRIFT[1] * i
        frame = 100.0 + 800.0 * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / (2 * 1.4**2))
        fits.PrimaryHDU(frame.astype(np.float32)).writeto(f"{out}/drift{i}.fts", overwrite=True)
        print(i, repr(x), repr(y))


TURN = 2.0


def rotate(out):
    size = 256
    rng = np.random.default_rng(3)
    stars = [(x, y, p) for x, y, p in zip(rng.uniform(12, size - 12, 60), rng.uniform(12, size - 12, 60),
                                           rng.uniform(200, 900, 60))]
    # The two stars farthest apart first: their points give the best angle.
    pairs = [(np.hypot(a[0] - b[0], a[1] - b[1]), i, j) for i, a in enumerate(stars) for j, b in enumerate(stars)]
    _, i, j = max(pairs)
    stars = [stars[i], stars[j]] + [s for k, s in enumerate(stars) if k not in (i, j)]
    c = (size - 1) / 2
    t = np.radians(TURN)
    turned = [(c + np.cos(t) * (x - c) - np.sin(t) * (y - c), c + np.sin(t) * (x - c) + np.cos(t) * (y - c), p)
              for x, y, p in stars]
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float64)
    for i, field in enumerate((stars, turned)):
        frame = np.full((size, size), 100.0)
        for x, y, p in field:
            frame += p * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / (2 * 1.5**2))
        fits.PrimaryHDU(frame.astype(np.float32)).writeto(f"{out}/turn{i}.fts", overwrite=True)
    for field in (stars, turned):
        print(repr(field[0][0]), repr(field[0][1]), repr(field[1][0]), repr(field[1][1]))


def main():
    out = sys.argv[1]
    if sys.argv[2:] == ["drift"]:
        drift(out)
        return
    if sys.argv[2:] == ["rotate"]:
        rotate(out)
        return
    yy, xx = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float64)
    ref = np.full((HEIGHT, WIDTH), 100.0)
    for x, y, peak in STARS:
        ref += peak * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / (2 * 1.6**2))
    fits.PrimaryHDU(ref.astype(np.float32)).writeto(f"{out}/frame0.fts", overwrite=True)
    for i, (dx, dy) in enumerate(SHIFTS, start=1):
        moved = ndimage.shift(ref, (dy, dx), order=3, mode="nearest")
        fits.PrimaryHDU(moved.astype(np.float32)).writeto(f"{out}/frame{i}.fts", overwrite=True)
        print(i, repr(dx), repr(dy))


if __name__ == "__main__":
    main()
