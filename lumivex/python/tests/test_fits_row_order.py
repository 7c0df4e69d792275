"""A FITS file opened by a script and saved with no step between keeps its
rows and its plate solution, whichever open read it and whatever the
bottom-up setting says at the open and at the save (astropy reads both
files through the catalogue tests' oracle)."""
import os
import sys
import tempfile

import lumivex
import pyhost

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorspi", "tests"))
import fits_rows_oracle  # noqa: E402 - found through the path above

failures = []
folder = tempfile.mkdtemp()
source = os.path.join(folder, "solved.fits")
fits_rows_oracle.make(source)

OPENS = [
    ("open_fits", lambda: lumivex.io.open_fits(source)),
    ("open_fits bottom_up=True", lambda: lumivex.io.open_fits(source, bottom_up=True)),
    ("open", lambda: lumivex.io.open(source)),
]
n = 0
for at_open in ("no", "yes"):
    for at_save in ("no", "yes"):
        for label, opener in OPENS:
            what = "%s, setting %s at the open and %s at the save" % (label, at_open, at_save)
            pyhost.write_setting("IO", "FitsBottomUp", at_open)
            image = opener()
            pyhost.write_setting("IO", "FitsBottomUp", at_save)
            saved = os.path.join(folder, "saved%d.fits" % n)
            n += 1
            if not lumivex.io.save(image, saved):
                failures.append("%s: not saved" % what)
                continue
            rows, off = fits_rows_oracle.compare(source, saved)
            if rows != 1:
                failures.append("%s: the rows changed" % what)
            # Arcseconds; a reversed row order puts pixels up to 31" off.
            if not off < 0.01:
                failures.append("%s: pixels %.3f\" off the file's solution" % (what, off))
pyhost.write_setting("IO", "FitsBottomUp", "no")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
