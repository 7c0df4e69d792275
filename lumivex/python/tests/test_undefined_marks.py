"""A script's io.save marks undefined exactly the pixels the image holds as
undefined: integer FITS files with a BLANK card (qorios'
undefined_marks.py: the type's lowest value marking two pixels, a value
inside the data's range, a BLANK no pixel takes; 8, 16 and 32 bits),
opened, made 8, 16 or 32-bit by change_type at every match or kept as they
open, and saved to a new file and back onto their own. An integer image
holds no undefined pixel (its former blanks took a value as every other
pixel did), so no pixel of its file may be marked; the image as it opens
holds the file's. astropy and numpy judge the marks, fitsverify each file.

A save in the file's own type always writes; one of a change_type image in
another type may refuse values that type does not hold, naming them, and is
then left out."""
import os
import subprocess
import sys
import tempfile

import numpy as np

import lumivex
import pyhost  # noqa: F401 - the host's module, imported as every test does

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorios", "tests"))
import undefined_marks  # noqa: E402 - found through the path above

processing = lumivex.processing
L = lumivex.ImageChangeBitsLevel
BITS = {"INT8": 8, "INT16": 16, "INT32": 32}
FILE_BITS = {"int16": 16, "int16mid": 16, "int16unused": 16, "int8": 8, "int32": 32}
failures = []
folder = tempfile.mkdtemp()
made = os.path.join(folder, "made")
os.mkdir(made)
undefined_marks.make(made)
saved = []

for kind, bits in FILE_BITS.items():
    original = os.path.join(made, kind + ".fits")
    wanted, _ = undefined_marks.undefined(original)
    conversions = [(None, None)] + [(name, match) for name in BITS for match in L.__members__.values()]
    for name, match in conversions:
        label = "%s %s" % (kind, "as opened" if name is None else "%s %s" % (name, match.name))
        own = os.path.join(folder, label.replace(" ", "-") + ".fits")
        with open(original, "rb") as f, open(own, "wb") as g:
            g.write(f.read())
        image = lumivex.io.open_fits(own)
        marks = wanted
        if name is not None:
            image = processing.change_type(image, type=getattr(lumivex.DataType, name), signed=name != "INT8",
                                           match=match)
            marks = np.zeros(wanted.shape, dtype=bool)
        may_refuse = name is not None and BITS[name] != bits
        for target, where in ((own + ".new.fits", "to a new file"), (own, "onto its own file")):
            what = "%s, io.save %s" % (label, where)
            try:
                if lumivex.io.save(image, target) is not True:
                    failures.append(what + ": not saved")
                    continue
            except lumivex.LumivexException as e:
                if not may_refuse:
                    failures.append("%s: refused: %s" % (what, e))
                continue
            saved.append(target)
            mask, blank = undefined_marks.undefined(target)
            if not np.array_equal(mask, marks):
                failures.append("%s: BLANK %s marks %s undefined, the image %s" %
                                (what, blank, np.argwhere(mask).tolist(), np.argwhere(marks).tolist()))

if len(saved) < 2 * len(FILE_BITS) * 6:
    failures.append("only %d files saved" % len(saved))
for i in range(0, len(saved), 50):
    out = subprocess.run(["/usr/bin/fitsverify", "-q"] + saved[i:i + 50], capture_output=True, text=True).stdout
    failures += [line for line in out.splitlines() if not line.startswith("verification OK")]

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
