#!/usr/bin/python3
"""skimage model of the Richardson-Lucy restoration of a star field.

Usage:
  lucy_oracle.py IN W H SIGMA ITERATIONS X,Y...
      The float32 plane IN (H lines of W values) is restored by
      skimage.restoration.richardson_lucy with a normalised Gaussian PSF of
      SIGMA (11 x 11) for ITERATIONS rounds, unclipped, over the plane with
      reflected margins of 8 pixels. For each star centre
      X,Y prints the spread (second moment of the light above the background
      of 100 within 5 pixels) before and after, one "before after" line each.
"""
import sys

import numpy as np
from skimage.restoration import richardson_lucy


def spread(img, cx, cy):
    win = np.maximum(0.0, img[cy - 5:cy + 6, cx - 5:cx + 6] - 100.0)
    y, x = np.mgrid[-5:6, -5:6]
    return float((win * (x * x + y * y)).sum() / win.sum())


def main():
    src, w, h, sigma, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
    plane = np.fromfile(src, dtype=np.float32).reshape(h, w).astype(np.float64)
    y, x = np.mgrid[-5:6, -5:6]
    psf = np.exp(-(x * x + y * y) / (2 * sigma * sigma))
    psf /= psf.sum()
    # Reflected margins keep skimage's zero-padded convolution off the stars.
    pad = 8
    out = richardson_lucy(np.pad(plane, pad, mode="reflect"), psf, num_iter=n, clip=False)[pad:-pad, pad:-pad]
    for star in sys.argv[6:]:
        cx, cy = (int(v) for v in star.split(","))
        print("%.6f %.6f" % (spread(plane, cx, cy), spread(out, cx, cy)))


if __name__ == "__main__":
    main()
