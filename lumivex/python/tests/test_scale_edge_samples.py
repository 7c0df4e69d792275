"""FITS files at the edges of their scale, through the script opens and
io.save. Integer files with undefined pixels marked by BLANK (8, 16 and 32
bits; plain, scaled by BSCALE 0.1, unsigned by BZERO), every value on the
file's grid where a float holds it, mirrored and saved back: True, and the
file holds the mirror of its stored values under its own BITPIX, BSCALE,
BZERO and BLANK (astropy), fitsverify finding nothing. A 32-bit one whose
values a float does not hold is refused naming the file's 32-bit integers.
Files whose BSCALE the reader takes as 0 (no number, 0 itself) or whose
BSCALE or BZERO lies beyond the real range leave none of their stored
values in the image: a save back is refused naming the card, and the file
is kept byte for byte. A BZERO that is no number leaves the stored values
in the image: they come back under a BZERO of 0."""
import os
import sys
import tempfile

import lumivex
import pyhost  # noqa: F401 - the host's module, imported as every test does

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorios", "tests"))
import save_back_files  # noqa: E402 - found through the path above
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import save_back_refusal  # noqa: E402 - beside this file, found through the path above

failures = []
folder = tempfile.mkdtemp()
LOST = "読み込み時に失われた格納値 (%s)"

ROWS = [  # (kind, the loss named; None: kept exactly)
    ("fits8blank", None),
    ("fits8blankscaled", None),
    ("fits16blank", None),
    ("fits16blankscaled", None),
    ("fits16blankunsigned", None),
    ("fits32blank", None),
    ("fits32blankscaled", None),
    ("fits32blankunsigned", None),
    ("fits32blankwide", "読み込み時に丸められた値 (32 ビット整数)"),
    ("bscaleabc", LOST % "BSCALE = 'abc'"),
    ("bscalenan", LOST % "BSCALE = NAN"),
    ("bscalelogical", LOST % "BSCALE = T"),
    ("bscalezero", LOST % "BSCALE = 0.0"),
    ("bscalezerofar", LOST % "BSCALE = 0.0"),
    ("bscalezeronear", LOST % "BSCALE = 0"),
    ("bscalehuge", LOST % "BSCALE = 1E400"),
    ("bzerohuge", LOST % "BZERO = 1E400"),
    ("bscaleabcblank", LOST % "BSCALE = 'abc'"),
    ("bzeroabc", None),
]
for kind, loss in ROWS:
    for label, opener in [("open_fits", lumivex.io.open_fits), ("open", lumivex.io.open)]:
        what = "%s by %s" % (kind, label)
        path = os.path.join(folder, "%s-%s.fits" % (kind, label))
        save_back_files.make(kind, path)
        with open(path, "rb") as f:
            before = f.read()
        image = lumivex.processing.flip(opener(path), method=lumivex.FlipMethod.MIRROR)
        if loss:
            failures += save_back_refusal.refused(image, path, loss, before, what)
            continue
        try:
            if lumivex.io.save(image, path) is not True:
                failures.append(what + ": not saved")
                continue
        except lumivex.LumivexException as e:
            failures.append("%s: refused: %s" % (what, e))
            continue
        wrong = save_back_files.kept(path, path, "0" if kind == "bzeroabc" else None)
        if wrong:
            failures.append("%s: %s" % (what, wrong))

for f in failures:
    # The host's output may take ASCII alone.
    print("FAIL:", f.encode("ascii", "backslashreplace").decode("ascii"))
sys.exit(1 if failures else 0)
