"""A script's lumivex.io.save back onto the FITS file it opened keeps the
file's stored form: for every BITPIX 8, 16 and 32 file of the save-back
kinds (plain, unsigned and signed by BZERO, scaled by BSCALE, with an
offset) turned half a round, astropy reads the original's values turned, in
the original's dtype, under its BITPIX, BSCALE and BZERO; times 1.5 the
values leave the file's grid and come back as exact 32-bit floats. Every
saved file passes fitsverify."""
import os
import sys
import tempfile

import numpy as np
from astropy.io import fits

import lumivex
import pyhost  # noqa: F401 - the host's module, imported as every test does

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorios", "tests"))
import save_back_files  # noqa: E402 - found through the path above

processing = lumivex.processing
failures = []
folder = tempfile.mkdtemp()


def times(image, factor):
    return processing.arithmetic_calculation(image, value=factor, method=lumivex.ArithmeticOperator.MUL)


# fits32wide holds values a float does not: a script's image holds floats.
kinds = [k for k in save_back_files.FITS_FORMS if k != "fits32wide"]
for kind in kinds:
    for factor in (1.0, 1.5):
        what = "%s %s" % (kind, "turned" if factor == 1.0 else "turned, times 1.5")
        path = os.path.join(folder, "%s-%s.fits" % (kind, factor))
        save_back_files.make(kind, path)
        image = processing.rotate180(lumivex.io.open_fits(path))
        if factor != 1.0:
            image = times(image, factor)
        if lumivex.io.save(image, path) is not True:
            failures.append(what + ": not saved")
            continue
        try:
            saved = fits.getdata(path)
        except (ValueError, TypeError) as e:
            failures.append("%s: astropy cannot read the saved file: %s" % (what, e))
            continue
        if factor == 1.0:
            wanted = np.load(path + ".npy")[::-1]
            with open(path + ".cards") as f:
                cards = tuple(float(c) for c in f.read().split())
            if save_back_files.fits_cards(path) != cards:
                failures.append("%s: BITPIX, BSCALE, BZERO %r, the original's %r"
                                % (what, save_back_files.fits_cards(path), cards))
        else:
            held = np.load(path + ".held.npy")[::-1]
            wanted = held * held.dtype.type(factor)
            if fits.getheader(path)["BITPIX"] != -32:
                failures.append("%s: BITPIX %r" % (what, fits.getheader(path)["BITPIX"]))
        # The file's byte order is no matter.
        if saved.dtype.newbyteorder("=") != wanted.dtype.newbyteorder("=") or not np.array_equal(saved, wanted):
            failures.append("%s: %s %r, expected %s %r" % (what, saved.dtype, saved, wanted.dtype, wanted))
        if not save_back_files.fitsverify_clean(path):
            failures.append(what + ": fitsverify")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
