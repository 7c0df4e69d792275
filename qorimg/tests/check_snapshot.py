#!/usr/bin/python3
"""Checks a snapshot file: astropy reads it and its primary image equals the
float32 samples of a raw file (planes, rows, columns; little-endian).

Usage: check_snapshot.py <fits file> <raw file> <width> <height> <planes>
Exit status 0 when the pixels are equal bit for bit.
"""
import sys

import numpy as np
from astropy.io import fits


def main(path, raw, w, h, planes):
    want = np.fromfile(raw, dtype="<f4").reshape(planes, h, w)
    with fits.open(path) as f:
        data = np.asarray(f[0].data, dtype=">f4").astype("<f4")
    if planes == 1 and data.ndim == 2:
        data = data.reshape(1, h, w)
    if data.shape != want.shape:
        print("shape", data.shape, "want", want.shape)
        return 1
    if not np.array_equal(data.view(np.uint32), want.view(np.uint32)):
        print("pixels differ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])))
