"""32-bit integer and 64-bit real FITS files through the script opens and
io.save: every value that float holds reads exactly, and such a file is
saved back with every value; a file with values float does not hold is
refused by a save back, naming the loss, and kept byte for byte (astropy
makes and reads the files)."""
import os
import sys
import tempfile

import numpy as np
from astropy.io import fits

import lumivex

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import save_back_refusal  # noqa: E402 - beside this file, found through the path above

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def same_rows(got, want):
    # The image's rows follow the read's order setting; NaN stays NaN.
    return np.array_equal(got, want, equal_nan=True) or np.array_equal(got[::-1], want, equal_nan=True)


folder = tempfile.mkdtemp()

# Unsigned 32-bit samples are stored near -2^31 with BZERO 2^31: float does
# not hold the stored integers, only the values.
unsigned = os.path.join(folder, "unsigned32.fits")
fits.PrimaryHDU((7 + 20000 * np.arange(384, dtype=np.uint32)).reshape(16, 24)).writeto(unsigned)
with fits.open(unsigned) as hdul:
    check(hdul[0].header["BZERO"] == 2**31, "the fixture is unsigned 32-bit")
    want = hdul[0].data.astype(np.float64)
for label, opener in [("open_fits", lumivex.io.open_fits), ("open", lumivex.io.open)]:
    got = opener(unsigned).ToArray().astype(np.float64)
    check(same_rows(got, want), "%s: %d of %d values differ from astropy's (%s)"
          % (label, min((got != want).sum(), (got[::-1] != want).sum()), want.size, got.ravel()[:4]))

# Saved back onto its own file by io.save.
rng = np.random.default_rng(178)
wide = rng.integers(-2000000001, 2000000002, (16, 24)).astype(np.int32)
wide[0, 0], wide[-1, -1] = -2000000001, 2000000001
third = np.arange(1, 385, dtype=np.float64).reshape(16, 24) / 3
third[3, 5] = 1e300
quarters = np.arange(384, dtype=np.float64).reshape(16, 24) * 1234.25 - 9876.5
quarters[2, 2] = np.nan
ROWS = [  # (name, data, the loss named; None: kept exactly)
    ("wide32.fits", wide, "読み込み時に丸められた値 (32 ビット整数)"),
    ("wideu32.fits", (wide.astype(np.int64) + 2000000001).astype(np.uint32), "読み込み時に丸められた値 (32 ビット整数)"),
    ("third.fits", third, "読み込み時に丸められた値 (64 ビット浮動小数点)"),
    ("exact32.fits", (wide // 256).astype(np.int32), None),
    ("quarters.fits", quarters, None),
]
for name, data, loss in ROWS:
    path = os.path.join(folder, name)
    fits.PrimaryHDU(data).writeto(path)
    with open(path, "rb") as f:
        before = f.read()
    for label, opener in [("open_fits", lumivex.io.open_fits), ("open", lumivex.io.open)]:
        what = "%s by %s" % (name, label)
        image = opener(path)
        if loss:
            failures += save_back_refusal.refused(image, path, loss, before, what)
            continue
        check(lumivex.io.save(image, path) is True, what + ": not saved")
        saved = fits.getdata(path).astype(np.float64)
        check(same_rows(saved, data.astype(np.float64)), what + ": values changed")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
