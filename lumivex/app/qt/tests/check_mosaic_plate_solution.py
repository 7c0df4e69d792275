#!/usr/bin/env python3
"""The mosaic keeps the document's plate solution on its pixels in the real
program. The document is a 48 x 32 float FITS with a TAN solution and a star
at (5, 5); a small second image is open beside it. The mosaic dialog
("menu:ID_MOSAIC") gets a shift of X -10.2 and Y -3.6 typed into "X(&X)："
and "Y(&Y)：", which places the second image left of and above the
document: OK grows the canvas on those sides and moves the document's
pixels right and down. Saved over itself with Ctrl+S (its questions taken
with Return), the file passes fitsverify and astropy's verification, holds
the document's pixels at one offset, and astropy places every one of them
where the file before placed it, within 0.01".

usage (on a virtual display): check_mosaic_plate_solution.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from check_mosaic_dialog import changed_shot
from check_plate_solution_follows import H, STAR, TOLERANCE_ARCSEC, W, make_image, read, separation_arcsec
from program_driver import DriveError, Program, fail, save_in_place

SHIFT = ("-10.2", "-3.6")


def placement(joined, original):
    """The offset (rows, columns) at which the saved canvas holds the
    document's pixels: the star's, checked over the whole image."""
    star = np.unravel_index(np.argmax(joined), joined.shape)
    dy, dx = star[0] - STAR[0], star[1] - STAR[1]
    if dy < 0 or dx < 0 or dy + H > joined.shape[0] or dx + W > joined.shape[1]:
        raise DriveError("the star lies at %r of a %r canvas" % (star, joined.shape))
    placed = joined[dy:dy + H, dx:dx + W]
    # The dialog may take the values through the display scale and back.
    if not np.allclose(placed, original, rtol=0, atol=1e-3 * float(np.ptp(original))):
        raise DriveError("the canvas does not hold the document's pixels at (%d, %d)" % (dy, dx))
    return dy, dx


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    document = os.path.join(files, "solved.fits")
    original = make_image(document).astype(np.float64)
    _, before_wcs = read(document)
    second = os.path.join(files, "second.fits")
    fits.PrimaryHDU(np.full((6, 8), 50.0, np.float32)).writeto(second)
    stamp = os.stat(second).st_mtime_ns
    p = None
    try:
        # The last file opened is the active document.
        p = Program(program, os.path.join(work, "run"), [second, document])
        replies = []
        dialog, sender = p.open_by_command("menu:ID_MOSAIC", "the mosaic dialog", replies)
        if not p.name(dialog).startswith("モザイク合成"):
            raise DriveError("the new window is %r" % p.name(dialog))
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the mosaic dialog")
        p.focus(dialog)
        # Each edit is taken as it is typed, and a lone "-" is no number: the
        # sign goes in front of the typed value.
        for key, value in zip(("alt+x", "alt+y"), SHIFT):
            p.keys(dialog, key, "End", "shift+Home")
            p.type(dialog, value.lstrip("-"))
            p.keys(dialog, "Home")
            p.type(dialog, "-")
            shot = changed_shot(p, dialog, shot, "the typed shift %s" % value)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        if not replies or replies[0] != b"1\n":
            raise DriveError("menu:ID_MOSAIC was answered %r" % replies)
        save_in_place(p, document)
        joined, after_wcs = read(document)
        reply, status = p.exit()
        if status != 0:
            raise DriveError("the program ended with status %d" % status)
    except DriveError as e:
        fail(str(e), p)
    try:
        if os.stat(second).st_mtime_ns != stamp:
            raise DriveError("the second image was written")
        dy, dx = placement(joined, original)
        if dy <= 0 or dx <= 0:
            raise DriveError("the canvas did not grow left and up: the document lies at (%d, %d)" % (dy, dx))
        rows, columns = np.mgrid[0:H, 0:W]
        want = before_wcs.all_pix2world(columns.ravel(), rows.ravel(), 0)
        got = after_wcs.all_pix2world(columns.ravel() + dx, rows.ravel() + dy, 0)
        worst = separation_arcsec(want, got).max()
        if not worst <= TOLERANCE_ARCSEC:
            raise DriveError("a pixel of the document is placed %.4g\" from where it was" % worst)
        notes = [str(v) for v in fits.getheader(document).get("HISTORY", [])]
        if any(n.startswith("Plate solution removed") for n in notes):
            raise DriveError("the saved file says its solution was removed: %r" % notes)
    except DriveError as e:
        fail(str(e))
    print("ok: the document lies at (%d, %d) of a %r canvas; every pixel within %.2g\"" %
          (dy, dx, joined.shape, worst))


if __name__ == "__main__":
    main()
