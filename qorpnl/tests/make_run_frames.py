"""Writes light frames for a development run: float FITS with a few round
stars on a flat sky, DATE-OBS, EXPTIME and ISO cards; or checks a result.

Usage: make_run_frames.py DIR N [PEAK] writes DIR/light0.fits ... DIR/light<N-1>.fits;
                                       with PEAK whole numbers, the brightest PEAK
       make_run_frames.py check FILE   prints the image's shape and mean
       make_run_frames.py held SOURCE FILE BITPIX
                                       writes FILE.held for held_values.py: the
                                       values of SOURCE that FILE must hold
"""
import sys

import numpy as np
from astropy.io import fits


def write(out, n, brightest=None):
    rng = np.random.default_rng(11)
    yy, xx = np.mgrid[0:96, 0:128]
    stars = [(30.0, 20.0, 900.0), (90.0, 60.0, 1200.0), (64.0, 40.0, 700.0), (100.0, 20.0, 500.0)]
    for i in range(n):
        image = np.full((96, 128), 100.0)
        for x, y, peak in stars:
            image += peak * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / (2 * 1.6**2))
        image += rng.normal(0.0, 2.0, image.shape)
        if brightest is not None:
            image = np.round(image * (brightest / image.max()))
        header = fits.Header()
        header["DATE-OBS"] = "2024-03-05T14:%02d:00" % (10 + i)
        header["EXPTIME"] = 30.0
        header["ISO"] = 800
        fits.writeto("%s/light%d.fits" % (out, i), image.astype(np.float32), header, overwrite=True)


def check(path):
    with fits.open(path) as f:
        data = f[0].data
        print(" ".join(str(s) for s in data.shape), float(np.mean(data)))


def held(source, path, bitpix):
    with fits.open(source) as f:
        values = np.asarray(f[0].data, dtype=np.float64).ravel()
    with open(path + ".held", "w") as out:
        out.write("%d\n" % bitpix)
        out.write("".join("%r\n" % v for v in values.tolist()))


if __name__ == "__main__":
    if sys.argv[1] == "check":
        check(sys.argv[2])
    elif sys.argv[1] == "held":
        held(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        write(sys.argv[1], int(sys.argv[2]), float(sys.argv[3]) if len(sys.argv) > 3 else None)
