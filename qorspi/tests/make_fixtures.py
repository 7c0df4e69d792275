#!/usr/bin/python3
"""Writes the small FITS images the catalogue's tests open (fixtures/).

Run with Debian's python3 from this folder; the files are committed and
rebuilt byte for byte by running it again. Every image is 32-bit float so
that the values the tests compare are exactly the ones written here.

  gray.fits    9 x 7, one plane, a ramp with a bright spot
  color.fits   9 x 7, three planes, a ramp per plane with a star
  signed.fits  9 x 7, one plane, values on both sides of 0
"""
import os

import numpy as np
from astropy.io import fits

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")


def write(name, data):
    hdu = fits.PrimaryHDU(np.ascontiguousarray(data, dtype=">f4"))
    hdu.writeto(os.path.join(OUT, name), overwrite=True, output_verify="exception")


def main():
    os.makedirs(OUT, exist_ok=True)
    h, w = 7, 9
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    gray = 100.0 + 20.0 * x + 7.0 * y
    gray[3, 4] = 1500.0
    write("gray.fits", gray)
    planes = []
    for p, (gx, gy) in enumerate([(11.0, 3.0), (9.0, 5.0), (6.0, 8.0)]):
        plane = 200.0 + 40.0 * p + gx * x + gy * y
        plane[2:5, 3:6] += 600.0 - 100.0 * p
        planes.append(plane)
    write("color.fits", np.stack(planes))
    write("signed.fits", 30.0 * np.sin(x * 0.9 + y * 0.4) - 5.0)


if __name__ == "__main__":
    main()
