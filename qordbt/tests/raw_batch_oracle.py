"""Checks of the batch results made from the camera-raw fixtures (the DNG
and NEF generators' 64 x 48 mosaics).

  developed RESULT           exits 0 when RESULT is a FITS file astropy reads as three finite
                             planes of 48 x 64 that are not all equal
  mapped RESULT KIND MAP     exits 0 when RESULT is one plane of 48 x 64 that holds the mosaic of
                             the KIND generator (dng or nef) at every pixel MAP leaves unmarked and
                             finite values at the marked ones

Either also asks that fitsverify passes RESULT and that its history statements parse as Python.
"""
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "qorfts", "tests"))
import check_saved_history  # noqa: E402

W, H = 64, 48


def mosaic(kind):
    y, x = np.mgrid[0:H, 0:W]
    if kind == "dng":  # make_fixtures.py: 100 + x + 10 y
        return (100 + x + 10 * y).astype(np.float64)
    # make_nef.py's sample(x, y)
    return ((x * 37 + y * 101 + ((x * y) % 13) * 7) % 3900 + 64).astype(np.float64)


def verified(path):
    r = subprocess.run(["fitsverify", "-q", "-e", path], capture_output=True, text=True)
    if r.returncode != 0 or "OK" not in r.stdout:
        print("fitsverify:", r.stdout, r.stderr)
        return False
    cards = [c.image for c in fits.getheader(path).cards if c.keyword == "HISTORY"]
    for _, block in check_saved_history.blocks_of(cards):
        for statement in block:
            check_saved_history.check_statement(statement)
    return True


def developed(path):
    data = np.asarray(fits.getdata(path), dtype=np.float64)
    if data.shape != (3, H, W):
        print("shape", data.shape)
        return 1
    if not np.isfinite(data).all() or data.min() == data.max():
        print("values from", data.min(), "to", data.max())
        return 1
    return 0 if verified(path) else 1


def mapped(path, kind, map_path):
    data = np.asarray(fits.getdata(path), dtype=np.float64)
    if data.shape != (H, W):
        print("shape", data.shape)
        return 1
    marked = np.asarray(fits.getdata(map_path)) != 0
    want = mosaic(kind)
    wrong = np.argwhere((data != want) & ~marked)
    if len(wrong):
        y, x = wrong[0]
        print("%d unmarked pixels differ, the first at x %d y %d: %r against %r" % (len(wrong), x, y, data[y, x],
                                                                                      want[y, x]))
        return 1
    if not np.isfinite(data[marked]).all():
        print("a marked pixel is not finite")
        return 1
    return 0 if verified(path) else 1


def main(args):
    if len(args) == 2 and args[0] == "developed":
        return developed(args[1])
    if len(args) == 4 and args[0] == "mapped":
        return mapped(args[1], args[2], args[3])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
