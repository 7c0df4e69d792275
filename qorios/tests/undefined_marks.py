#!/usr/bin/python3
"""Which pixels a FITS file marks undefined, made and judged by astropy and
numpy.

    undefined_marks.py make FOLDER
        writes one integer file with a BLANK card for each kind of KINDS
        (FOLDER/KIND.fits).
    undefined_marks.py judge LIST
        LIST holds lines "SAVED<TAB>SOURCE": the file SAVED must mark
        undefined exactly the pixels the file SOURCE marks ("none": no
        pixel at all). Prints one line for each file that does not, and
        "judged N" at the end; exits 1 when any file failed.

A pixel of an integer file is undefined when its stored value is the one
its BLANK card names (numpy on the stored values as the file holds them);
a pixel of a float file when it is NaN.
"""
import sys

import numpy as np
from astropy.io import fits

HEIGHT, WIDTH = 7, 9
HOLES = [(1, 2), (5, 7)]

# The stored type, the range of the defined stored values, the BZERO card
# (None: none), the BLANK value, and whether any pixel holds it.
KINDS = {
    # The type's lowest value marks two pixels; a conversion spreading the
    # data over the type's range puts the minimum there.
    "int16": (np.int16, -2970, 30000, None, -32768, True),
    # The BLANK inside the data's range.
    "int16mid": (np.int16, -20000, 20000, None, 7, True),
    # A BLANK card that no pixel takes: the read keeps every pixel defined.
    "int16unused": (np.int16, -32767, 100, None, -32768, False),
    "uint16": (np.int16, -32767, 32767, 32768, -32768, True),
    "int8": (np.uint8, 3, 200, None, 255, True),
    "int32": (np.int32, -16000000, 16000000, None, -2147483648, True),
}


def make(folder):
    for kind, (dtype, low, high, bzero, blank, holes) in KINDS.items():
        stored = np.linspace(low, high, HEIGHT * WIDTH).astype(np.int64).reshape(HEIGHT, WIDTH)
        stored[stored == blank] = blank + 1
        if holes:
            for y, x in HOLES:
                stored[y, x] = blank
        hdu = fits.PrimaryHDU(stored.astype(dtype), do_not_scale_image_data=True)
        if bzero is not None:
            hdu.header["BZERO"] = bzero
        hdu.header["BLANK"] = blank
        hdu.writeto("%s/%s.fits" % (folder, kind), overwrite=True, output_verify="exception")


def undefined(path):
    """The mask of the file's undefined pixels, and its BLANK (or None)."""
    with fits.open(path, do_not_scale_image_data=True) as f:
        header = f[0].header
        data = np.asarray(f[0].data)
        if header["BITPIX"] < 0:
            return np.isnan(data), None
        blank = header.get("BLANK")
        if blank is None:
            return np.zeros(data.shape, dtype=bool), None
        return data == blank, blank


def judge(listing):
    failed = 0
    judged = 0
    with open(listing) as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for saved, source in rows:
        judged += 1
        mask, blank = undefined(saved)
        wanted = np.zeros(mask.shape, dtype=bool) if source == "none" else undefined(source)[0]
        if mask.shape != wanted.shape:
            print("%s: shape %s, expected %s" % (saved, mask.shape, wanted.shape))
            failed += 1
        elif not np.array_equal(mask, wanted):
            print("%s: BLANK %s marks %s undefined, expected %s" %
                  (saved, blank, np.argwhere(mask).tolist(), np.argwhere(wanted).tolist()))
            failed += 1
    print("judged %d" % judged)
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "judge":
        sys.exit(judge(sys.argv[2]))
    else:
        sys.exit(__doc__)
