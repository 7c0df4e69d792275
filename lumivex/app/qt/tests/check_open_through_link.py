#!/usr/bin/env python3
"""The program opens the file a name leads to as the file system resolves it,
in the real program. The folder holds deep/ext.fits, deep/inner, a link lnk
to deep/inner and another file ext.fits beside the link (both 32-bit floats
made by astropy, with other values). Started from that folder on
"lnk/../ext.fits" (a ".." after a link goes to the parent of the link's
target, deep), the image is mirrored (左右反転) and saved by Ctrl+S, Return
on the FITS save options: nothing asked, deep/ext.fits holds numpy's mirror
of its values as astropy reads them and passes fitsverify, and ./ext.fits,
where the name leads when it is simplified as text, keeps every byte.

usage (on a virtual display): check_open_through_link.py LUMIVEX WORKDIR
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


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(os.path.join(files, "deep", "inner"))
    os.symlink(os.path.join("deep", "inner"), os.path.join(files, "lnk"))
    own, other = os.path.join(files, "deep", "ext.fits"), os.path.join(files, "ext.fits")
    rng = np.random.default_rng(184)
    values = rng.uniform(-50.0, 4000.0, size=(24, 37)).astype(np.float32)
    fits.PrimaryHDU(values).writeto(own)
    fits.PrimaryHDU((values[::-1] + 1000.0).astype(np.float32)).writeto(other)
    original, untouched = digest(own), digest(other)
    here = os.getcwd()
    p = None
    try:
        # The program starts where the link is, as from a shell there.
        os.chdir(files)
        try:
            p, report, commands = start(program, work, "link", os.path.join("lnk", "..", "ext.fits"),
                                        settings={("IO", "SaveFitsBitsPixel"): "-32"})
        finally:
            os.chdir(here)
        window = p.main_window()
        main_name = p.name(window)
        before = flip_and_save(p, window, commands, "FITS")
        saved_unasked(p, before, main_name, lambda: digest(own) != original or digest(other) != untouched, report)
        exit_cleanly(p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    if digest(other) != untouched:
        fail("Ctrl+S changed ./ext.fits, where lnk/../ext.fits leads as text, not the file opened")
    saved = fits.getdata(own)
    if saved.dtype.kind != "f" or not np.array_equal(saved, values[:, ::-1]):
        fail("deep/ext.fits holds %s %r, not the mirror of its values" % (saved.dtype, saved))
    if not save_back_files.fitsverify_clean(own):
        fail("fitsverify finds fault with deep/ext.fits")
    print("ok: lnk/../ext.fits opened deep/ext.fits; Ctrl+S wrote its mirror there and left ./ext.fits as it was")


if __name__ == "__main__":
    main()
