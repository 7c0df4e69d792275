#!/usr/bin/python3
"""Writes small FITS frames for the image-set tests and prints the mid-exposure
Julian day of each dated one (astropy.time), one "name jd" line per file.

Usage: make_frames.py DIR
"""
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.time import Time, TimeDelta

FRAMES = [
    # name, DATE-OBS (None: no time), EXPTIME
    ("dated.fts", "2024-03-10T21:15:30.250", 120.0),
    ("second.fts", "2023-12-31T23:59:10.000", 90.0),
    ("undated.fts", None, 60.0),
]


def star_field(width, height, x, y):
    yy, xx = np.mgrid[0:height, 0:width]
    return (100.0 + 900.0 * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / (2 * 1.5**2))).astype(np.float32)


def main():
    # A stale leap-second table warns on stderr; the times here need none newer.
    warnings.simplefilter("ignore")
    out = sys.argv[1]
    for i, (name, date, exptime) in enumerate(FRAMES):
        hdu = fits.PrimaryHDU(star_field(40, 30, 12 + i, 10 + i))
        hdu.header["EXPTIME"] = exptime
        if date:
            hdu.header["DATE-OBS"] = date
        hdu.writeto(f"{out}/{name}", overwrite=True)
        if date:
            mid = Time(date, scale="utc") + TimeDelta(exptime / 2, format="sec")
            print(name, repr(mid.jd))


if __name__ == "__main__":
    main()
