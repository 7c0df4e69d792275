#!/usr/bin/python3
"""numpy, scipy and astropy models of the calibration and blur operations.

Usage:
  calibration_oracle.py frames DIR
      Writes light.fits, dark.fits, dark_long.fits and flat.fits (one plane,
      float32) with astropy, and the expected results of the calibrations on
      them as raw float32 files (line after line): dark_protect.bin,
      dark_clip.bin, flat.bin (offset 0.05, gamma 1.2), flat_linear.bin
      (offset 0, gamma 1), dark_flat.bin (no protection, offset 0.05,
      gamma 1.2) and interpolated.bin (target 45 between the dark of score
      30 and the long dark of score 60).
  calibration_oracle.py median IN W H RADIUS OUT
      scipy's median over the disc i^2 + j^2 <= r^2 of the float32 plane IN
      (H lines of W values), float32 to OUT.
  calibration_oracle.py rank IN W H RADIUS RANK OUT
      the value of zero-based RANK over the same disc (the minimum by
      scipy's minimum_filter for rank 0, else scipy's rank_filter).
"""
import os
import sys

import numpy as np
from astropy.io import fits
from scipy.ndimage import median_filter, minimum_filter, rank_filter

F32 = np.float32


def flat_gamma(v, fmax, base, exponent):
    return ((v - base) / (fmax - base)) ** exponent * (fmax - base) + base


def flat_divide(light, flat, offset, gamma):
    """The flat division: G(v) maps the flat through the gamma curve between
    2 min - max and max; the mean's image normalises."""
    f = flat.astype(np.float64)
    fmin, fmax = float(f.min()), float(f.max())
    base = 2.0 * fmin - fmax
    mean = flat_gamma(f.mean(), fmax, base, gamma)
    den = flat_gamma(f, fmax, base, gamma) + mean * offset
    out = light.astype(np.float64).copy()
    ok = den > 0
    out[ok] = mean * out[ok] / den[ok]
    return out


def frames(out):
    rng = np.random.default_rng(116)
    h, w = 10, 12
    light = rng.uniform(100.0, 1000.0, (h, w)).astype(F32)
    dark = rng.uniform(0.0, 300.0, (h, w)).astype(F32)
    dark[light < 300.0] += F32(200.0)  # some results below 0
    dark_long = (dark * F32(1.8) + F32(40.0)).astype(F32)
    y, x = np.mgrid[0:h, 0:w]
    flat = (1200.0 - 6.0 * ((x - 5.5) ** 2 + (y - 4.5) ** 2) + rng.normal(0, 5, (h, w))).astype(F32)
    for name, data in [("light", light), ("dark", dark), ("dark_long", dark_long), ("flat", flat)]:
        fits.PrimaryHDU(data.astype(">f4")).writeto(os.path.join(out, name + ".fits"), overwrite=True)
    l64, d64 = light.astype(np.float64), dark.astype(np.float64)
    protect = l64 - d64
    clip = np.maximum(protect, 0.0)
    r = (45.0 - 30.0) / (60.0 - 30.0)
    q = dark_long.astype(np.float64)
    interp = np.clip(r * (q - d64) + d64, np.minimum(d64, q), np.maximum(d64, q))
    results = {
        "dark_protect": protect,
        "dark_clip": clip,
        "flat": flat_divide(light, flat, 0.05, 1.2),
        "flat_linear": flat_divide(light, flat, 0.0, 1.0),
        "dark_flat": flat_divide(clip, flat, 0.05, 1.2),
        "interpolated": interp,
    }
    for name, data in results.items():
        data.astype(F32).tofile(os.path.join(out, name + ".bin"))


def median(path, w, h, radius, out):
    plane = np.fromfile(path, dtype=F32).reshape(h, w).astype(np.float64)
    n = int(radius)
    j, i = np.mgrid[-n : n + 1, -n : n + 1]
    disc = i * i + j * j <= radius * radius
    median_filter(plane, footprint=disc, mode="nearest").astype(F32).tofile(out)


def rank(path, w, h, radius, k, out):
    plane = np.fromfile(path, dtype=F32).reshape(h, w).astype(np.float64)
    n = int(radius)
    j, i = np.mgrid[-n : n + 1, -n : n + 1]
    disc = i * i + j * j <= radius * radius
    if k == 0:
        got = minimum_filter(plane, footprint=disc, mode="nearest")
    else:
        got = rank_filter(plane, k, footprint=disc, mode="nearest")
    got.astype(F32).tofile(out)


def main():
    if sys.argv[1] == "frames":
        frames(sys.argv[2])
    elif sys.argv[1] == "rank":
        a = sys.argv
        rank(a[2], int(a[3]), int(a[4]), float(a[5]), int(a[6]), a[7])
    elif sys.argv[1] == "median":
        median(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), sys.argv[6])
    else:
        sys.exit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
