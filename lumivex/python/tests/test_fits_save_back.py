"""A script's lumivex.io.save back onto the FITS file it opened keeps the
file's stored form: for every BITPIX 8, 16 and 32 file of the save-back
kinds (plain, unsigned and signed by BZERO, scaled by BSCALE, with an
offset; BITPIX -32 with a BZERO, and with a BSCALE too) turned half a
round, astropy reads the original's values turned, in the original's dtype,
under its BITPIX, BSCALE and BZERO; times 1.5 the values leave an integer
file's grid and come back as exact 32-bit floats. A real file's values
times 0.001, which no stored float gives back under its scale, are refused
naming the loss, the file kept byte for byte. Every
saved file passes fitsverify. A file opened by a relative name and saved
back by its absolute one after os.chdir is still the image's own file: its
extensions come back byte for byte in its 16-bit type, and a 32-bit file
whose values the read rounded is refused, naming the loss, and kept byte for
byte. A -32 flat with hot pixels goes back as its own -32 values whatever
type and level a save to a new file left remembered."""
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

# A 32-bit real file's values times 0.001 have no stored float that its
# BSCALE and BZERO give them back from: the save would fold the scale into
# the values, and is refused naming that, the file kept byte for byte.
for kind in ("fitsreal32offset", "fitsreal32half"):
    what = "%s times 0.001" % kind
    path = os.path.join(folder, "%s-off.fits" % kind)
    save_back_files.make(kind, path)
    with open(path, "rb") as f:
        before = f.read()
    image = times(lumivex.io.open_fits(path), 0.001)
    failures += save_back_refusal.refused(image, path, "BSCALE と BZERO (値に含めて保存されます)", before, what)

# Opened by a relative name, the working folder changed before the save; a
# file of the same name in the new folder is another file.
import fits_extensions  # noqa: E402 - found through the path above

opened, other = os.path.join(folder, "opened"), os.path.join(folder, "other")
os.makedirs(opened)
os.makedirs(other)
start = os.getcwd()
MOVED = [  # (name, maker, kind, the loss named; None: saved back)
    ("reduced.fits", fits_extensions.make, "whole", None),
    ("wide.fits", save_back_files.make, "fits32wide", "読み込み時に丸められた値 (32 ビット整数)"),
]
for name, maker, kind, loss in MOVED:
    for label, opener in [("open_fits", lumivex.io.open_fits), ("open", lumivex.io.open)]:
        what = "%s by %s after os.chdir" % (name, label)
        path = os.path.join(opened, name)
        maker(kind, path)
        with open(path, "rb") as f:
            before = f.read()
        with open(os.path.join(other, name), "wb") as f:
            f.write(before)
        os.chdir(opened)
        image = processing.flip(opener(name), method=lumivex.FlipMethod.MIRROR)
        os.chdir(other)
        try:
            if loss is None:
                if lumivex.io.save(image, path) is not True:
                    failures.append(what + ": not saved")
                    continue
                try:
                    fits_extensions.check(path)
                except SystemExit:
                    failures.append(what + ": the saved file is not the mirror with the extensions, in its type")
                continue
            failures += save_back_refusal.refused(image, path, loss, before, what)
        finally:
            os.chdir(start)

# The user's own -32 flats with 10 % hot pixels (one plane, and RGB),
# mirrored, go back as their own -32 values whatever a save of another
# image left remembered (16 bits, with 切り詰め, 圧縮 or a level
# expansion): what is remembered is for new files, and whole 16-bit units,
# spread or not, would take the flat away.
import own_file_frames  # noqa: E402 - found through the path above

REMEMBERED = (("ChangeBitsMode", "0"), ("ChangeBitsMode", "1"), ("SaveFitsLevelExpansion", "0"),
              ("SaveFitsLevelExpansion", "1"), ("SaveFitsLevelExpansion", "2"), ("SaveFitsLevelExpansion", "4"))
pyhost.write_setting("IO", "SaveFitsBitsPixel", "16")
for kind in ("hotflat10", "hotrgb"):
    for setting, value in REMEMBERED:
        what = "%s mirrored, %s %s remembered" % (kind, setting, value)
        path = os.path.join(folder, "own-%s-%s-%s.fits" % (kind, setting, value))
        own_file_frames.make(kind, path)
        pyhost.write_setting("IO", setting, value)
        try:
            image = processing.flip(lumivex.io.open_fits(path), method=lumivex.FlipMethod.MIRROR)
            saved = lumivex.io.save(image, path)
        except lumivex.LumivexException as e:
            failures.append("%s: refused: %s" % (what, e))
            continue
        finally:
            pyhost.write_setting("IO", setting, "")
        if saved is not True:
            failures.append(what + ": not saved")
            continue
        with fits.open(path) as f:
            bitpix, data = f[0].header["BITPIX"], f[0].data
        if bitpix != -32 or not np.array_equal(data, own_file_frames.image(kind)[..., ::-1]):
            failures.append("%s: BITPIX %d, not the mirrored flat's own -32 values" % (what, bitpix))
        if not save_back_files.fitsverify_clean(path):
            failures.append(what + ": fitsverify")
pyhost.write_setting("IO", "SaveFitsBitsPixel", "")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
