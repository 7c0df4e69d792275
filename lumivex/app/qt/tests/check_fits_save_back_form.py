#!/usr/bin/env python3
"""A save back keeps a FITS file's stored form, in the real program. Three
files made by astropy: 16-bit integers scaled by BSCALE 0.1 (-150.0 ...
150.0 in steps of 0.1), unsigned 16-bit integers (BZERO 32768) whose
values all lie below 32768, 16-bit integers with BZERO 1e7 (values a
float holds), and 16-bit integers scaled by BSCALE 0.1 with undefined
pixels marked by BLANK. Each opened by a user whose remembered FITS
depth is 32-bit floats, flipped (左右反転), Ctrl+S, Return on the FITS save
options (the file's 16 ビット offered first): no question, and astropy reads numpy's mirror of the
values in the original's dtype under the original's BITPIX, BSCALE and
BZERO (the BLANK file: the mirror of its stored values, its BLANK too);
fitsverify finds nothing.

usage (on a virtual display): check_fits_save_back_form.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
import save_back_files  # noqa: E402 - found through the path above
from program_driver import DriveError, digest, fail  # noqa: E402
from save_back_checks import exit_cleanly, flip_and_save, saved_unasked, start  # noqa: E402


def save_back(program, work, kind):
    files = os.path.join(work, kind)
    os.makedirs(files)
    path = os.path.join(files, kind + ".fits")
    save_back_files.make(kind, path)
    original = digest(path)
    p = None
    try:
        p, report, commands = start(program, work, kind, path, settings={("IO", "SaveFitsBitsPixel"): "-32"})
        window = p.main_window()
        main = p.name(window)
        before = flip_and_save(p, window, commands, "FITS")
        # The file replaced (in one rename), or a window (a question) in its
        # place.
        saved_unasked(p, before, main, lambda: digest(path) != original, report, kind + ": ")
        exit_cleanly(p, kind + ": ")
    except DriveError as e:
        fail("%s: %s" % (kind, e), p)
    finally:
        if p:
            p.kill()
    if kind in save_back_files.BLANK_FORMS:
        wrong = save_back_files.kept(path, path)
        if wrong:
            fail("%s: %s" % (kind, wrong))
        return
    saved, wanted = fits.getdata(path), np.load(path + ".npy")
    if saved.dtype != wanted.dtype or not np.array_equal(saved, wanted):
        fail("%s: the file holds %s %r, not the mirror %s %r" % (kind, saved.dtype, saved, wanted.dtype, wanted))
    with open(path + ".cards") as f:
        cards = tuple(float(c) for c in f.read().split())
    if save_back_files.fits_cards(path) != cards:
        fail("%s: BITPIX, BSCALE, BZERO %r, the original's %r" % (kind, save_back_files.fits_cards(path), cards))
    if not save_back_files.fitsverify_clean(path):
        fail("%s: fitsverify" % kind)


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for kind in ("fits16scaled", "fits16low", "fits16near", "fits16blankscaled"):
        save_back(program, work, kind)
    print("ok: the scaled, the unsigned, the offset and the scaled BLANK 16-bit FITS came back in their own form "
          "with the mirror of their values")


if __name__ == "__main__":
    main()
