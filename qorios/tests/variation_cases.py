"""Images whose whole-unit rounding a save judges, made with numpy: frames
of 48 x 64 pixels (an RGB one 3 x 48 x 64, a mosaic larger) of the forms
a user's processing leaves, each written by astropy as a 32-bit float FITS
file.

LOST: rounding to whole units takes the variation of the picture away,
though a few pixels, an empty border or another plane's level make the
image as a whole vary by many units:
  hotflat      a flat divided by its mean (1 +- 0.01) with one hot pixel, 200
  hotsflat     the same with five hot pixels, 60 ... 250
  borderflat   a flat 1.00 ... 1.06 with a 3-pixel border of zeros (what a
               registration, rotation or mosaic leaves)
  borderbias   a master bias 1000.2 +- 0.1 with the same border
  mosaicbias   that bias in 300 x 400 pixels, the left 40 % of which a
               mosaic left empty (zeros)
  tinyone      values near 1e-15 with one pixel at 1
  skyratio     a frame divided by its sky: 1.0 +- 0.01 with stars up to 100
  rgblevels    an RGB image whose planes sit at 5, 10 and 20, each +- 0.05
KEPT: the picture varies by many units, the fractions rounding drops are
small against it:
  starsky      stars on a 1000 +- 20 sky, with fractions
  clippedsky   that frame less its background, clipped at 0: most pixels
               exactly 0, the rest with fractions
  bordersky    that frame resampled by half a pixel, with a 3-pixel border
               of zeros
  blurred16    a 16-bit frame (1000 ... 1200) blurred by a 3 x 3 box
  darkdiff     a 16-bit dark (950 ... 1050) less 1000.4: -50 ... 50
  wholes       whole numbers 0 ... 200 with a 3-pixel border of zeros

  variation_cases.py make KIND PATH
      writes KIND into PATH.
"""
import sys

import numpy as np

SHAPE = (48, 64)
LOST = ("hotflat", "hotsflat", "borderflat", "borderbias", "mosaicbias", "tinyone", "skyratio", "rgblevels")
KEPT = ("starsky", "clippedsky", "bordersky", "blurred16", "darkdiff", "wholes")


def border(data, width=3):
    data[..., :width, :] = data[..., -width:, :] = 0.0
    data[..., :, :width] = data[..., :, -width:] = 0.0
    return data


def stars(rng, peak_low, peak_high, count=5):
    """Gaussian stars (sigma 1.5 pixels) at random places."""
    y, x = np.mgrid[0:SHAPE[0], 0:SHAPE[1]]
    out = np.zeros(SHAPE)
    for _ in range(count):
        cy, cx = rng.uniform(4, SHAPE[0] - 4), rng.uniform(4, SHAPE[1] - 4)
        out += rng.uniform(peak_low, peak_high) * np.exp(-((y - cy) ** 2 + (x - cx) ** 2) / (2 * 1.5 ** 2))
    return out


def star_frame(rng):
    return 1000.0 + rng.normal(0.0, 20.0, SHAPE) + stars(rng, 2000.0, 20000.0)


def image(kind):
    rng = np.random.default_rng(sum(map(ord, kind)))
    if kind in ("hotflat", "hotsflat"):
        data = rng.normal(1.0, 0.01, SHAPE)
        hot = [200.0] if kind == "hotflat" else [60.0, 100.0, 150.0, 200.0, 250.0]
        for k, value in enumerate(hot):
            data[5 + 7 * k, 9 + 11 * k] = value
    elif kind == "borderflat":
        data = border(rng.uniform(1.0, 1.06, SHAPE))
    elif kind == "borderbias":
        data = border(rng.uniform(1000.1, 1000.3, SHAPE))
    elif kind == "mosaicbias":
        data = rng.uniform(1000.1, 1000.3, (300, 400))
        data[:, :160] = 0.0
    elif kind == "tinyone":
        data = (rng.random(SHAPE) + 0.5) * 1e-15
        data[20, 30] = 1.0
    elif kind == "skyratio":
        data = rng.normal(1.0, 0.01, SHAPE) + stars(rng, 20.0, 100.0)
    elif kind == "rgblevels":
        data = np.stack([level + rng.uniform(-0.05, 0.05, SHAPE) for level in (5.0, 10.0, 20.0)])
    elif kind == "starsky":
        data = star_frame(rng)
    elif kind == "clippedsky":
        data = np.clip(star_frame(rng) - 1025.0, 0.0, None)
    elif kind == "bordersky":
        frame = star_frame(rng)
        data = border((frame + np.roll(frame, 1, axis=1)) / 2.0)
    elif kind == "blurred16":
        frame = rng.integers(1000, 1201, (SHAPE[0] + 2, SHAPE[1] + 2)).astype(np.float64)
        data = sum(frame[dy:dy + SHAPE[0], dx:dx + SHAPE[1]] for dy in range(3) for dx in range(3)) / 9.0
    elif kind == "darkdiff":
        data = rng.integers(950, 1051, SHAPE).astype(np.float64) - 1000.4
    elif kind == "wholes":
        data = border(rng.integers(0, 201, SHAPE).astype(np.float64))
    else:
        sys.exit("unknown kind " + kind)
    return data.astype(np.float32)


def make(kind, path):
    from astropy.io import fits

    fits.PrimaryHDU(image(kind)).writeto(path, overwrite=True)


if __name__ == "__main__":
    if sys.argv[1:2] != ["make"] or len(sys.argv) != 4:
        sys.exit(__doc__)
    make(sys.argv[2], sys.argv[3])
