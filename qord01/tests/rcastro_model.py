#!/usr/bin/python3
"""The RC-Astro round trip modelled in numpy, and the input file checked.

Usage: rcastro_model.py CASE.json SOURCE.raw INPUT.fits EXPECTED.raw

CASE.json: width, height, planes, minimum, maximum (per plane), round_level,
rect ([left, top, right, bottom] or null). SOURCE.raw: float32 pixels, plane
by plane, rows top to bottom. INPUT.fits: the file the program was given.
EXPECTED.raw receives the result the bridge should give. Prints "ok" or
the first fault.
"""
import json
import sys

import numpy as np
from astropy.io import fits


def main():
    case = json.load(open(sys.argv[1]))
    w, h, planes = case["width"], case["height"], case["planes"]
    src = np.fromfile(sys.argv[2], dtype=np.float32).reshape(planes, h, w).astype(np.float64)
    mins = np.array(case["minimum"], dtype=np.float64)
    maxs = np.array(case["maximum"], dtype=np.float64)

    if not case["round_level"]:
        lower = mins.min()
        finite = src[np.isfinite(src)]
        top = finite.max() if finite.size else lower
        if lower >= top:
            top = lower + 1.0
        mins = np.full(planes, lower)
        maxs = np.full(planes, lower + 4.0 * (top - lower))
    uniform = planes == 1 or (np.all(np.abs(mins - mins[0]) <= 1e-12) and np.all(np.abs(maxs - maxs[0]) <= 1e-12))
    lo = mins[:, None, None]
    rng = (maxs - mins)[:, None, None]
    if uniform:
        norm = np.maximum(src - lo, 0.0) / rng
        if not case["round_level"]:
            norm = np.maximum(norm, 0.0)
    else:
        norm = np.clip((src - lo) / rng, 0.0, 1.0)
    norm = norm.astype(np.float32)

    with fits.open(sys.argv[3]) as hdul:
        hdu = hdul[0]
        if hdu.header["BITPIX"] != -32:
            return print("BITPIX %r" % hdu.header["BITPIX"])
        if hdu.header.get("ROWORDER") != "TOP-DOWN":
            return print("ROWORDER %r" % hdu.header.get("ROWORDER"))
        given = np.asarray(hdu.data, dtype=np.float32).reshape(planes, h, w)
    if not np.allclose(given, norm, rtol=0, atol=1e-6):
        at = np.unravel_index(np.argmax(np.abs(given - norm)), norm.shape)
        return print("input differs at %s: %g, not %g" % (at, given[at], norm[at]))
    if not case["round_level"] and abs(float(given.max()) - 0.25) > 1e-6:
        return print("brightest input pixel %g, not 0.25" % given.max())

    tool = norm * np.float32(0.5) + np.float32(0.125)  # the stand-in's transform
    back = tool.astype(np.float64) * rng + lo
    result = src.copy()
    rect = case["rect"]
    if rect:
        l, t, r, b = rect
        result[:, t:b, l:r] = back[:, t:b, l:r]
    else:
        result = back
    result.astype(np.float32).tofile(sys.argv[4])
    print("ok")


if __name__ == "__main__":
    sys.exit(main())
