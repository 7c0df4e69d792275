#!/usr/bin/python3
"""Writes frames of equal mean and standard deviation (with a few outliers)
and the stacks numpy and astropy make of them: sum.fts, mean.fts,
median.fts (numpy.median over the frames) and sigma.fts (astropy's
sigma_clip in one iteration about the median with the standard deviation;
the rejected values count as the median in the mean); absdiff.fts is the
largest absolute difference of any frame from the first.

Each frame starts a minute after the one before, exposed for 30 s; the
earliest start and the latest end are printed as Julian days (astropy.time).
With NOEXP the last frame has no EXPTIME.

Usage: stack_oracle.py DIR FRAMES WIDTH HEIGHT SIGMA [NOEXP]
"""
import sys

import warnings

import numpy as np
from astropy.io import fits
from astropy.stats import sigma_clip
from astropy.time import Time, TimeDelta


def main():
    out, count, width, height, sigma = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
    no_exposure = len(sys.argv) > 6 and sys.argv[6] == "NOEXP"
    warnings.simplefilter("ignore")  # a stale leap-second table; these dates need none newer
    first = Time("2024-05-01T20:00:00", scale="utc")
    rng = np.random.default_rng(7)
    frames = []
    for i in range(count):
        f = rng.normal(0, 1, (height, width))
        f[rng.integers(0, height, 6), rng.integers(0, width, 6)] += 25  # cosmic rays
        f = (f - f.mean()) / f.std() * 10 + 100
        f = f.astype(np.float32)
        frames.append(f)
        hdu = fits.PrimaryHDU(f)
        hdu.header["DATE-OBS"] = (first + TimeDelta(60 * i, format="sec")).isot
        if not (no_exposure and i == count - 1):
            hdu.header["EXPTIME"] = 30.0
        hdu.writeto(f"{out}/frame{i}.fts", overwrite=True)
    cube = np.stack(frames).astype(np.float64)
    median = np.median(cube, axis=0)
    clipped = sigma_clip(cube, sigma=sigma, maxiters=1, cenfunc="median", stdfunc="std", axis=0)
    sigma_mean = np.where(clipped.mask, median[None, :, :], cube).mean(axis=0)
    absdiff = np.abs(cube[1:] - cube[0]).max(axis=0)
    stacks = (("sum", cube.sum(axis=0)), ("mean", cube.mean(axis=0)), ("median", median), ("sigma", sigma_mean),
              ("absdiff", absdiff))
    for name, data in stacks:
        fits.PrimaryHDU(data.astype(np.float32)).writeto(f"{out}/{name}.fts", overwrite=True)
    end = first + TimeDelta(60 * (count - 1) + 30, format="sec")
    print(repr(first.jd), repr(end.jd))


if __name__ == "__main__":
    main()
