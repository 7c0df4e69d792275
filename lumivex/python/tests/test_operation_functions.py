"""The functions made from the operation registry and lumivex.io.save: their
order, a call's new image and history step, the None answers, the selection
of a call (numpy comparison inside and outside), the replay of a step made
from Python, and saving by extension (the FITS read back by astropy, the
JPEG by Pillow)."""
import os
import stat
import sys
import tempfile

import numpy as np
from astropy.io import fits
from PIL import Image

import lumivex
import pyhost

io, processing = lumivex.io, lumivex.processing
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def members(module):
    return [n for n in vars(module) if not n.startswith("__")]


# --- One function per operation, in the registry's order ---
opens = pyhost.operations("open")
kinds = [pyhost.operations(k) for k in ("unary", "binary", "ternary")]
check(opens == sorted(opens) and all(k == sorted(k) for k in kinds), "walks ascend")
check(members(io) == opens + ["save"], "io members: %r" % members(io))
generated = [n for k in kinds for n in k]
check(members(processing)[:len(generated)] == generated, "processing starts with unary, binary, ternary")
check(members(processing)[-1] == "inplace", "inplace last")
for name in ("open_fits", "open"):
    check(name in opens, name + " is an open function")
for name in ("invert", "rotate180", "set_level"):
    check(name in kinds[0], name + " is a unary function")
check("stack" in kinds[1], "stack is a binary function")
check(processing.invert.__doc__ == "invert(arg0: lumivex.Image, **kwargs) -> lumivex.Image\n",
      "only the signature line: %r" % processing.invert.__doc__)
check(io.open_fits.__doc__.startswith("open_fits(arg0: str, **kwargs) -> lumivex.Image"), "open signature")
if kinds[1]:
    b = getattr(processing, kinds[1][0])
    check(b.__doc__.startswith(kinds[1][0] + "(arg0: lumivex.Image, arg1: lumivex.Image, **kwargs)"), "binary sig")

tmp = tempfile.mkdtemp()
rng = np.random.default_rng(3)
data = (rng.random((3, 24, 32)) * 1000).astype(np.float32)
source_path = os.path.join(tmp, "source.fits")
fits.PrimaryHDU(data).writeto(source_path)
src = io.open_fits(source_path)
check(src is not None, "open_fits of an astropy file")
check(io.open_fits(os.path.join(tmp, "missing.fits")) is None, "open_fits of a missing file is None")
before = src.ToArray().copy()

# --- A call: a new image, the step recorded, the source unchanged ---
rot = processing.rotate180(src)
check(rot is not None and rot is not src, "rotate180 gives a new image")
check(np.array_equal(rot.ToArray(), before[:, ::-1, ::-1]), "rotate180 against numpy")
check(pyhost.head(rot)[:3] == ("rotate180", "", 1), "rotate180 step: %r" % (pyhost.head(rot),))
check(np.array_equal(src.ToArray(), before), "source unchanged")

lv = processing.set_level(src, min=10, max=500.5, gamma=1.0, unknown_keyword=3)
# Plane 0 takes the levels; the others follow in proportion.
check(lv is not None and lv.GetLevelMin()[0] == 10.0 and lv.GetLevelMax()[0] == 500.5,
      "set_level levels %r" % (lv and lv.GetLevelMin()))
check(pyhost.head(lv)[:3] == ("set_level", "min=10.0, max=500.5, gamma=1.0", 1), "set_level step with the "
      "caller's parameters and no unknown keyword: %r" % (pyhost.head(lv),))
check(np.array_equal(lv.ToArray(), before) and src.GetLevelMin()[0] != 10.0, "set_level keeps pixels and source")
per_plane = processing.set_level(src, min=[1.0, 2.0, 3.0], max=[700.0, 800.0, 900.0], gamma=[1.0, 1.0, 1.0])
check(per_plane is not None and per_plane.GetLevelMin() == [1.0, 2.0, 3.0] and
      per_plane.GetLevelMax() == [700.0, 800.0, 900.0], "set_level with one value per plane")

# --- Wrong numbers of images and None sources ---
refused = [lambda: processing.invert(), lambda: processing.invert(src, src), lambda: processing.invert(None),
           lambda: io.open_fits(src)]
if kinds[1]:
    refused += [lambda: getattr(processing, kinds[1][0])(src), lambda: getattr(processing, kinds[1][0])(src, None)]
for i, fn in enumerate(refused):
    try:
        fn()
        failures.append("call %d raised nothing" % i)
    except TypeError:
        pass

# --- A selection changes the inside only ---
whole = processing.invert(src)
left, top, right, bottom = 5, 4, 21, 15
part = processing.invert(src, selection=lumivex.SelectionType.BOX, selection_rect=(left, top, right, bottom))
check(whole is not None and part is not None, "invert runs")
if whole is not None and part is not None:
    inside = np.zeros(before.shape, dtype=bool)
    inside[:, top:bottom, left:right] = True
    got = part.ToArray()
    check(np.array_equal(got[inside], whole.ToArray()[inside]), "inside the selection inverted")
    check(np.array_equal(got[~inside], before[~inside]), "outside the selection unchanged")
    check(not np.array_equal(got[inside], before[inside]), "invert changes the inside")
    check("selection=lumivex.SelectionType.BOX" in pyhost.head(part)[3], "the step records the selection")
    rev = processing.invert(src, selection=lumivex.SelectionType.BOX, selection_rect=(left, top, right, bottom),
                            selection_reversed=True)
    got = rev.ToArray()
    check(np.array_equal(got[inside], before[inside]), "reversed: inside unchanged")
    check(np.array_equal(got[~inside], whole.ToArray()[~inside]), "reversed: outside inverted")
again = processing.invert(src)
check(np.array_equal(again.ToArray(), whole.ToArray()), "no selection carries over to the next call")

# --- A step made from Python replays like the direct run ---
for label, img in [("rotate180", rot), ("set_level", lv), ("invert with selection", part),
                   ("invert outside a selection", rev)]:
    regen = pyhost.regenerate(img)
    check(regen is not None and np.array_equal(regen.ToArray(), img.ToArray()), label + " replays")

# --- A plate solution under a flip on a selection ---
# Only the selected pixels move, so no solution fits the image: the cards go
# with the header's note, in the call and in its replay. A selection of the
# whole image moves the solution as the plain flip does.
solved_path = os.path.join(tmp, "solved.fits")
solved_hdu = fits.PrimaryHDU(np.arange(40 * 30, dtype=np.float32).reshape(30, 40))
for key, value in (("CTYPE1", "RA---TAN"), ("CTYPE2", "DEC--TAN"), ("CRVAL1", 83.8), ("CRVAL2", -5.4),
                   ("CRPIX1", 10.0), ("CRPIX2", 8.0), ("CD1_1", -2.8e-4), ("CD1_2", 0.0), ("CD2_1", 0.0),
                   ("CD2_2", 2.8e-4)):
    solved_hdu.header[key] = value
solved_hdu.writeto(solved_path)
solved = io.open_fits(solved_path)
mirror = lumivex.FlipMethod.MIRROR
for label, rect, kept in (("half", (0, 0, 20, 30), False), ("whole", (0, 0, 40, 30), True)):
    flipped = processing.flip(solved, method=mirror, selection=lumivex.SelectionType.BOX, selection_rect=rect)
    for what, result in (("call", flipped), ("replay", pyhost.regenerate(flipped))):
        header = result.GetHeader() if result is not None else {}
        if kept:
            # The mirror of 40 columns takes CRPIX1 10 to 31.
            check(float(header.get("CRPIX1  ", "nan").split("/")[0]) == 31.0,
                  "flip on the %s selection (%s): CRPIX1 %r" % (label, what, header.get("CRPIX1  ")))
        else:
            check(not any(k.strip() in ("CTYPE1", "CRPIX1", "CD1_1") for k in header),
                  "flip on the %s selection (%s) keeps the solution" % (label, what))
            check("solution removed (selection): " in header.get("HISTORY ", ""),
                  "flip on the %s selection (%s): note %r" % (label, what, header.get("HISTORY ")))

# A value of the wrong type is a TypeError naming the keyword and what it
# takes.
try:
    processing.crop(src, left=1.5, top=0, right=4, bottom=4)
    failures.append("crop with left=1.5 raised nothing")
except TypeError as e:
    check(str(e) == "crop() argument 'left' must be int from -2147483648 to 2147483647, not float (1.5)",
          "crop: %s" % e)

# --- io.save ---
img = lumivex.Image.fromarray(data[0])
# The host registers the program's writers, JPEG's among them.
SAVES = ["a.fits", "a.fts", "a.png", "a.jpg", "a.jpeg"]
for name in SAVES:
    path = os.path.join(tmp, name)
    ok = io.save(img, path)
    check(ok is True and os.path.exists(path), name + " written")
    check(img.GetOrgFileName() == path, name + ": original file name %r" % img.GetOrgFileName())
    if name.endswith((".fits", ".fts")):
        back = fits.getdata(path).astype(np.float64)
        want = data[0].astype(np.float64)
        # The saved options may choose 16-bit integers: one step of them.
        step = (want.max() - want.min()) / 60000
        check(np.allclose(back, want, rtol=0, atol=step) or np.allclose(back[::-1], want, rtol=0, atol=step),
              name + " read back by astropy")
    if name.endswith(".png"):
        with open(path, "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", "PNG signature")
    if name.endswith((".jpg", ".jpeg")):
        with Image.open(path) as jpeg:
            check(jpeg.format == "JPEG" and jpeg.size == (32, 24), name + " read back by Pillow: %s %r"
                  % (jpeg.format, jpeg.size))

for name, ext in [("a.FITS", ".FITS"), ("noext", ""), (".fits", ""), ("a.tif", ".tif")]:
    path = os.path.join(tmp, name)
    try:
        io.save(img, path)
        failures.append(name + ": nothing raised")
    except lumivex.LumivexException as e:
        check(str(e) == "File type %s is not supported: %s" % (ext, path), name + ": %s" % e)
    check(not os.path.exists(path), name + " not written")
try:
    io.save(None, os.path.join(tmp, "x.fits"))
    failures.append("save(None) raised nothing")
except TypeError:
    pass

# A target that cannot be written: False, the file as it was.
locked = os.path.join(tmp, "locked")
os.mkdir(locked)
os.chmod(locked, stat.S_IRUSR | stat.S_IXUSR)
if os.geteuid() != 0:
    check(io.save(img, os.path.join(locked, "x.fits")) is False, "an unwritable folder gives False")
os.chmod(locked, stat.S_IRWXU)

# A save back onto the image's own file keeps that file's depth, whatever
# the stored options say: a 16-bit PNG and a 16-bit FITS come back in
# their own dtype with every value. What the file would lose (a PNG's
# transparency) raises, names the loss and writes nothing.
grey16 = ((np.arange(20 * 30).reshape(20, 30) * 97) % 60000 + 1000).astype(np.uint16)
own_png = os.path.join(tmp, "own16.png")
Image.fromarray(grey16).save(own_png)
own = io.open(own_png)
check(io.save(own, own_png) is True, "16-bit PNG saved back")
with Image.open(own_png) as back:
    mode, saved = back.mode, np.asarray(back)
check(mode in ("I;16", "I"), "16-bit PNG mode %s" % mode)
check(np.array_equal(saved.astype(np.int64), grey16.astype(np.int64)), "16-bit PNG values kept")
own_fits = os.path.join(tmp, "own16.fits")
fits.PrimaryHDU(grey16).writeto(own_fits)
check(io.save(io.open_fits(own_fits), own_fits) is True, "16-bit FITS saved back")
with fits.open(own_fits) as hdul:
    check(hdul[0].header["BITPIX"] == 16, "FITS BITPIX %r" % hdul[0].header["BITPIX"])
    # The image's rows follow the read's order; either way every value.
    values = hdul[0].data
    check(np.array_equal(values, grey16) or np.array_equal(values[::-1], grey16), "FITS values kept")
alpha_png = os.path.join(tmp, "alpha.png")
Image.fromarray(np.dstack([grey16 % 256, grey16 % 200]).astype(np.uint8), "LA").save(alpha_png)
with open(alpha_png, "rb") as f:
    alpha_bytes = f.read()
try:
    io.save(io.open(alpha_png), alpha_png)
    failures.append("a save that loses the transparency raised nothing")
except lumivex.LumivexException as e:
    check(alpha_png in str(e) and "透明度" in str(e), "the loss named: %s" % e)
with open(alpha_png, "rb") as f:
    check(f.read() == alpha_bytes, "the PNG with transparency kept byte for byte")

# A refusal names each loss alone, not how the save would have written it:
# values beyond the 16-bit PNG's range.
tripled = processing.arithmetic_calculation(io.open(own_png), value=3.0, method=lumivex.ArithmeticOperator.MUL)
check(tripled.GetOrgFileName() == own_png, "the result's own file %r" % tripled.GetOrgFileName())
with open(own_png, "rb") as f:
    png_bytes = f.read()
try:
    io.save(tripled, own_png)
    failures.append("a save of values beyond the PNG's depth raised nothing")
except lumivex.LumivexException as e:
    check(str(e).endswith("\n・16 ビット整数に収まらない値"), "the value loss named alone: %a" % str(e))
with open(own_png, "rb") as f:
    check(f.read() == png_bytes, "the PNG kept byte for byte")

# A FITS file's extensions after its primary image go with a save back,
# unchanged (fits_extensions.py asks astropy and fitsverify); where they
# cannot be measured whole the save raises, names them and writes nothing.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorios", "tests"))
import fits_extensions  # noqa: E402

for kind in ("whole", "noextend", "damaged"):
    path = os.path.join(tmp, "extensions-%s.fits" % kind)
    fits_extensions.make(kind, path)
    image = processing.flip(io.open_fits(path), method=lumivex.FlipMethod.MIRROR)
    if kind != "damaged":
        check(io.save(image, path) is True, kind + ": saved back")
        try:
            fits_extensions.check(path)
        except SystemExit:
            failures.append(kind + ": the saved file is not the mirror with the extensions")
        continue
    with open(path, "rb") as f:
        damaged_bytes = f.read()
    try:
        io.save(image, path)
        failures.append("a save that loses the extensions raised nothing")
    except lumivex.LumivexException as e:
        check(str(e).endswith("\n・拡張 HDU (WEIGHT、HDU 2、STARS)"), "the extensions named: %a" % str(e))
    with open(path, "rb") as f:
        check(f.read() == damaged_bytes, "the damaged FITS kept byte for byte")

# Undefined pixels through the restorations and the star removal: exactly
# the 41 NaN pixels of the source stay NaN, every other pixel has a value
# (a NaN through the transforms or the inpainting left none).
yy, xx = np.mgrid[0:64, 0:64]
field = (100 + 800 * np.exp(-((xx - 12) ** 2 + (yy - 30) ** 2) / 4.5)
         + 800 * np.exp(-((xx - 40) ** 2 + (yy - 40) ** 2) / 4.5)).astype(np.float32)
holes = np.zeros((64, 64), dtype=bool)
holes[10:14, 10:14] = holes[20:23, 40:43] = True
holes[63, 0:8] = True
for y, x in [(0, 0), (0, 63), (40, 63), (30, 30), (31, 31), (5, 50), (50, 5), (45, 20)]:
    holes[y, x] = True
assert holes.sum() == 41
field[holes] = np.nan
undefined = lumivex.Image.fromarray(field)
undefined.SetLevel(0, 0.0, 1000.0)
for name, kw in [("deconvolution_wiener", dict(radius=1.5, gamma=0.01)),
                 ("deconvolution_mem", dict(radius=1.5, noise=5.0, iteration=3)),
                 ("deconvolution_lucy", dict(radius=1.5, adu=1.0, noise=3.0, iteration=5)),
                 # (the dialog's own values)
                 ("star_removal", dict(edge_detection=35, brightness_threshold=95, mask_size=2, mask_threshold=100,
                                       inpaint_radius=6.0))]:
    result = getattr(processing, name)(undefined, **kw)
    if result is None:
        failures.append(name + ": None on an image with undefined pixels")
        continue
    out = result.ToArray()
    check(np.array_equal(np.isnan(out), holes), "%s: %d NaN pixels, %d of them the source's"
          % (name, np.isnan(out).sum(), (np.isnan(out) & holes).sum()))
    check(not np.array_equal(out[~holes], field[~holes]), name + " left the defined pixels as they were")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
