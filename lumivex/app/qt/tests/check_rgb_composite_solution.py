#!/usr/bin/env python3
"""The RGB composite dialog of the real program with only the green source
plate-solved: the green and blue channels are chosen in their lists, the
green size field is emptied (the preview runs with it empty, a size no
solution follows) and 1.05 typed, and OK leaves a "-rgb" window. Its saved
file holds the green solution with the pixel scale of 1.05 and no note of a
removed solution: nothing of the preview's run reaches the result.

usage (on a virtual display): check_rgb_composite_solution.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.wcs import WCS

from composite_check import run
from program_driver import fail

FACTORS = (1.0, 0.6, 0.3)
SOLUTION = {"CTYPE1": "RA---TAN", "CTYPE2": "DEC--TAN", "CRVAL1": 83.8221, "CRVAL2": -5.3911, "CRPIX1": 40.0,
            "CRPIX2": 30.0, "CD1_1": -2.8e-4, "CD1_2": 0.0, "CD2_1": 0.0, "CD2_2": 2.8e-4}
SIZE = 1.05


def changed_shot(p, window, shot, what):
    """The window once it has redrawn after the keys sent since `shot` and
    settled."""
    return p.settled_screenshot(window, lambda s: s.shape != shot.shape or not np.array_equal(s, shot), what)


def choose(p, dialog):
    """The channels chosen as a user chooses them; then the green group's
    mnemonic, five tabs (list, X, Y, rotation and its spin) to its size
    field, which the tab selects whole: BackSpace empties it, and the view
    shows the preview of the empty field before the new size is typed."""
    main_window = p.main_window()
    shot = p.settled_screenshot(dialog, what="the RGB composite dialog")
    for keys in (("alt+g", "Down"), ("alt+b", "Down"), ("Down",)):
        p.keys(dialog, *keys)
        shot = changed_shot(p, dialog, shot, "the choice after %s" % "+".join(keys))
    view = p.settled_screenshot(main_window, what="the preview of the chosen channels")
    p.keys(dialog, "alt+g", "Tab", "Tab", "Tab", "Tab", "Tab", "BackSpace")
    emptied = changed_shot(p, main_window, view, "the preview with the green size emptied")
    p.type(dialog, "%g" % SIZE)
    sized = changed_shot(p, main_window, emptied, "the preview with the green size typed")
    return {"emptied": emptied, "sized": sized}


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    with fits.open(sample) as hdul:
        data = hdul[0].data.astype(np.float32)
    images = []
    for name, factor in zip("abc", FACTORS):
        path = os.path.join(work, "..", os.path.basename(work) + "-%s.fits" % name)
        header = fits.Header()
        header["CBLACK"] = 800
        header["CWHITE"] = 12000
        if name == "b":
            header.update(SOLUTION)
        fits.PrimaryHDU((data * np.float32(factor)).astype(np.float32), header).writeto(path, overwrite=True)
        images.append(os.path.abspath(path))
    target, _, step, n = run(
        lumivex, work, images, "menu:ID_RGB", "RGB合成", "the RGB composite dialog", "rgb_composite", choose
    )
    header = fits.getheader(target)
    notes = [str(v) for v in header.get("HISTORY", [])]
    removed = [v for v in notes if "Plate solution removed" in v]
    if removed:
        fail("the result holds a note of the preview's run: %r" % removed)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        wcs = WCS(header)
    if not wcs.has_celestial:
        fail("the result holds no plate solution: %r" % header)
    scale = np.sqrt(abs(np.linalg.det(wcs.celestial.pixel_scale_matrix))) * 3600.0
    want = 2.8e-4 * 3600.0 * SIZE
    if not abs(scale - want) < 1e-6:
        fail("the result's pixels are %.6f\" wide, not %.6f\"" % (scale, want))
    if "g_scale=%g" % SIZE not in step.replace(" ", ""):
        fail("the step does not record the typed size: %s" % step)
    print("ok: %d coloured pixels; %.4f\" pixels; saved %s" % (n, scale, step))


if __name__ == "__main__":
    main()
