"""FITS files of every BITPIX whose BSCALE and BZERO put their values where
float's steps are coarser than the file's, through the script opens and
io.save: a save back onto such a file is refused, naming the values the
read rounded, and the file is kept byte for byte; a file whose scale and
offset float takes (the same BITPIX) is saved back turned half a round with
every value, in the original's form (astropy makes and reads the files,
fitsverify checks them)."""
import os
import sys
import tempfile

import numpy as np
from astropy.io import fits

import lumivex
import pyhost  # noqa: F401 - the host's module, imported as every test does

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorios", "tests"))
import save_back_files  # noqa: E402 - found through the path above
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import save_back_refusal  # noqa: E402 - beside this file, found through the path above

failures = []
folder = tempfile.mkdtemp()

ROWS = [  # (kind, the loss named; None: kept exactly)
    ("fits8far", "読み込み時に丸められた値 (8 ビット整数)"),
    ("fits16far", "読み込み時に丸められた値 (16 ビット整数)"),
    ("fits16thirty", "読み込み時に丸められた値 (16 ビット整数)"),
    ("fits16fine", "読み込み時に丸められた値 (16 ビット整数)"),
    ("fits16milli", "読み込み時に丸められた値 (16 ビット整数)"),
    ("fits32thirty", "読み込み時に丸められた値 (32 ビット整数)"),
    ("fitsreal32far", "読み込み時に丸められた値 (32 ビット浮動小数点)"),
    ("fits8near", None),
    ("fits16near", None),
    ("fitsreal32near", None),
]
for kind, loss in ROWS:
    for label, opener in [("open_fits", lumivex.io.open_fits), ("open", lumivex.io.open)]:
        what = "%s by %s" % (kind, label)
        path = os.path.join(folder, "%s-%s.fits" % (kind, label))
        save_back_files.make(kind, path)
        with open(path, "rb") as f:
            before = f.read()
        image = opener(path)
        if loss:
            failures += save_back_refusal.refused(image, path, loss, before, what)
            continue
        if lumivex.io.save(lumivex.processing.rotate180(image), path) is not True:
            failures.append(what + ": not saved")
            continue
        saved = fits.getdata(path)
        real = kind.startswith("fitsreal")
        # A real file's offset is folded into the values written: they come
        # back, not its BZERO.
        wanted = np.load(path + (".held.npy" if real else ".npy"))[::-1]
        if saved.dtype.newbyteorder("=") != wanted.dtype.newbyteorder("=") or not np.array_equal(saved, wanted):
            failures.append("%s: %s %r, expected %s %r" % (what, saved.dtype, saved, wanted.dtype, wanted))
        if not real:
            with open(path + ".cards") as f:
                cards = tuple(float(c) for c in f.read().split())
            if save_back_files.fits_cards(path) != cards:
                failures.append("%s: BITPIX, BSCALE, BZERO %r, the original's %r"
                                % (what, save_back_files.fits_cards(path), cards))
        if not save_back_files.fitsverify_clean(path):
            failures.append(what + ": fitsverify")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
