#!/usr/bin/python3
"""An image many times a small memory limit, made and checked with astropy.

usage: large_image_case.py make DIR   writes DIR/large.fits (three float
       planes, big-endian as FITS stores them) and DIR/large.f32 (the same
       values in this machine's order, plane after plane, row after row)
       large_image_case.py check DIR LO SCALE   checks that DIR/levelled.fits
       holds (v - LO) * SCALE in float32 of every value of large.fits
Prints "ok" or what differs; exits 1 on a difference.
"""
import os
import sys

import numpy as np
from astropy.io import fits

PLANES, HEIGHT, WIDTH = 3, 1600, 2000


def main():
    mode, folder = sys.argv[1], sys.argv[2]
    if mode == "make":
        rng = np.random.default_rng(164)
        data = (rng.standard_normal((PLANES, HEIGHT, WIDTH)) * 3000.0 + 1000.0).astype(np.float32)
        fits.PrimaryHDU(data).writeto(os.path.join(folder, "large.fits"), overwrite=True)
        data.astype("=f4").tofile(os.path.join(folder, "large.f32"))
        print("ok")
        return
    lo, scale = np.float32(sys.argv[3]), np.float32(sys.argv[4])
    with fits.open(os.path.join(folder, "large.fits")) as a, fits.open(os.path.join(folder, "levelled.fits")) as b:
        b.verify("exception")
        source = a[0].data.astype(np.float32)
        saved = b[0].data
        if saved.shape != source.shape or saved.dtype.kind != "f" or saved.dtype.itemsize != 4:
            print("saved %r %s, expected %r float32" % (saved.shape, saved.dtype, source.shape))
            sys.exit(1)
        expected = (source - lo) * scale
        bad = np.argwhere(saved.astype(np.float32).view(np.uint32) != expected.view(np.uint32))
        if len(bad):
            p, y, x = bad[0]
            print("%d values differ; first at plane %d (%d, %d): %r, expected %r" %
                  (len(bad), p, x, y, saved[p, y, x], expected[p, y, x]))
            sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
