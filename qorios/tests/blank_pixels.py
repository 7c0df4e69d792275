#!/usr/bin/python3
"""Undefined pixels in FITS files, made and judged by astropy.

    blank_pixels.py [make] FOLDER
        writes the files with undefined pixels that the tests open: integer
        data marked by BLANK (blanks16.fits, blanks32.fits, ublanks16.fits)
        and float data with NaN (nan32.fits).
    blank_pixels.py compare ORIGINAL SAVED [exact|mask|moved:V:W]
        reads both files with astropy (BLANK pixels as NaN) and prints
        "blank=VALUE nan=COUNT bitpix=BITPIX bzero=BZERO" of the saved one; exits 1 when the saved
        file's NaN pixels are not the original's, or (exact) when any other
        pixel's value differs, or (moved:V:W) when a pixel of value V in the
        original is not W in the saved file, or any other pixel differs.
"""
import pathlib
import sys

import numpy as np
from astropy.io import fits


def make(out):
    out = pathlib.Path(out)
    h, w = 7, 9
    holes = [(0, 0), (2, 3), (4, 8), (6, 5)]

    def integer(name, dtype, blank, low, high, bzero=None):
        stored = np.linspace(low, high, h * w).astype(dtype).reshape(h, w)
        for y, x in holes:
            stored[y, x] = blank
        hdu = fits.PrimaryHDU(stored)
        if bzero is not None:
            hdu.header["BZERO"] = bzero
        hdu.header["BLANK"] = blank
        hdu.writeto(out / name, overwrite=True, output_verify="exception")

    # The type's lowest value marks the blanks (16 bits), or one inside the
    # data's range (32 bits, values a float holds exactly).
    integer("blanks16.fits", np.int16, -32768, -1000, 25000)
    integer("blanks32.fits", np.int32, -999, -16000000, 16000000)
    # Unsigned 16-bit data through BZERO, the blank in the data's middle:
    # a save back moves the stored values.
    stored = np.linspace(-32768, 32767, h * w).astype(np.int16).reshape(h, w)
    stored[stored == 7] = 8
    for y, x in holes:
        stored[y, x] = 7
    hdu = fits.PrimaryHDU(stored, do_not_scale_image_data=True)
    hdu.header["BZERO"] = 32768
    hdu.header["BLANK"] = 7
    hdu.writeto(out / "ublanks16.fits", overwrite=True, output_verify="exception")

    # Two or more pixels a step of 8 bits, so that no value comes free when
    # the NaN pixels are left out.
    data = np.linspace(-5.0, 300.0, 20 * 40).astype(np.float32).reshape(20, 40)
    data[3, 4] = data[10, 10] = data[19, 0] = np.nan
    fits.PrimaryHDU(data).writeto(out / "nan32.fits", overwrite=True, output_verify="exception")


def read(path):
    # Unsigned data are scaled as any other, so that BLANK applies to them.
    with fits.open(path, uint=False) as f:
        # The cards as the file holds them: scaling the data drops BLANK,
        # BZERO and BSCALE from astropy's header and changes its BITPIX.
        header = f[0].header
        blank = header.get("BLANK", "none")
        facts = "bitpix=%s bzero=%s" % (header["BITPIX"], header.get("BZERO", 0))
        data = np.asarray(f[0].data, dtype=np.float64)
    return data, blank, facts


def compare(original, saved, how):
    a, _, _ = read(original)
    b, blank, facts = read(saved)
    print("blank=%s nan=%d %s" % (blank, int(np.isnan(b).sum()), facts))
    if a.shape != b.shape:
        print("shape", a.shape, b.shape)
        return 1
    if not np.array_equal(np.isnan(a), np.isnan(b)):
        print("undefined at", np.argwhere(np.isnan(b)).tolist(), "expected", np.argwhere(np.isnan(a)).tolist())
        return 1
    if how == "exact" or how.startswith("moved:"):
        defined = ~np.isnan(a)
        expect = a.copy()
        if how.startswith("moved:"):
            _, v, w = how.split(":")
            on = defined & (a == float(v))
            if not on.any():
                print("no pixel of value", v)
                return 1
            expect[on] = float(w)
        if not np.array_equal(expect[defined], b[defined]):
            bad = np.argwhere(defined & (expect != b))
            print("values differ at", bad[:5].tolist())
            return 1
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "exact"))
    make(sys.argv[-1])
