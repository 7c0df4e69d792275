"""Images a save at 8 or 16 bits clips, made with numpy: frames of 48 x 64
pixels, written by astropy as 32-bit float FITS files (skystars16 and
bright16 as unsigned 16-bit integers).

  ratiofew      a ratio image 0.03 ... 1.05 with 3 pixels at 150,000,
                220,000 and 300,000: beyond 16 bits, and whole units take
                the ratio's variation away too
  flat300       a flat 1 +- 0.01 with one pixel at 300: beyond 8 bits, and
                the flat's variation lost to whole units
  stackedstars  a stacked frame 1000 +- 20 with stars up to 60,000 and one
                pixel at 70,000: only that pixel lies beyond 0 ... 65,535
  skystars16    a 16-bit frame, sky 1000 +- 30 with stars to 30,000: at 8
                bits the window that holds the most values is the sky's
  bright16      a 16-bit frame, sky 1000 +- 30 with stars to 60,000: made
                half as bright again, its brightest stars lie beyond 16 bits
  sumbeyond     a sum of frames, whole numbers 0 ... 500,000: beyond 16
                bits, nothing lost to whole units
  zerodark      a dark of zeros, for the calibrations

  clip_cases.py make KIND PATH
      writes KIND into PATH.
"""
import sys

import numpy as np

from variation_cases import SHAPE, make_command, stars, write

KINDS = ("ratiofew", "flat300", "stackedstars", "skystars16", "bright16", "sumbeyond", "zerodark")


def image(kind):
    rng = np.random.default_rng(sum(map(ord, kind)))
    if kind == "ratiofew":
        data = rng.uniform(0.03, 1.05, SHAPE)
        data[10, 10], data[20, 30], data[40, 50] = 150000.0, 220000.0, 300000.0
    elif kind == "flat300":
        data = rng.normal(1.0, 0.01, SHAPE)
        data[24, 32] = 300.0
    elif kind == "stackedstars":
        data = 1000.0 + rng.normal(0.0, 20.0, SHAPE) + stars(rng, 20000.0, 59000.0, 8)
        data = np.minimum(data, 60000.0)
        data[30, 5] = 70000.0
    elif kind in ("skystars16", "bright16"):
        top = 30000 if kind == "skystars16" else 60000
        data = np.rint(1000.0 + rng.normal(0.0, 30.0, SHAPE) + stars(rng, top * 0.1, top * 0.97, 6))
        return np.clip(data, 0, top).astype(np.uint16)
    elif kind == "sumbeyond":
        data = rng.integers(0, 500001, SHAPE).astype(np.float64)
        data[0, 0], data[-1, -1] = 0, 500000
    elif kind == "zerodark":
        data = np.zeros(SHAPE)
    else:
        sys.exit("unknown kind " + kind)
    return data.astype(np.float32)


def make(kind, path):
    write(image(kind), path)


if __name__ == "__main__":
    make_command(image, __doc__)
