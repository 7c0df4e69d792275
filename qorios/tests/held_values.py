"""Whether FITS files the front wrote hold the values their image held, as
astropy and fitsverify read them.

  held_values.py PATH...
      each PATH beside PATH.held: its first line the BITPIX the file must
      have, optionally followed by how it holds the values (exact, the
      default; rounded; spread; clipped, optionally followed by the lowest and the
      highest value the type's range must keep; windowed, followed by the
      display window's ends; fullest: clipped to a window of the type's
      width that holds the most values, fullest_window), then the image's values in
      double, one a line, row by row. Exit 0 when every file holds them (differs below
      finds nothing); else each file that does not is printed with what is
      wrong.
"""
import sys

import numpy as np
from astropy.io import fits

from save_back_files import fitsverify_clean


def fullest_window(held, bitpix):
    """How many of the finite values `held` the fullest window of an
    integer type of `bitpix` bits holds, a value held where it comes back
    within its fraction: for a window from t to t + 2^bits - 1 (t whole),
    t - 1 < v < t + 2^bits. Tried at every t where that count changes (some
    ceil(v), or some floor(v) - 2^bits + 1)."""
    v = np.sort(np.asarray(held, np.float64)[np.isfinite(held)])
    if not v.size:
        return 0
    width = 2.0 ** abs(bitpix) - 1.0
    t = np.unique(np.concatenate([np.ceil(v), np.floor(v) - width]))
    counts = np.searchsorted(v, t + width + 1.0, "left") - np.searchsorted(v, t - 1.0, "right")
    return int(counts.max())


def clip_differs(values, held, bitpix, bscale=1.0, bzero=0.0):
    """What keeps `values` (a file's, as astropy reads them) from being
    `held` clipped to a fullest window of `bitpix` bits in the file's steps
    (its BSCALE `bscale`; a whole shift in them goes into its BZERO
    `bzero`): every value the window holds within its fraction, each other
    one at the file's lowest or highest value, and no more moved than the
    fullest window leaves out."""
    held = np.asarray(held, np.float64).ravel()
    values = np.asarray(values, np.float64).ravel()
    defined = np.isfinite(held)
    moved = defined & ~(np.abs(values - held) < 1.0)
    wrong = []
    steps = (held[defined] - bzero) / bscale
    beyond = int(defined.sum()) - fullest_window(steps, bitpix)
    if int(moved.sum()) != beyond:
        wrong.append("%d values moved, where the fullest %d-bit window leaves out %d (e.g. %r for %r)"
                     % (moved.sum(), abs(bitpix), beyond, values[moved][:3].tolist(), held[moved][:3].tolist()))
    ends = (values == values.min()) | (values == values.max())
    if (moved & ~ends).any():
        wrong.append("%d moved values not at the file's ends" % (moved & ~ends).sum())
    return wrong


def differs(path, bitpix, held, how="exact", low=None, high=None):
    """What keeps the FITS file at `path` from holding the values `held`
    (any shape, row by row) in BITPIX `bitpix`: its BITPIX, its values as
    astropy gives them further from the held ones than one float step of
    the largest (astropy gives scaled 16-bit data as float32, which holds
    no finer), or fitsverify's finding; None when nothing does. `how`
    "rounded": each value less than one from its held one (the fraction an
    integer type drops); "spread": each within one step of the held values'
    range spread over the type's (as a save that compresses them writes
    them); "clipped": that, a held whole number exactly, or
    the file's lowest or highest value (the ends of the type's range, where
    a clipping save puts the values beyond it), except for held values from
    `low` to `high`, which the range holds; "windowed": each as the display
    window `low` to `high` shows it (a held value limited to the window),
    within one step of the window spread over the type's range; "fullest":
    clipped to a fullest window of the type (clip_differs)."""
    held = np.asarray(held, dtype=np.float64).ravel()
    with fits.open(path) as hdul:
        found = hdul[0].header["BITPIX"]
        scale = (hdul[0].header.get("BSCALE", 1.0), hdul[0].header.get("BZERO", 0.0))
        values = np.asarray(hdul[0].data, dtype=np.float64).ravel()
    wrong = []
    if found != bitpix:
        wrong.append("BITPIX %d, not %d" % (found, bitpix))
    if values.shape != held.shape:
        wrong.append("%d values, not %d" % (values.size, held.size))
    else:
        step = np.abs(held).max() * 2.0 ** -23
        diff = np.abs(values - held)
        if how == "fullest":
            wrong += clip_differs(values, held, bitpix, *scale)
            moved = np.zeros(held.shape, bool)
        elif how == "exact":
            moved = diff > step
        elif how == "spread":
            moved = diff > (held.max() - held.min()) / (2.0 ** abs(bitpix) - 1.0) * (1.0 + 1e-6) + step
        elif how == "windowed":
            low, high = float(low), float(high)
            shown = np.clip(held, low, high)
            moved = np.abs(values - shown) > (high - low) / (2.0 ** abs(bitpix) - 1.0) * (1.0 + 1e-6) + step
        else:
            moved = diff >= 1.0
            if how == "clipped":
                moved |= (np.floor(held) == held) & (diff > step)
        if how == "clipped":
            inside = np.zeros(held.shape, bool)
            if low is not None:
                inside = (held >= float(low)) & (held <= float(high))
            moved &= ((values != values.min()) & (values != values.max())) | inside
        if moved.any():
            wrong.append("%d of %d values moved, e.g. %r for %r"
                         % (moved.sum(), held.size, values[moved][:3].tolist(), held[moved][:3].tolist()))
    if not fitsverify_clean(path):
        wrong.append("fitsverify")
    return "; ".join(wrong) if wrong else None


def main():
    failures = []
    for path in sys.argv[1:]:
        with open(path + ".held") as f:
            first = f.readline().split()
            held = [float(line) for line in f if line.strip()]
        wrong = differs(path, int(first[0]), held, *first[1:4])
        if wrong:
            failures.append("%s: %s" % (path, wrong))
    print("\n".join(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
