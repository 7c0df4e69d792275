"""A script's io.save to a new FITS file converts at the level the settings
remember (a 圧縮 answer stored as ChangeBitsMode 1, a SaveFitsLevelExpansion
of 1, 2 or 4 set by hand) without asking anything: where that conversion
would bring any value back moved by a unit or more, the save raises naming
the values the type does not hold and writes nothing. A 16-bit frame
(0 ... 65535), a sum of frames (0 ... 500000, a -32 file) and an image of
small values (0 ... 200), each at 8 and 16 bits remembered: the values
beyond the type refuse the save whatever the level; those the type holds
are written exactly, as astropy and fitsverify read them (qorios'
held_values.py). A -32 image of tenths whose top lies a fraction above the
type's range (0 ... 255.9, 0 ... 65535.5) fits it, since each value's whole
part lies in the range: it is written unasked, each value within its
fraction, also with the truncation (ChangeBitsMode 0) remembered; so is a
-32 image of whole numbers from -0.5 to 65535.5 at 16 bits, whose whole
parts fit once moved by a whole 32768 (BZERO), not centred on its mean. Images
whose values vary by less than a unit, whose variation the whole units
would take away, refuse it; those whose variation spans many units are
written, their fractions cut."""
import os
import sys
import tempfile

import numpy as np
from astropy.io import fits

import lumivex
import pyhost  # noqa: F401 - the host's module, imported as every test does

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorios", "tests"))
import clip_cases  # noqa: E402 - found through the path above
import held_values  # noqa: E402 - found through the path above
import variation_cases  # noqa: E402 - found through the path above

failures = []
folder = tempfile.mkdtemp()
shape = (30, 40)
rng = np.random.default_rng(7)


def spread(top, dtype):
    data = rng.integers(0, top + 1, shape).astype(dtype)
    data[0, 0], data[1, 1] = 0, top
    return data


def tenths(top):
    data = (rng.integers(0, round(top * 10) + 1, shape) / 10.0).astype(np.float32)
    data.flat[:4] = 0.0, 100.0, 200.0, top
    return data


def halves():
    """Whole numbers 0 ... 65535 with -0.5 and 65535.5 among them."""
    data = np.random.default_rng(11).integers(0, 65536, shape).astype(np.float32)
    data.flat[:3] = -0.5, 65535.5, 32768.0
    return data


SOURCES = (("frame16", spread(65535, np.uint16), 65535), ("sum", spread(500000, np.float32), 500000),
           ("small", spread(200, np.uint8), 200), ("tenths8", tenths(255.9), 255.9),
           ("tenths16", tenths(65535.5), 65535.5), ("halves16", halves(), 65535.5))
REMEMBERED = (("ChangeBitsMode", "0"), ("ChangeBitsMode", "1"), ("SaveFitsLevelExpansion", "1"),
              ("SaveFitsLevelExpansion", "2"), ("SaveFitsLevelExpansion", "4"))

pyhost.write_setting("IO", "SaveRegFileFormat", "yes")
for name, data, top in SOURCES:
    source = os.path.join(folder, name + ".fits")
    fits.PrimaryHDU(data).writeto(source)
    for bits in (8, 16):
        # A value beyond the type is one whose whole part is.
        beyond = int(top) > (255 if bits == 8 else 65535)
        for setting, value in REMEMBERED:
            pyhost.write_setting("IO", "SaveFitsBitsPixel", str(bits))
            pyhost.write_setting("IO", setting, value)
            what = "%s at %d bits, %s %s" % (name, bits, setting, value)
            target = os.path.join(folder, "%s-%d-%s-%s.fits" % (name, bits, setting, value))
            image = lumivex.io.open_fits(source)
            values = np.asarray(image.ToArray(), dtype=np.float64) * image.GetBscale() + image.GetBzero()
            try:
                saved = lumivex.io.save(image, target)
            except lumivex.LumivexException as e:
                if not beyond:
                    failures.append("%s: refused: %s" % (what, e))
                elif not str(e).endswith("\n・%d ビット整数に収まらない値" % bits) or target not in str(e):
                    failures.append("%s: refused as %r" % (what, str(e)))
                if os.path.exists(target):
                    failures.append(what + ": refused, yet written")
                continue
            finally:
                pyhost.write_setting("IO", setting, "")
            if beyond:
                failures.append(what + ": written unasked, %r returned" % saved)
                continue
            if saved is not True:
                failures.append(what + ": not saved")
                continue
            wrong = held_values.differs(target, bits, values, "exact" if float(top).is_integer() else "rounded")
            if wrong:
                failures.append("%s: %s" % (what, wrong))
pyhost.write_setting("IO", "SaveFitsBitsPixel", "")

# Values within a unit of each other can still lose everything that varies
# in them: io.save of an image the whole units would take its variation from
# raises naming that and writes nothing, whatever type is remembered (8, 16,
# 32, or the source's with SaveRegFileFormat no), also where a few hot
# pixels, an empty border or other planes at other levels make the image as
# a whole vary by many units (qorios' variation_cases.py); an image whose
# variation spans many units is written with its fractions cut, and a type
# or grid that holds the values writes them exactly. (None: values beyond
# the type, which the sources above raise for.)
P = lumivex.processing
A = lumivex.ArithmeticOperator


def frame(name, data):
    path = os.path.join(folder, name + ".fits")
    fits.PrimaryHDU(data).writeto(path)
    return path


def by(method, value):
    return lambda image: P.arithmetic_calculation(image, value=value, method=method)


flat = frame("flat16", rng.integers(29700, 30301, shape).astype(np.uint16))
VARIED = (
    ("normalised flat", flat, by(A.DIV, float(fits.getdata(flat).mean())), ("lost", "lost", "lost", "lost")),
    ("ratio 0...2", frame("wide16", spread(65535, np.uint16)), by(A.DIV, 32767.5), ("lost",) * 4),
    ("values near 1e-15", frame("tiny32", (rng.random(shape) + 0.5).astype(np.float32) * np.float32(1e-15)),
     lambda image: image, ("lost", "lost", "lost", "exact")),
    ("0...3 made INT16 by MinMax", frame("three32", (rng.random(shape) * 3.0).astype(np.float32)),
     lambda image: P.change_type(image, type=lumivex.DataType.INT16, signed=True,
                                 match=lumivex.ImageChangeBitsLevel.MinMax), ("lost", "exact", "exact", "exact")),
    ("a 16-bit frame off its steps", frame("sky16", rng.integers(2000, 2401, shape).astype(np.uint16)),
     by(A.MUL, 0.5), ("rounded",) * 4),
    ("dark-subtracted +-50", frame("dark16", rng.integers(950, 1051, shape).astype(np.uint16)),
     by(A.SUB, 1000.4), ("rounded",) * 4),
)
for kind in variation_cases.LOST + variation_cases.KEPT:
    made = frame(kind, variation_cases.image(kind))
    kept = ("lost",) * 3 if kind in variation_cases.LOST else ("rounded",) * 3
    if kind == "wholes":
        kept = ("exact",) * 3
    if kind in variation_cases.WIDE:
        kept = (None,) + kept[1:]
    VARIED += ((kind, made, lambda image: image, kept + ("exact",)),)
for name, source, make, kept in VARIED:
    for setting, bits in enumerate((8, 16, 32, None)):
        if kept[setting] is None:
            continue
        if bits is None:
            pyhost.write_setting("IO", "SaveRegFileFormat", "no")
        else:
            pyhost.write_setting("IO", "SaveRegFileFormat", "yes")
            pyhost.write_setting("IO", "SaveFitsBitsPixel", str(bits))
        what = "%s at %s" % (name, "the source's type" if bits is None else "%d bits" % bits)
        source_bits = fits.getheader(source)["BITPIX"]
        target = os.path.join(folder, "%s-%s.fits" % (name.replace(" ", "_"), bits))
        image = make(lumivex.io.open_fits(source))
        values = np.asarray(image.ToArray(), dtype=np.float64) * image.GetBscale() + image.GetBzero()
        try:
            saved = lumivex.io.save(image, target)
        except lumivex.LumivexException as e:
            if kept[setting] != "lost":
                failures.append("%s: refused: %s" % (what, e))
            elif (not str(e).endswith("\n・%d ビット整数に丸めると失われる値の変化" % (bits or source_bits))
                  or target not in str(e)):
                failures.append("%s: refused as %r" % (what, str(e)))
            if os.path.exists(target):
                failures.append(what + ": refused, yet written")
            continue
        if kept[setting] == "lost":
            with fits.open(target) as f:
                levels = np.unique(f[0].data).size
            failures.append("%s: written unasked (%r), %d levels" % (what, saved, levels))
            continue
        # At the source's type: its BITPIX, an integer image as it is.
        written = bits or (16 if image.GetDataType() == lumivex.DataType.INT16 else source_bits)
        wrong = held_values.differs(target, written, values, kept[setting])
        if wrong:
            failures.append("%s: %s" % (what, wrong))
pyhost.write_setting("IO", "SaveFitsBitsPixel", "")
pyhost.write_setting("IO", "SaveRegFileFormat", "")

# Values beyond the type beside values whose variation whole units take
# away (qorios' clip_cases.py): the refusal names both, a ratio beside three
# values in the hundreds of thousands at 8 and 16 bits, a flat beside a
# pixel at 300 at 8; a stacked frame whose brightest pixel alone lies
# beyond 16 bits names the values beyond alone.
CLIPPED = (("ratiofew", 16, True), ("ratiofew", 8, True), ("flat300", 8, True), ("stackedstars", 16, False))
for kind, bits, rounding in CLIPPED:
    pyhost.write_setting("IO", "SaveFitsBitsPixel", str(bits))
    what = "%s at %d bits" % (kind, bits)
    target = os.path.join(folder, "%s-%d-clipped.fits" % (kind, bits))
    named = "\n・%d ビット整数に収まらない値" % bits
    if rounding:
        named += "\n・%d ビット整数に丸めると失われる値の変化" % bits
    try:
        saved = lumivex.io.save(lumivex.io.open_fits(frame("%s-%d-clip" % (kind, bits), clip_cases.image(kind))), target)
        failures.append("%s: written unasked, %r returned" % (what, saved))
    except lumivex.LumivexException as e:
        if not str(e).endswith(named) or target not in str(e):
            failures.append("%s: refused as %r" % (what, str(e)))
    if os.path.exists(target):
        failures.append(what + ": refused, yet written")
pyhost.write_setting("IO", "SaveFitsBitsPixel", "")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
