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
  skyobject30  a frame divided by its sky (1 +- 0.01) whose object, a nebula
               of 2 ... 20, covers 30 % of it
  skyobject45  the same object over 45 % of the frame
  hotthird     a flat (1 +- 0.01) 30 % of whose pixels, scattered, are hot
               (2 ... 250)
  twofills     a flat (1 +- 0.01) beside a 44 % empty part (zeros) and a
               patch at 65535 over 20 % of it
  countrate    counts divided by their exposure (0, 0.1, 0.2 ...; 61 %
               exactly 0) with one pixel at 100
  countpedestal  that frame over a pedestal of 1000
  meanbias4    a master bias, the mean of 4 whole-number frames of
               1000 +- 0.3 (a 0.25 grid), beside an 11 % empty part
  meanbias4wide  the same beside a 44 % empty part
  halfmask     a mask of 0 and 0.5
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
  sky200       stars on a sky of 200 +- 8, with fractions
  bgsub90      faint stars (peaks 20 ... 200) on a sky of 0 +- 20 less its
               background, clipped at 0: 90 % exactly 0, the rest with
               fractions
  resampled40  stars on a 1000 +- 20 sky resampled by half a pixel, beside
               a 40 % empty part (zeros)
  nebula       a nebula (500 ... 20000) over 45 % of a 1000 +- 20 sky
  debayered    a colour mosaic of 1000 +- 20 interpolated into three planes
  rgbzeros40   an RGB image of stars on skies of 1000, 1100 and 1200 +- 20
               with fractions, 40 % of one plane zeros
  mean16       the mean of 16 whole-number frames, 300 +- 12 (a 1/16 grid)

WIDE: the kinds with values beyond 8 bits.

  variation_cases.py table
      prints, for each kind, the ratio of the rms of the change rounding
      makes over the picture to a quarter of its spread, as the rule the
      save judges by has it (a plain model of it, at 8, 16 and 32 bits;
      "merged" where values the rule sets aside are written as one).

  variation_cases.py make KIND PATH
      writes KIND into PATH.
"""
import sys

import numpy as np

SHAPE = (48, 64)
LOST = ("hotflat", "hotsflat", "borderflat", "borderbias", "mosaicbias", "tinyone", "skyratio", "rgblevels",
        "skyobject30", "skyobject45", "hotthird", "twofills", "countrate", "countpedestal", "meanbias4",
        "meanbias4wide", "halfmask")
KEPT = ("starsky", "clippedsky", "bordersky", "blurred16", "darkdiff", "wholes", "sky200", "bgsub90", "resampled40",
        "nebula", "debayered", "rgbzeros40", "mean16")
WIDE = ("borderbias", "mosaicbias", "starsky", "clippedsky", "bordersky", "twofills", "countpedestal", "meanbias4",
        "meanbias4wide", "sky200", "resampled40", "nebula", "debayered", "rgbzeros40", "mean16")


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


def blob(fraction, low, high):
    """A smooth object over `fraction` of the frame, `high` at its centre
    and `low` at its edge, its levels spread evenly between: the pixels it
    covers and its level."""
    y, x = np.mgrid[0:SHAPE[0], 0:SHAPE[1]]
    r = np.hypot((y - SHAPE[0] * 0.45) / SHAPE[0], (x - SHAPE[1] * 0.55) / SHAPE[1])
    edge = np.quantile(r, fraction)
    return r < edge, low + (high - low) * (1.0 - (r / edge) ** 2)


def debayer(raw):
    """Bilinear interpolation of an RGGB mosaic into three planes."""
    from numpy.lib.stride_tricks import sliding_window_view

    kernel = np.array([[0.25, 0.5, 0.25], [0.5, 1.0, 0.5], [0.25, 0.5, 0.25]])
    planes = []
    for sites in ((0, 0), (0, 1), (1, 1)):
        known = np.zeros(SHAPE, bool)
        known[sites[0]::2, sites[1]::2] = True
        if sites == (0, 1):
            known[1::2, 0::2] = True
        sums = [(sliding_window_view(np.pad(a, 1, mode="reflect"), (3, 3)) * kernel).sum(axis=(2, 3))
                for a in (np.where(known, raw, 0.0), known.astype(np.float64))]
        planes.append(np.where(known, raw, sums[0] / sums[1]))
    return np.stack(planes)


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
    elif kind in ("skyobject30", "skyobject45"):
        inside, level = blob(0.30 if kind == "skyobject30" else 0.45, 2.0, 20.0)
        data = rng.normal(1.0, 0.01, SHAPE)
        data[inside] = level[inside] * rng.normal(1.0, 0.01, SHAPE)[inside]
    elif kind == "hotthird":
        data = rng.normal(1.0, 0.01, SHAPE)
        hot = rng.random(SHAPE) < 0.30
        data[hot] = rng.uniform(2.0, 250.0, SHAPE)[hot]
    elif kind == "twofills":
        data = rng.normal(1.0, 0.01, SHAPE)
        data[:, :28] = 0.0
        data[:17, 28:] = 65535.0
    elif kind in ("countrate", "countpedestal"):
        data = rng.poisson(0.494, SHAPE) / 10.0
        data[20, 30] = 100.0
        if kind == "countpedestal":
            data += 1000.0
    elif kind in ("meanbias4", "meanbias4wide"):
        data = np.mean([rng.normal(1000.0, 0.3, SHAPE).round() for _ in range(4)], axis=0)
        data[:, :7 if kind == "meanbias4" else 28] = 0.0
    elif kind == "halfmask":
        data = np.where(rng.random(SHAPE) < 0.5, 0.0, 0.5)
    elif kind == "sky200":
        data = 200.0 + rng.normal(0.0, 8.0, SHAPE) + stars(rng, 200.0, 5000.0)
    elif kind == "bgsub90":
        data = np.clip(rng.normal(0.0, 20.0, SHAPE) + stars(rng, 20.0, 200.0, 8) - 25.6, 0.0, None)
    elif kind == "resampled40":
        frame = star_frame(rng)
        data = (frame + np.roll(frame, 1, axis=1)) / 2.0
        data[:, :26] = 0.0
    elif kind == "nebula":
        inside, level = blob(0.45, 500.0, 20000.0)
        data = 1000.0 + rng.normal(0.0, 20.0, SHAPE)
        data[inside] = level[inside] + rng.normal(0.0, 20.0, SHAPE)[inside]
    elif kind == "debayered":
        data = debayer((1000.0 + rng.normal(0.0, 20.0, SHAPE)).round())
    elif kind == "rgbzeros40":
        data = np.stack([level + rng.normal(0.0, 20.0, SHAPE) + stars(rng, 2000.0, 20000.0)
                         for level in (1000.0, 1100.0, 1200.0)])
        data[2][:, :26] = 0.0
    elif kind == "mean16":
        data = np.mean([rng.normal(300.0, 48.0, SHAPE).round() for _ in range(16)], axis=0)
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


def plane_ratio(held, written):
    """The rule on one plane (whole, unsampled): the ratio of the rms of the
    change over the picture to a quarter of its spread, and whether values
    set aside are written as one."""
    ok = ~np.isnan(held)
    held, written = held[ok], written[ok]
    aside = [end for end in {held.min(), held.max()} if (held == end).sum() > 1]
    rest = held[~np.isin(held, aside)]
    while rest.size:
        values, counts = np.unique(rest, return_counts=True)
        if counts.max() * 2 <= rest.size:
            break
        aside.append(values[counts.argmax()])
        rest = rest[rest != aside[-1]]
    levels = [written[held == a][0] for a in aside]
    merged = len(set(levels)) < len(levels)
    if not rest.size:
        return 0.0, merged
    spread = 1.482602218505602 * np.median(np.abs(rest - np.median(rest)))
    picture = ~np.isin(held, aside)
    return np.sqrt(np.mean((written[picture] - held[picture]) ** 2)) / (spread / 4.0), merged


def rounded(data, bits):
    """The raw conversion to `bits`: the fractions cut, after a whole shift
    where the values lie beyond the signed range."""
    low, high = -2.0 ** (bits - 1), 2.0 ** (bits - 1) - 1.0
    shift = 0.0 if np.nanmin(data) > low - 1 and np.nanmax(data) < high + 1 else low - np.ceil(np.nanmin(data))
    return np.trunc(data + shift) - shift


def table():
    for side, kinds in (("lost", LOST), ("kept", KEPT)):
        for kind in kinds:
            data = image(kind).astype(np.float64)
            data = data if data.ndim == 3 else data[None]
            row = []
            for bits in (8, 16, 32):
                if bits == 8 and kind in WIDE:
                    row.append("-")
                    continue
                judged = [plane_ratio(held.ravel(), written.ravel()) for held, written in zip(data, rounded(data, bits))]
                ratio = max(r for r, _ in judged)
                row.append("%.2f%s" % (ratio, " merged" if any(m for _, m in judged) else ""))
            print("%s %-14s %s" % (side, kind, " ".join("%14s" % r for r in row)))


def write(data, path):
    """`data` written by astropy as the FITS file `path`, in its place."""
    from astropy.io import fits

    fits.PrimaryHDU(data).writeto(path, overwrite=True)


def make(kind, path):
    write(image(kind), path)


def make_command(image, usage):
    """The command line of a script of images made by `image`: `make KIND
    PATH` writes KIND into PATH; anything else exits with `usage`."""
    if sys.argv[1:2] != ["make"] or len(sys.argv) != 4:
        sys.exit(usage)
    write(image(sys.argv[2]), sys.argv[3])


if __name__ == "__main__":
    if sys.argv[1:] == ["table"]:
        table()
    else:
        make_command(image, __doc__)
