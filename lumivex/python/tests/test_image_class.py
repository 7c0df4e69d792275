"""lumivex.Image: numpy round trips against numpy itself, the refusals of
fromarray, statistics and levels against numpy, indices outside the image,
copies and the FITS header as a dictionary (file written by astropy)."""
import os
import sys
import tempfile

import numpy as np
from astropy.io import fits

import lumivex

Image = lumivex.Image
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def raises(exc, fn, text=None, prefix=None):
    try:
        fn()
    except exc as e:
        return (text is None or str(e) == text) and (prefix is None or str(e).startswith(prefix))
    except BaseException as e:  # noqa: B036 - the wrong kind is the finding
        print("  raised", type(e).__name__, e)
        return False
    return False


class Interface:
    """An object that offers only the array interface it is given."""

    def __init__(self, **iface):
        self.__array_interface__ = iface


rng = np.random.default_rng(7)

# --- Shapes of new images ---
check(np.asarray(Image(4, 3, 1)).shape == (3, 4) and np.asarray(Image(4, 3, 1)).dtype == np.float32, "4x3x1 shape")
check(np.asarray(Image(4, 3, 3)).shape == (3, 3, 4), "4x3x3 shape")
iface = Image(4, 3, 3).__array_interface__
check(list(iface) == ["shape", "typestr", "version", "data"] and iface["typestr"] == "|f4" and iface["version"] == 3,
      "interface keys in order: %r" % list(iface))
check(len(iface["data"]) == 4 * 3 * 4 * 3, "interface data length")

# --- Round trips: one table over dtypes, shapes, layouts and views ---
SOURCE = {np.uint8: lumivex.SourceType.INT8, np.int8: lumivex.SourceType.INT8, np.int16: lumivex.SourceType.INT16,
          np.uint16: lumivex.SourceType.INT16, np.int32: lumivex.SourceType.INT32,
          np.uint32: lumivex.SourceType.INT32, np.float32: lumivex.SourceType.REAL32,
          np.float64: lumivex.SourceType.REAL64}


def sample(dtype, shape):
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        # Values a float holds exactly, the type's extremes included where they fit.
        lo, hi = max(info.min, -(1 << 24)), min(info.max, 1 << 24)
        a = rng.integers(lo, hi, size=shape, endpoint=True).astype(dtype)
        a.flat[0], a.flat[-1] = lo, hi
        return a
    return (rng.standard_normal(shape) * 1000).astype(dtype)


def planar(a, interleaved):
    a = np.asarray(a)
    if interleaved and a.ndim == 3:
        a = np.moveaxis(a, -1, 0)
    if a.ndim == 3 and a.shape[0] == 1:
        a = a[0]
    return a.astype(np.float32)


# (label, array maker, interleaved)
cases = []
for dtype in SOURCE:
    cases += [
        ("%s 2d" % dtype.__name__, lambda d=dtype: sample(d, (5, 7)), False),
        ("%s 3 planes" % dtype.__name__, lambda d=dtype: sample(d, (3, 5, 7)), False),
        ("%s 1 plane" % dtype.__name__, lambda d=dtype: sample(d, (1, 5, 7)), False),
        ("%s interleaved" % dtype.__name__, lambda d=dtype: sample(d, (5, 7, 3)), True),
        ("%s 2d interleaved" % dtype.__name__, lambda d=dtype: sample(d, (5, 7)), True),
    ]
cases += [
    ("strided rows and columns", lambda: sample(np.float32, (11, 15))[::2, ::3], False),
    ("transposed", lambda: sample(np.int16, (6, 9)).T, False),
    ("planes of an interleaved buffer", lambda: np.moveaxis(sample(np.uint16, (5, 7, 3)), -1, 0), False),
    ("negative strides interleaved", lambda: sample(np.float64, (5, 7, 3))[::-1, ::-1], True),
    ("big image one pass", lambda: sample(np.float32, (3, 300, 257)), False),
]
for label, make, interleaved in cases:
    a = make()
    img = Image.fromarray(a, interleaved)
    want = planar(a, interleaved)
    if img is None:
        failures.append(label + ": None")
        continue
    got = img.ToArray()
    check(got.dtype == np.float32 and got.shape == want.shape, "%s: shape %r" % (label, got.shape))
    check(np.array_equal(got, want), label + ": values")
    check(img.GetSourceType() == SOURCE[a.dtype.type], label + ": source type %r" % img.GetSourceType())
    check(img.GetDataType() == lumivex.DataType.REAL32 and img.IsSigned(), label + ": REAL32")
    lo, hi = float(want.min()), float(want.max())
    check(img.GetLevelMin() == [lo] * img.GetPlanes() and img.GetLevelMax() == [hi if hi > lo else lo + 1] *
          img.GetPlanes(), label + ": levels")
    check(not got.flags.writeable, label + ": ToArray is read-only")

# Levels of planes the copy takes in several pieces: the extremes wherever
# they lie, and NaN or infinities among the values, as the image's own
# statistics give them.
for label, put in [
    ("extremes in the last piece", {(2, 1099, 999): 7.5, (1, 1099, 0): -3.25}),
    ("extremes in the first piece", {(0, 0, 0): -2.0, (0, 0, 1): 9.0}),
    ("NaN among the values", {(1, 600, 5): np.nan, (2, 3, 3): 4.0}),
    ("infinity among the values", {(0, 1000, 7): np.inf, (2, 0, 0): -1.0}),
]:
    a = np.zeros((3, 1100, 1000), dtype=np.float32)
    for at, v in put.items():
        a[at] = v
    img = Image.fromarray(a)
    lo, hi = (float(v) for v in img.GetMinMax(-1))
    check((lo, hi) == (float(np.nanmin(a)), float(np.nanmax(a))), label + ": statistics %r" % ((lo, hi),))
    check(img.GetLevelMin() == [lo] * 3 and img.GetLevelMax() == [hi] * 3, label + ": levels")

# Signed bytes keep their sign.
img = Image.fromarray(np.array([[-128, -1, 0, 127]], dtype=np.int8))
check(img.ToArray().tolist() == [[-128.0, -1.0, 0.0, 127.0]], "int8 values %r" % img.ToArray().tolist())

# Snapshots both ways: later changes never show on the other side.
a = sample(np.float32, (4, 6))
img = Image.fromarray(a)
snapshot = img.ToArray()
a[0, 0] = 12345.0
check(img.GetPixel(0, 0, 0) != 12345.0, "array change does not reach the image")
other = Image.fromarray(np.zeros((4, 6), dtype=np.float32))
img.Swap(other)
check(np.array_equal(snapshot, other.ToArray()) and not img.ToArray().any(), "Swap exchanges the pixels")
check(snapshot.any(), "an earlier array keeps its values after the image changes")

# A large all-zero array of doubles.
img = Image.fromarray(np.zeros((1024, 1024)))
check(img.GetAxes() == [1024, 1024, 1] and img.GetSourceType() == lumivex.SourceType.REAL64, "zeros image")
check((img.GetLevelMin(0), img.GetLevelMax(0)) == (0.0, 1.0), "zeros levels")

# --- Refusals (each of its kind) and None answers ---
u8 = np.zeros((5, 7, 3), dtype=np.uint8)
refusals = [
    ("version 2", lambda: Image.fromarray(Interface(version=2, typestr="|u1", shape=(1, 1), data=b"\0")),
     ValueError, "Unsupported version: 2"),
    ("three planes first", lambda: Image.fromarray(u8), ValueError, "unsupported shape: (5, 7, 3)"),
    ("four dimensions", lambda: Image.fromarray(np.zeros((1, 1, 1, 1))), ValueError, "unsupported shape: (1, 1, 1, 1)"),
    ("int64", lambda: Image.fromarray(np.zeros((2, 2), dtype=np.int64)), TypeError, "Unsupported typestr: <i8"),
    ("big-endian", lambda: Image.fromarray(np.zeros((2, 2), dtype=">f4")), TypeError, "Unsupported typestr: >f4"),
    ("bool", lambda: Image.fromarray(np.zeros((2, 2), dtype=bool)), TypeError, "Unsupported typestr: |b1"),
    ("half", lambda: Image.fromarray(np.zeros((2, 2), dtype=np.float16)), TypeError, "Unsupported typestr: <f2"),
    ("complex", lambda: Image.fromarray(np.zeros((2, 2), dtype=np.complex64)), TypeError, "Unsupported typestr: <c8"),
    ("short bytes", lambda: Image.fromarray(Interface(shape=(2, 3), typestr="<u2", version=3, data=b"\0" * 11)),
     ValueError, "Invalid data size: 11 expected 12"),
    # Both paths check the buffer's size before anything reads it.
    ("one byte for 4x4x3 interleaved", lambda: Image.fromarray(Interface(shape=(4, 4, 3), typestr="|u1", version=3,
                                                                         data=b"\x07"), interleaved=True),
     ValueError, "Invalid data size: 1 expected 48"),
    ("one byte for 3x4x4 planar", lambda: Image.fromarray(Interface(shape=(3, 4, 4), typestr="|u1", version=3,
                                                                    data=b"\x07")),
     ValueError, "Invalid data size: 1 expected 48"),
    ("short floats interleaved", lambda: Image.fromarray(Interface(shape=(2, 2, 3), typestr="<f4", version=3,
                                                                   data=b"\0" * 47), interleaved=True),
     ValueError, "Invalid data size: 47 expected 48"),
    ("data a list", lambda: Image.fromarray(Interface(shape=(1, 1), typestr="|u1", version=3, data=[0])),
     TypeError, "data is not bytes"),
]
# A wrong value or size is a ValueError, a wrong type a TypeError.
for label, fn, kind, text in refusals:
    check(raises(kind, fn, text), "refusal " + label)
nones = [
    ("list", lambda: Image.fromarray([[1, 2], [3, 4]])),
    ("empty rows", lambda: Image.fromarray(np.zeros((0, 5)))),
    ("missing data", lambda: Image.fromarray(Interface(shape=(1, 1), typestr="|u1", version=3))),
    ("address 0", lambda: Image.fromarray(Interface(shape=(1, 1), typestr="|u1", version=3, data=(0, True)))),
]
for label, fn in nones:
    check(fn() is None, "None for " + label)
img = Image.fromarray(Interface(shape=(2, 2), typestr="|u1", version=3, data=bytes([1, 2, 3, 250])))
check(img.ToArray().tolist() == [[1, 2], [3, 250]], "bytes data read")

# --- Interleaved arrays out ---
a = sample(np.float32, (3, 4, 5))
img = Image.fromarray(a)
inter = img.ToInterleavedArray()
check(inter.shape == (4, 5, 3) and inter.dtype == np.float32 and inter.flags.writeable, "interleaved array form")
check(np.array_equal(inter, np.moveaxis(a, 0, -1)), "interleaved values")
gray = Image.fromarray(a[0])
check(np.array_equal(gray.ToInterleavedArray(), gray.ToArray()), "one-plane interleaved equals ToArray")

# --- Queries, statistics and levels against numpy ---
check((img.GetWidth(), img.GetHeight(), img.GetPlanes()) == (5, 4, 3) and img.GetPixelCount() == 60, "size")
check(img.GetImageSize() == 240 and img.GetDimension() == 3 and img.IsColor(), "data size and dimension")
check(gray.GetDimension() == 2 and not gray.IsColor(), "gray dimension")
for p in range(3):
    plane = a[p].astype(np.float64)
    check(img.GetMinMax(p) == (plane.min(), plane.max()), "min max plane %d" % p)
    mn, mx, avr = img.GetMinMaxAvr(p)
    check(np.isclose(avr, plane.mean(), rtol=1e-6), "average plane %d" % p)
    check(np.isclose(img.GetAverage(p), plane.mean(), rtol=1e-6), "GetAverage plane %d" % p)
    check(np.isclose(img.GetStdDev(p), plane.std(), rtol=1e-5), "stddev plane %d" % p)
check(img.GetMinMax(-1) == (float(a.min()), float(a.max())), "all planes min max")
counts = Image.fromarray(np.array([[0, 1, 2, 3, 4, 5, 6, 7, 8, 8]], dtype=np.uint8))
check(counts.Histogram(0, 4) == np.histogram(np.arange(9).tolist() + [8], bins=4, range=(0, 8))[0].tolist(),
      "histogram %r" % counts.Histogram(0, 4))
check(img.GetPixel(4, 3, 2) == float(a[2, 3, 4]) and img.GetPixel(0, 0, 0) == float(a[0, 0, 0]), "GetPixel")

outside = [lambda: img.GetPixel(5, 0, 0), lambda: img.GetPixel(0, 4, 0), lambda: img.GetPixel(-1, 0, 0),
           lambda: img.GetPixel(0, 0, 3), lambda: img.GetPixel(0, 0, -1), lambda: img.GetMinMax(3),
           lambda: img.GetLevelMin(3), lambda: img.SetLevel(3, 0.0, 1.0), lambda: img.SetLevelMax(-1, 1.0),
           lambda: img.Histogram(7, 4), lambda: Image().GetPixel(0, 0, 0), lambda: Image().SetLevel(0, 0.0, 1.0)]
for i, fn in enumerate(outside):
    check(raises(IndexError, fn), "index %d outside the image raises IndexError" % i)

check(gray.SetLevel(0, 10.0, 5.0) is None and gray.GetLevelMax(0) == 11.0, "SetLevel raises a low maximum")
check(gray.SetLevelMin(0, 2.0) is True and gray.GetLevelMin(0) == 2.0, "SetLevelMin returns a bool")
check(gray.GetLevelRange(0) == gray.GetLevelMax(0) - gray.GetLevelMin(0), "level range")
scaled = Image(4, 3, 1, 2.0, 10.0)
check(scaled.ApplyBaseScaleOffset(3.0) == 16.0 and scaled.UnapplyBaseScaleOffset(16.0) == 3.0, "scale and offset")
check((scaled.GetBscale(), scaled.GetBzero()) == (2.0, 10.0), "BSCALE and BZERO")

# --- Empty images ---
empty = Image()
check(empty.IsEmpty() and not img.IsEmpty() and empty.GetHeader() == {}, "empty image")
check(empty.__array_interface__["data"] == b"", "empty image gives empty bytes")

# --- Copies ---
copy = img.Clone()
check(copy is not img and np.array_equal(copy.ToArray(), img.ToArray()), "Clone copies pixels")
shell = img.CloneWithoutImage(None)
check(shell.GetAxes() == img.GetAxes(), "CloneWithoutImage keeps the size")
check(raises(TypeError, lambda: img.Swap(None)), "Swap(None) raises TypeError")
check(raises(TypeError, lambda: lumivex.Progress()), "no Progress constructor")

# --- Header of a FITS file written by astropy ---
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "header.fits")
    hdu = fits.PrimaryHDU(np.arange(12, dtype=np.int16).reshape(3, 4))
    hdu.header["OBJECT"] = "M42"
    hdu.header["EXPTIME"] = 30.5
    hdu.header.add_history("first step")
    hdu.header.add_history("second step")
    hdu.writeto(path)
    opened = lumivex.io.open_fits(path)
    check(opened is not None, "open_fits of the astropy file")
    if opened is not None:
        header = opened.GetHeader()
        cards = {}
        for card in fits.getheader(path).cards:
            image = card.image
            cards[image[:8]] = image[11:]
        # The later HISTORY card wins.
        for key in ("BITPIX  ", "NAXIS1  ", "OBJECT  ", "EXPTIME ", "HISTORY "):
            check(header.get(key) == cards[key], "header %r: %r vs %r" % (key, header.get(key), cards[key]))
        want = np.arange(12).reshape(3, 4)
        got = opened.ToArray()
        check(np.array_equal(got, want) or np.array_equal(got, want[::-1]), "opened pixels")

# --- A moved plate solution read by a script ---
# The dictionary gives each card from its 12th column on: every number of a
# turned solution must read there as astropy reads it from the saved file,
# sign and digits.
with tempfile.TemporaryDirectory() as tmp:
    path, saved = os.path.join(tmp, "solved.fits"), os.path.join(tmp, "turned.fits")
    hdu = fits.PrimaryHDU(np.arange(32 * 48, dtype=np.float32).reshape(32, 48))
    for key, value in (("CTYPE1", "RA---TAN"), ("CTYPE2", "DEC--TAN"), ("CRVAL1", 83.8221), ("CRVAL2", -5.3911),
                       ("CRPIX1", 10.0), ("CRPIX2", 8.0), ("CD1_1", -2.8e-4), ("CD1_2", 0.0), ("CD2_1", 0.0),
                       ("CD2_2", 2.8e-4)):
        hdu.header[key] = value
    hdu.writeto(path)
    turned = lumivex.processing.rotate(lumivex.io.open_fits(path), degrees=37.0)
    check(turned is not None and lumivex.io.save(turned, saved), "the turned image saved")
    if turned is not None and os.path.exists(saved):
        header = turned.GetHeader()
        written = fits.getheader(saved)
        for key in ("CRPIX1", "CRPIX2", "CD1_1", "CD1_2", "CD2_1", "CD2_2"):
            text = header.get(key.ljust(8), "")
            try:
                value = float(text.split("/")[0])
            except ValueError:
                value = None
            check(value == written[key], "GetHeader %s %r against astropy's %r" % (key, text, written[key]))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
