"""A script's io.save of an image change_type made integer, signed or not,
keeps every value: a 32-bit real FITS file, plain and with a BSCALE and
BZERO, opened, made 16 or 32-bit by each match that spreads the data over
the whole type (MinMax, Cooked, CookedGmm), and saved onto its own file and
to a new one gives True, and astropy reads back the values the image holds
(its stored samples times its BSCALE plus its BZERO) in the image's BITPIX,
fitsverify finding nothing (qorios' held_values.py). An unsigned image's
upper half is what a file of its samples as they are brings back 65536
(2^32) steps lower.

Saved to a new file in the type the settings name (8, 16 or 32 bits
remembered, or the type the image was read from), an image (a sum of frames
in whole numbers beyond 16 bits and real values in quarters, both -32
files; 16-bit files with a BSCALE of 0.1, with a BSCALE and a BZERO and
unsigned; the 32 and 16-bit images change_type makes of 16 and 8-bit files)
is written in the first stored form of that type that holds every value;
where none does, an integer type drops the fractions of real values, and
values beyond its range refuse the save, naming them, with nothing
written."""
import os
import sys
import tempfile

import numpy as np

import lumivex
import pyhost  # noqa: F401 - the host's module, imported as every test does

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorios", "tests"))
import held_values  # noqa: E402 - found through the path above
import save_back_files  # noqa: E402 - found through the path above

processing = lumivex.processing
L = lumivex.ImageChangeBitsLevel
failures = []
folder = tempfile.mkdtemp()


def held(image):
    """The values the image holds, in double."""
    return np.asarray(image.ToArray(), dtype=np.float64) * image.GetBscale() + image.GetBzero()


for kind in ("fitsreal32", "fitsreal32half"):
    source = os.path.join(folder, kind + ".fits")
    save_back_files.make(kind, source)
    for bits, name in ((16, "INT16"), (32, "INT32")):
        for signed in (True, False):
            for match in (L.MinMax, L.Cooked, L.CookedGmm):
                label = "%s %s %s %s" % (kind, name, "signed" if signed else "unsigned", match.name)
                own = os.path.join(folder, "%s-%d-%s-%s.fits" % (kind, bits, signed, match.name))
                with open(source, "rb") as f, open(own, "wb") as g:
                    g.write(f.read())
                image = processing.change_type(lumivex.io.open_fits(own), type=getattr(lumivex.DataType, name),
                                               signed=signed, match=match)
                values = held(image)
                if not signed and values.size and (image.ToArray() < 2 ** (bits - 1)).all():
                    failures.append(label + ": no sample in the upper half, nothing to show")
                for target, where in ((own, "onto its own file"), (own + ".new.fits", "to a new file")):
                    what = "%s, io.save %s" % (label, where)
                    try:
                        saved = lumivex.io.save(image, target)
                    except lumivex.LumivexException as e:
                        failures.append("%s: refused: %s" % (what, e))
                        continue
                    if saved is not True:
                        failures.append(what + ": not saved")
                        continue
                    wrong = held_values.differs(target, bits, values)
                    if wrong:
                        failures.append("%s: %s" % (what, wrong))

# The type each setting names for a new file: the remembered one, or the
# type the image was read from. "exact": every value kept; "cut": the
# fractions dropped; "refused": values beyond the type's range.
SOURCES = (
    ("sum", None, None, {8: "refused", 16: "refused", 32: "exact", 0: "exact"}),
    ("fitsreal32", None, None, {8: "refused", 16: "cut", 32: "cut", 0: "exact"}),
    ("fits16scaled", None, None, {8: "refused", 16: "exact", 32: "exact", 0: "exact"}),
    ("fits16offset", None, None, {8: "refused", 16: "exact", 32: "exact", 0: "exact"}),
    ("fits16unsigned", None, None, {8: "refused", 16: "exact", 32: "exact", 0: "exact"}),
    ("fits16unsigned", "INT32", L.Raw, {8: "refused", 16: "exact", 32: "exact", 0: "exact"}),
    ("fits16unsigned", "INT32", L.Cooked, {8: "refused", 16: "exact", 32: "exact", 0: "exact"}),
    ("fits8", "INT16", L.Raw, {8: "exact", 16: "exact", 32: "exact", 0: "exact"}),
    ("fits8", "INT16", L.Cooked, {8: "exact", 16: "exact", 32: "exact", 0: "exact"}),
)
for n, (kind, made, match, expected) in enumerate(SOURCES):
    source = os.path.join(folder, "new-%d-%s.fits" % (n, kind))
    save_back_files.make(kind, source)
    for bits, outcome in expected.items():
        if bits:
            pyhost.write_setting("IO", "SaveRegFileFormat", "yes")
            pyhost.write_setting("IO", "SaveFitsBitsPixel", str(bits))
        else:
            pyhost.write_setting("IO", "SaveRegFileFormat", "no")
        image = lumivex.io.open_fits(source)
        if made:
            image = processing.change_type(image, type=getattr(lumivex.DataType, made), signed=True, match=match)
        written = bits or int(image.GetSourceType())
        values = held(image)
        target = os.path.join(folder, "new-%d-%s-%d.fits" % (n, kind, bits))
        what = "%s %s %s, %s to a new file" % (kind, made, match, bits or "source type")
        try:
            saved = lumivex.io.save(image, target)
        except lumivex.LumivexException as e:
            if outcome != "refused":
                failures.append("%s: refused: %s" % (what, e))
            elif "%d ビット整数に収まらない値" % bits not in str(e) or os.path.exists(target):
                failures.append("%s: refused as %r, the file %s" % (what, str(e), os.path.exists(target)))
            continue
        if outcome == "refused":
            failures.append(what + ": written, not refused")
            continue
        if saved is not True:
            failures.append(what + ": not saved")
            continue
        wrong = held_values.differs(target, written, values, "exact" if outcome == "exact" else "rounded")
        if wrong:
            failures.append("%s: %s" % (what, wrong))
pyhost.write_setting("IO", "SaveRegFileFormat", "yes")
pyhost.write_setting("IO", "SaveFitsBitsPixel", "")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
