#!/usr/bin/python3
"""The copy of a selection, cut with numpy from an image written by astropy.

The test's documents read their files top-down (the file's first row is the
picture's top row) and the test writes the clip the same way, so both are
the files' data arrays as they stand. The copy is the selection [left, right) x [top, bottom) clamped to the
picture, which the test may have cut down to its top-left keep_w x keep_h
before copying.

Usage: copy_oracle.py write IMAGE WIDTH HEIGHT
       copy_oracle.py check IMAGE CLIP LEFT TOP RIGHT BOTTOM KEEP_W KEEP_H
Exit status 0 when the clip is the expected cut, 1 otherwise.
"""
import sys

import numpy as np
from astropy.io import fits


def main(argv):
    if argv[1] == "write":
        width, height = int(argv[3]), int(argv[4])
        rng = np.random.default_rng(20260)
        data = rng.uniform(-50.0, 4000.0, size=(height, width)).astype(np.float32)
        fits.PrimaryHDU(data).writeto(argv[2], overwrite=True)
        return 0
    picture = fits.getdata(argv[2]).astype(np.float64)
    left, top, right, bottom, keep_w, keep_h = (int(v) for v in argv[4:10])
    picture = picture[:keep_h, :keep_w]
    h, w = picture.shape
    want = picture[min(max(top, 0), h):min(max(bottom, 0), h), min(max(left, 0), w):min(max(right, 0), w)]
    clip = fits.getdata(argv[3]).astype(np.float64)
    if clip.shape != want.shape:
        print("shape", clip.shape, "want", want.shape)
        return 1
    if not np.array_equal(clip, want):
        at = np.argwhere(clip != want)[:3]
        print("pixels differ at", at.tolist(), [(clip[y, x], want[y, x]) for y, x in at])
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
