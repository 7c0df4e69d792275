#!/usr/bin/python3
"""Checks an image file that a document saved, read by independent readers.

Usage: check_saved_image.py PATH WIDTH HEIGHT OFFSET [TIFF-ORDER TIFF-COMPRESSION]

The document's image holds x + 100 y + OFFSET at pixel (x, y), top row first.
- FITS (astropy, warnings as errors): the float data equal those values
  exactly, row y of the data being image line y.
- PNG and TIFF (Pillow): the size is WIDTH x HEIGHT with one grey plane, and
  the values never fall in raster order (the source values rise along it) and
  are not all equal, so that a flipped, mirrored or blank file fails. For a
  TIFF the byte order mark ("II" or "MM") and Pillow's compression name are
  compared too.
Exit status 0 when every check holds; the reason is printed otherwise. Run
with Debian's python3.
"""
import sys
import warnings


def fail(text):
    print(text)
    sys.exit(1)


def check_fits(path, width, height, offset):
    import numpy
    from astropy.io import fits

    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(path) as hdul:
            hdul.verify("exception")
            data = hdul[0].data
    if data is None or data.shape != (height, width):
        fail("shape %s" % (None if data is None else data.shape,))
    y, x = numpy.mgrid[0:height, 0:width]
    expected = (x + 100 * y + offset).astype(numpy.float32)
    if not numpy.array_equal(data.astype(numpy.float32), expected):
        fail("values differ, first row %s" % list(data[0][:4]))


def check_raster(path, width, height, order, compression):
    from PIL import Image

    with Image.open(path) as im:
        if im.size != (width, height):
            fail("size %s" % (im.size,))
        if len(im.getbands()) != 1:
            fail("bands %s" % (im.getbands(),))
        values = list(im.getdata())
        info = dict(im.info)
    if any(b < a for a, b in zip(values, values[1:])):
        fail("values fall in raster order: %s" % values[:8])
    if values[0] == values[-1]:
        fail("all values equal %s" % values[0])
    if order:
        with open(path, "rb") as f:
            mark = f.read(2).decode("latin-1")
        if mark != order:
            fail("byte order %s" % mark)
        if info.get("compression") != compression:
            fail("compression %s" % info.get("compression"))


def main(argv):
    path, width, height, offset = argv[1], int(argv[2]), int(argv[3]), float(argv[4])
    lower = path.lower()
    if lower.endswith((".fits", ".fit", ".fts")):
        check_fits(path, width, height, offset)
    else:
        order = argv[5] if len(argv) > 5 else ""
        compression = argv[6] if len(argv) > 6 else ""
        check_raster(path, width, height, order, compression)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
