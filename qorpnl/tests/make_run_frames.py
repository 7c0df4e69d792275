"""Writes light frames for a development run: float FITS with a few round
stars on a flat sky, DATE-OBS, EXPTIME and ISO cards; or checks a result.

Usage: make_run_frames.py DIR N      writes DIR/light0.fits ... DIR/light<N-1>.fits
       make_run_frames.py check FILE prints the image's shape and mean
"""
import sys

import numpy as np
from astropy.io import fits


def write(out, n):
    rng = np.random.default_rng(11)
    yy, xx = np.mgrid[0:96, 0:128]
    stars = [(30.0, 20.0, 900.0), (90.0, 60.0, 1200.0), (64.0, 40.0, 700.0), (100.0, 20.0, 500.0)]
    for i in range(n):
        image = np.full((96, 128), 100.0)
        for x, y, peak in stars:
            image += peak * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / (2 * 1.6**2))
        image += rng.normal(0.0, 2.0, image.shape)
        header = fits.Header()
        header["DATE-OBS"] = "2024-03-05T14:%02d:00" % (10 + i)
        header["EXPTIME"] = 30.0
        header["ISO"] = 800
        fits.writeto("%s/light%d.fits" % (out, i), image.astype(np.float32), header, overwrite=True)


def check(path):
    with fits.open(path) as f:
        data = f[0].data
        print(" ".join(str(s) for s in data.shape), float(np.mean(data)))


if __name__ == "__main__":
    if sys.argv[1] == "check":
        check(sys.argv[2])
    else:
        write(sys.argv[1], int(sys.argv[2]))
