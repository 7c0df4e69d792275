#!/usr/bin/python3
"""Prints the pixels of an image file as independent readers see them.

Usage: read_oracle.py KIND PATH, KIND one of fits (astropy, scaled by BSCALE
and BZERO), tiff (tifffile), png (Pillow). Output: "width height planes",
then one line per plane, row by row from the first row the reader gives,
each value as a float32 in hex (float.hex of the float32 value).
"""
import sys

import numpy as np


def load(kind, path):
    if kind == "fits":
        from astropy.io import fits
        with fits.open(path) as hdul:
            data = np.asarray(hdul[0].data, dtype=np.float64)
    elif kind == "tiff":
        import tifffile
        data = np.asarray(tifffile.imread(path), dtype=np.float64)
    elif kind == "png":
        from PIL import Image
        data = np.asarray(Image.open(path), dtype=np.float64)
        if data.ndim == 3:
            data = np.moveaxis(data, -1, 0)
    else:
        raise SystemExit("unknown kind " + kind)
    if data.ndim == 2:
        data = data[np.newaxis]
    return data.astype(np.float32)


def main():
    data = load(sys.argv[1], sys.argv[2])
    planes, height, width = data.shape
    print(width, height, planes)
    for p in range(planes):
        print(" ".join(float(v).hex() for v in data[p].ravel()))


if __name__ == "__main__":
    main()
