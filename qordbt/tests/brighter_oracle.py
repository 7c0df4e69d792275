#!/usr/bin/python3
"""Lighten and darken composites of small frames by numpy.

Usage: brighter_oracle.py DIR UNCHECKED
Writes frame0.fts … frame4.fts (positive noise, one bright streak each, a
minute apart, 20 s exposures) and the expected results with frame 0 as the
base and the frame numbered UNCHECKED (-1: none) left out: max.fts
(numpy.maximum.reduce), min.fts (numpy.minimum.reduce), add2.fts and
add3.fts (additive lighten with groups of 2 and 3: the base against the sum
of each checked frame and the next checked ones, for every frame that has
the whole group's rows after it). Prints the mid-exposure Julian day.
"""
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.time import Time, TimeDelta

N, H, W = 5, 13, 17


def main():
    out, unchecked = sys.argv[1], int(sys.argv[2])
    warnings.simplefilter("ignore")
    rng = np.random.default_rng(5)
    first = Time("2024-08-12T22:00:00", scale="utc")
    frames = []
    for i in range(N):
        f = rng.uniform(10, 50, (H, W))
        f[i * 2, :] += 300  # a trail in another row of each frame
        f = f.astype(np.float32)
        frames.append(f.astype(np.float64))
        hdu = fits.PrimaryHDU(f)
        hdu.header["DATE-OBS"] = (first + TimeDelta(60 * i, format="sec")).isot
        hdu.header["EXPTIME"] = 20.0
        hdu.writeto(f"{out}/frame{i}.fts", overwrite=True)
    checked = [i for i in range(N) if i != unchecked]
    used = [frames[i] for i in checked]
    results = {"max": np.maximum.reduce(used), "min": np.minimum.reduce(used)}
    for m in (2, 3):
        best = frames[0].copy()
        for i in checked:
            if N < i + m:
                break
            group = [i] + [j for j in range(i + 1, N) if j in checked][: m - 1]
            best = np.maximum(best, sum(frames[j] for j in group))
        results["add%d" % m] = best
    for name, data in results.items():
        fits.PrimaryHDU(data.astype(np.float32)).writeto(f"{out}/{name}.fts", overwrite=True)
    n = len(checked)
    start = first + TimeDelta(60 * checked[0], format="sec")
    end = first + TimeDelta(60 * checked[-1] + 20, format="sec")
    print(repr(((start.jd + end.jd) / 2)), n)


if __name__ == "__main__":
    main()
