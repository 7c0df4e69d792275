"""The user's own -32 files a save over them converts to whole numbers,
made with numpy and written by astropy (48 x 64 pixels, the RGB one 3 x 48
x 64):

  hotflat10   a flat divided by its mean (1 +- 0.01) with 10 % of its pixels
              hot, 100 ... 60,000: spread over 16 bits the flat is two
              values, rounded to whole units one or two
  hotrgb      an RGB flat whose planes sit at 1, 2 and 4 (each +- 1 %),
              each with 10 % of its pixels hot in the same way
  flat        the flat alone: whole units take it away, 16 bits spread
              over its own range keep it
  starsky     stars (2,000 ... 20,000) on a 1000 +- 20 sky with fractions:
              whole units keep it
  sum         a sum of frames in whole numbers 0 ... 500,000, beyond 16 bits

  own_file_frames.py make KIND PATH
      writes KIND into PATH.
"""
import sys

import numpy as np

from variation_cases import SHAPE, make_command, star_frame, write


def hot(rng, data):
    """10 % of the pixels of `data` (one plane) hot, 100 ... 60,000."""
    chosen = rng.random(data.shape) < 0.1
    data[chosen] = rng.uniform(100.0, 60000.0, chosen.sum())
    return data


def image(kind):
    rng = np.random.default_rng(sum(map(ord, kind)))
    if kind == "hotflat10":
        data = hot(rng, rng.normal(1.0, 0.01, SHAPE))
    elif kind == "hotrgb":
        data = np.stack([hot(rng, level * rng.normal(1.0, 0.01, SHAPE)) for level in (1.0, 2.0, 4.0)])
    elif kind == "flat":
        data = rng.normal(1.0, 0.01, SHAPE)
    elif kind == "starsky":
        data = star_frame(rng)
    elif kind == "sum":
        data = rng.integers(0, 500001, SHAPE).astype(np.float64)
        data[0, 0], data[1, 1] = 0.0, 500000.0
    else:
        sys.exit("unknown kind " + kind)
    return data.astype(np.float32)


def make(kind, path):
    write(image(kind), path)


if __name__ == "__main__":
    make_command(image, __doc__)
