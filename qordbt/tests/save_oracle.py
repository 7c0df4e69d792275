#!/usr/bin/python3
"""The aligned-frame saving against numpy.

make DIR: writes frame0.fts … frame2.fts (24 x 18 float noise with a star).
check DIR W H dx1 dy1 dx2 dy2 OUT0 OUT1 OUT2: each written frame must be its
source moved by the whole-pixel correction (destination (x, y) takes source
(x - dx, y - dy), 0 where that lies outside; frame 0, the reference, as it
is), placed at the top left of a W x H canvas with 0 outside (W 0: no
canvas). Prints the worst difference; exit status 1 when it exceeds 1e-5.
solve DIR: gives frame0.fts … frame2.fts a plate solution (each its own).
sky DIR dx1 dy1 dx2 dy2 OUT0 OUT1 OUT2: each written frame's solution must
place its pixel (x, y) where its source's places (x - dx, y - dy), within
0.01" (frame 0 unmoved). Exit status 1 otherwise.
"""
import sys

import warnings

import numpy as np
from astropy.io import fits
from astropy.wcs import WCS


def make(out):
    rng = np.random.default_rng(11)
    yy, xx = np.mgrid[0:18, 0:24]
    for i in range(3):
        f = rng.normal(50, 5, (18, 24)) + 800 * np.exp(-((xx - 9 - i) ** 2 + (yy - 8) ** 2) / 4.5)
        fits.PrimaryHDU(f.astype(np.float32)).writeto(f"{out}/frame{i}.fts", overwrite=True)


def moved(frame, dx, dy):
    h, w = frame.shape
    out = np.zeros_like(frame)
    ys, xs = np.mgrid[0:h, 0:w]
    sy, sx = ys - dy, xs - dx
    ok = (sx >= 0) & (sx < w) & (sy >= 0) & (sy < h)
    out[ok] = frame[sy[ok], sx[ok]]
    return out


def check(args):
    d, width, height = args[0], int(args[1]), int(args[2])
    shifts = [(0, 0), (int(args[3]), int(args[4])), (int(args[5]), int(args[6]))]
    worst = 0.0
    for i, path in enumerate(args[7:10]):
        src = fits.getdata(f"{d}/frame{i}.fts").astype(np.float64)
        expected = src if i == 0 else moved(src, *shifts[i])
        if width:
            canvas = np.zeros((height, width))
            h, w = min(height, expected.shape[0]), min(width, expected.shape[1])
            canvas[:h, :w] = expected[:h, :w]
            expected = canvas
        got = fits.getdata(path).astype(np.float64)
        if got.shape != expected.shape:
            print("shape", path, got.shape, expected.shape)
            return 1
        worst = max(worst, float(np.abs(got - expected).max()))
    print(worst)
    return 0 if worst <= 1e-5 else 1


def solve(d):
    for i in range(3):
        path = f"{d}/frame{i}.fts"
        with fits.open(path) as hdul:
            data, header = hdul[0].data, hdul[0].header
            header.update({"CTYPE1": "RA---TAN", "CTYPE2": "DEC--TAN", "CRVAL1": 83.8221 + 0.01 * i,
                           "CRVAL2": -5.3911, "CRPIX1": 10.0 + i, "CRPIX2": 8.0, "CD1_1": -2.4e-4,
                           "CD1_2": 1.4e-4, "CD2_1": 1.4e-4, "CD2_2": 2.4e-4})
            fits.PrimaryHDU(data, header).writeto(path, overwrite=True)


def separation_arcsec(a, b):
    ra1, dec1, ra2, dec2 = (np.radians(v) for v in (a[0], a[1], b[0], b[1]))
    h = np.sin((dec2 - dec1) / 2) ** 2 + np.cos(dec1) * np.cos(dec2) * np.sin((ra2 - ra1) / 2) ** 2
    return np.degrees(2 * np.arcsin(np.sqrt(np.minimum(h, 1.0)))) * 3600.0


def sky(args):
    d = args[0]
    shifts = [(0, 0), (int(args[1]), int(args[2])), (int(args[3]), int(args[4]))]
    failed = False
    for i, path in enumerate(args[5:8]):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            src = WCS(fits.getheader(f"{d}/frame{i}.fts"))
            got = WCS(fits.getheader(path))
        if not got.has_celestial:
            print(path, "holds no plate solution")
            failed = True
            continue
        h, w = fits.getdata(path).shape
        ys, xs = np.mgrid[0:h, 0:w]
        dx, dy = shifts[i]
        worst = separation_arcsec(src.all_pix2world(xs - dx, ys - dy, 0), got.all_pix2world(xs, ys, 0)).max()
        print(path, "%.4g\"" % worst)
        failed = failed or not worst <= 0.01
    return 1 if failed else 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "solve":
        solve(sys.argv[2])
    elif sys.argv[1] == "sky":
        sys.exit(sky(sys.argv[2:]))
    else:
        sys.exit(check(sys.argv[2:]))
