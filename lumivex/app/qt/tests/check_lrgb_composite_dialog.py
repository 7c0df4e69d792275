#!/usr/bin/env python3
"""The LRGB composite dialog of the real program, opened as a user opens it
("menu:ID_LRGB", "LRGB/WCMY合成(&L)...") with the sample open as the
luminance image and a three-plane colour copy of it (red strongest, blue
weakest): OK leaves a "-lrgb" window whose view shows warm stars, and the
file it is saved to holds one "lrgb_composite" step naming both sources,
no inner composite step, and planes in the order of the colour source.

usage (on a virtual display): check_lrgb_composite_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys

import numpy as np
from astropy.io import fits

from composite_check import run
from program_driver import fail

FACTORS = (1.0, 0.6, 0.3)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    with fits.open(sample) as hdul:
        data = hdul[0].data.astype(np.float32)
    header = fits.Header()
    header["CBLACK"] = 800
    header["CWHITE"] = 12000
    stem = os.path.join(work, "..", os.path.basename(work))
    mono = os.path.abspath(stem + "-l.fits")
    colour = os.path.abspath(stem + "-rgb.fits")
    fits.PrimaryHDU(data, header).writeto(mono, overwrite=True)
    planes = np.stack([data * np.float32(f) for f in FACTORS]).astype(np.float32)
    fits.PrimaryHDU(planes, header).writeto(colour, overwrite=True)
    target, statements, step, n = run(
        lumivex, work, [mono, colour], "menu:ID_LRGB", "LRGB", "the LRGB composite dialog", "lrgb_composite"
    )
    if any("lab_composit(" in s for s in statements):
        fail("the saved history holds an inner composite step: %r" % statements)
    # The reference-point method (the default) records both centres; the
    # sources share their size, so the colour side is not scaled.
    for part in ("l_center=", "rgb_center=", "scale=1.0", "interpolation=lumivex.InterpolationMethod."):
        if part not in step:
            fail("the composite step lacks %s: %s" % (part, step))
    with fits.open(target) as hdul:
        result = hdul[0].data.astype(np.float64)
    if result.shape != (3,) + data.shape:
        fail("the saved image has the shape %r" % (result.shape, ))
    # Where the stars are, the colour follows the colour source's order.
    bright = data > np.percentile(data, 99.5)
    means = [float(result[k][bright].mean()) for k in range(3)]
    if not means[0] > means[1] > means[2]:
        fail("the bright pixels' plane means are %r" % means)
    print("ok: %d coloured pixels; plane means %r; saved %s" % (n, means, step))


if __name__ == "__main__":
    main()
