#!/usr/bin/python3
"""The mean of aligned frames by numpy, for the custom composite.

Usage: custom_oracle.py DIR UNCHECKED
Writes frame0.fts … frame3.fts: noise with a compact star in a dark patch,
the star moved by whole pixels from frame to frame, a minute apart with 20 s
exposures. Writes mean.fts: every checked frame (all but UNCHECKED, -1 none)
moved so that its star lies on frame 0's, pixels moved in from outside 0,
summed and divided by the number of checked frames. Prints the star of
frame 0 and the mid-exposure Julian day of the checked frames.
"""
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.time import Time, TimeDelta

H, W = 36, 48
STAR = (24, 18)
SHIFTS = [(0, 0), (2, 1), (-1, 3), (1, 0)]


def main():
    out, unchecked = sys.argv[1], int(sys.argv[2])
    warnings.simplefilter("ignore")
    rng = np.random.default_rng(11)
    first = Time("2025-03-02T20:00:00", scale="utc")
    frames = []
    for i, (dx, dy) in enumerate(SHIFTS):
        f = rng.uniform(10, 60, (H, W))
        x, y = STAR[0] + dx, STAR[1] + dy
        f[y - 10 : y + 11, x - 10 : x + 11] = 0
        f[y, x] = 400
        for ox, oy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            f[y + oy, x + ox] = 200
        f = f.astype(np.float32)
        frames.append(f.astype(np.float64))
        hdu = fits.PrimaryHDU(f)
        hdu.header["DATE-OBS"] = (first + TimeDelta(60 * i, format="sec")).isot
        hdu.header["EXPTIME"] = 20.0
        hdu.writeto(f"{out}/frame{i}.fts", overwrite=True)
    checked = [i for i in range(len(SHIFTS)) if i != unchecked]
    total = np.zeros((H, W))
    for i in checked:
        dx, dy = SHIFTS[i]
        moved = np.zeros((H, W))
        # result(x, y) = frame(x + dx, y + dy) where that lies inside.
        ys, xs = np.mgrid[0:H, 0:W]
        sx, sy = xs + dx, ys + dy
        inside = (sx >= 0) & (sx < W) & (sy >= 0) & (sy < H)
        moved[inside] = frames[i][sy[inside], sx[inside]]
        total += moved
    fits.PrimaryHDU((total / len(checked)).astype(np.float32)).writeto(f"{out}/mean.fts", overwrite=True)
    start = first + TimeDelta(60 * checked[0], format="sec")
    end = first + TimeDelta(60 * checked[-1] + 20, format="sec")
    print(STAR[0], STAR[1], repr((start.jd + end.jd) / 2))


if __name__ == "__main__":
    main()
