"""32-bit integer and 64-bit real FITS files through the script opens:
every value that float holds reads exactly (astropy gives the values)."""
import os
import sys
import tempfile

import numpy as np
from astropy.io import fits

import lumivex

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def same_rows(got, want):
    # The image's rows follow the read's order setting.
    return np.array_equal(got, want) or np.array_equal(got[::-1], want)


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

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
