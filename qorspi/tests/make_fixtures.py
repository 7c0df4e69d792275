#!/usr/bin/python3
"""Writes the small FITS images the catalogue's tests open (fixtures/).

Run with Debian's python3 from this folder; the files are committed and
rebuilt byte for byte by running it again. Every image is 32-bit float so
that the values the tests compare are exactly the ones written here.

  gray.fits    9 x 7, one plane, a ramp with a bright spot
  color.fits   9 x 7, three planes, a ramp per plane with a star
  signed.fits  9 x 7, one plane, values on both sides of 0
  scaled.fits  9 x 7, one plane, 16-bit integers with BSCALE 2 and BZERO 100
  sky.fits     160 x 120, three planes, a noisy sky of its own level per
               plane with a few stars (the automatic colour finds its sky:
               room for the grids of the sky selection)
  dark.fits    9 x 7, one plane, a dark frame for gray.fits, above it at
               a few pixels
  dark_long.fits  9 x 7, one plane, the dark of a longer exposure
  flat.fits    9 x 7, one plane, a vignetted flat frame
  map.fits     9 x 7, one plane, a defect map (1 at three pixels, else 0)
  bayer.fits   16 x 12, one plane, an RGGB mosaic with its BAYERPAT card
  honeycomb.fits  24 x 20, one plane, a honeycomb mosaic (samples where
               the column plus the line is odd, 0 elsewhere)
  gray16.tif   9 x 7, one plane, unsigned 16-bit (tifffile)
  color.png    9 x 7, RGB, 8-bit (Pillow)
"""
import os

import numpy as np
import tifffile
from PIL import Image
from astropy.io import fits

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")


def write(name, data, cards=()):
    hdu = fits.PrimaryHDU(np.ascontiguousarray(data, dtype=">f4"))
    for key, value in cards:
        hdu.header[key] = value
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
    scaled = fits.PrimaryHDU((x * 300 + y * 1000 - 4000).astype(">i2"))
    scaled.header["BSCALE"] = 2.0
    scaled.header["BZERO"] = 100.0
    scaled.writeto(os.path.join(OUT, "scaled.fits"), overwrite=True, output_verify="exception")
    rng = np.random.default_rng(20261228)
    sy, sx = np.mgrid[0:120, 0:160].astype(np.float64)
    sky = []
    for p, level in enumerate([800.0, 1000.0, 650.0]):
        plane = level + rng.normal(0.0, 12.0 + 3.0 * p, size=(120, 160))
        for cx, cy, peak in [(25, 20, 3000.0), (100, 75, 5000.0), (137, 30, 2000.0)]:
            plane += peak * np.exp(-((sx - cx) ** 2 + (sy - cy) ** 2) / 3.0)
        sky.append(plane)
    write("sky.fits", np.stack(sky))
    dark = 40.0 + 3.0 * x + 2.0 * y
    dark[1, 1] = 200.0
    dark[5, 7] = 400.0
    write("dark.fits", dark)
    write("dark_long.fits", dark * 1.5 + 25.0)
    write("flat.fits", 1000.0 - 8.0 * ((x - 4.0) ** 2 + (y - 3.0) ** 2))
    defects = np.zeros((h, w))
    defects[2, 2] = defects[4, 6] = defects[3, 4] = 1.0
    write("map.fits", defects)
    by, bx = np.mgrid[0:12, 0:16].astype(np.float64)
    site = np.array([[1.0, 0.6], [0.55, 0.8]])[by.astype(int) % 2, bx.astype(int) % 2]
    write("bayer.fits", (300.0 + 25.0 * bx + 15.0 * by) * site, [("BAYERPAT", "RGGB")])
    hy, hx = np.mgrid[0:20, 0:24].astype(np.float64)
    samples = 200.0 + 10.0 * hx + 6.0 * hy + 90.0 * ((hx + 2 * hy) % 4)
    write("honeycomb.fits", np.where((hx + hy) % 2 == 1, samples, 0.0))
    tifffile.imwrite(os.path.join(OUT, "gray16.tif"), (x * 5000 + y * 900 + 17).astype(np.uint16))
    rgb = np.stack([(x * 25 + 3), (y * 30 + 10), (x * 10 + y * 12)], axis=-1).astype(np.uint8)
    Image.fromarray(rgb, "RGB").save(os.path.join(OUT, "color.png"))


if __name__ == "__main__":
    main()
