#!/usr/bin/env python3
"""The RGB composite dialog of the real program, opened as a user opens it
("menu:ID_RGB", "RGB合成(&B)...") with three copies of the sample open, each
scaled by its own factor (one display level for all three): the green and
blue channels are chosen in their lists, OK leaves a "-rgb" window whose
view shows coloured stars, and the file it is saved to holds the three
scaled copies as its planes and the "rgb_composite" step naming the three
sources.

usage (on a virtual display): check_rgb_composite_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys

import numpy as np
from astropy.io import fits

from composite_check import run
from program_driver import fail

FACTORS = (1.0, 0.6, 0.3)


def changed_shot(p, window, shot, what):
    """The window once it has redrawn after the keys sent since `shot` and
    settled: the keys' reaction shows only on the screen."""
    return p.settled_screenshot(window, lambda s: s.shape != shot.shape or not np.array_equal(s, shot), what)


def choose(p, dialog):
    """Each group's mnemonic takes the focus to its chooser; the entries are
    the three sources in the order they were opened."""
    # Each step moves a chooser to its next entry, so each redraws the dialog.
    steps = (("alt+g", "Down"), ("alt+b", "Down"), ("Down",))
    shot = p.settled_screenshot(dialog, what="the RGB composite dialog")
    for keys in steps:
        p.keys(dialog, *keys)
        shot = changed_shot(p, dialog, shot, "the choice after %s" % "+".join(keys))
    return {"chosen": shot}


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
        fits.PrimaryHDU((data * np.float32(factor)).astype(np.float32), header).writeto(path, overwrite=True)
        images.append(os.path.abspath(path))
    target, _, step, n = run(
        lumivex, work, images, "menu:ID_RGB", "RGB合成", "the RGB composite dialog", "rgb_composite", choose
    )
    with fits.open(target) as hdul:
        planes = hdul[0].data.astype(np.float64)
    if planes.shape != (3,) + data.shape:
        fail("the saved image has the shape %r" % (planes.shape, ))
    for k, factor in enumerate(FACTORS):
        want = data.astype(np.float64) * factor
        if not np.allclose(planes[k], want, rtol=1e-4, atol=0.5):
            fail("plane %d differs from the scaled source by up to %g" % (k, np.abs(planes[k] - want).max()))
    print("ok: %d coloured pixels; saved %s" % (n, step))


if __name__ == "__main__":
    main()
