#!/usr/bin/python3
"""Checks the plate solutions that qorimg's geometric operations leave, with
astropy.

Usage: wcs_oracle.py <cases.txt>

Each line of cases.txt: <base> <width> <height> <source width> <source
height> <bottom-up 0|1> <kept|removed:OPERATION> <arcseconds> <pixels> <description...>. Beside it lie
<base>.before and <base>.after (the header's cards before and after the
operation, one a line) and <base>.f32 (the result's three planes, float32,
plane after plane, line after line): plane 0 holds the FITS column and plane
1 the FITS row of the source position each pixel shows, both times plane 2.

kept: every pixel away from the source's edges has, by the cards after, the
sky position that the cards before give its source position (within the
row's arcseconds), for the primary and each alternate description; where
the cards hold an inverse SIP polynomial, the moved inverse undoes the
moved forward polynomial as the old one undid the old one (the leftover of
the round trip seen through the pixel map, which is fitted to the pixels;
within the row's pixels).
removed: no card of a solution is left, and a HISTORY card says that the
named operation removed it.
Every card after must pass astropy's verification.
"""
import re
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.wcs import WCS

SOLUTION = re.compile(r"^(WCSAXES|WCSNAME|LONPOLE|LATPOLE|(CTYPE|CUNIT|CRVAL|CRPIX|CDELT|CROTA)[12]|"
                      r"(CD|PC)\d_\d|PV[12]_\d+|(A|B|AP|BP)_ORDER|(A|B|AP|BP)_\d_\d|IMAGEW|IMAGEH)[A-Z]?$")


def header_of(path):
    with open(path) as f:
        text = "".join(line.rstrip("\n").ljust(80) for line in f)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        header = fits.Header.fromstring(text)
        for card in header.cards:
            card.verify("exception")
    return header


def alternates(header):
    keys = [" "] if "CRPIX1" in header or "CD1_1" in header or "CTYPE1" in header else []
    return keys + [k for k in "ABCDEFGHIJKLMNOPQRSTUVWXYZ" if "CTYPE1" + k in header]


def separation_arcsec(a, b):
    ra1, dec1, ra2, dec2 = (np.radians(v) for v in (a[0], a[1], b[0], b[1]))
    h = np.sin((dec2 - dec1) / 2) ** 2 + np.cos(dec1) * np.cos(dec2) * np.sin((ra2 - ra1) / 2) ** 2
    return np.degrees(2 * np.arcsin(np.sqrt(np.minimum(h, 1.0)))) * 3600.0


def check_kept(before, after, planes, w, h, sw, sh, bottom_up, arcsec, px):
    weight = planes[2]
    whole = np.round(weight)
    shown = (weight > 0.5) & (np.abs(weight - whole) < 1e-4)
    with np.errstate(invalid="ignore", divide="ignore"):
        sx, sy = planes[0] / weight, planes[1] / weight
    # Interpolations near the source's edges take clamped or mirrored taps.
    shown &= (sx >= 3) & (sx <= sw - 2) & (sy >= 3) & (sy <= sh - 2)
    if shown.sum() < 0.25 * w * h:
        return "only %d of %d pixels show the source" % (shown.sum(), w * h)
    iy, ix = np.nonzero(shown)
    dx = ix + 1.0
    dy = (h - iy) if bottom_up else (iy + 1.0)
    sx, sy = sx[shown].astype(np.float64), sy[shown].astype(np.float64)
    problems = []
    for key in alternates(before):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            wb, wa = WCS(before, key=key), WCS(after, key=key)
        want = wb.all_pix2world(sx, sy, 1)
        got = wa.all_pix2world(dx, dy, 1)
        worst = separation_arcsec(want, got).max()
        if not worst <= arcsec:
            problems.append("description %r: a pixel is placed %.4g\" away" % (key, worst))
        if key == " " and wb.sip is not None and wb.sip.ap is not None:
            if wa.sip is None or wa.sip.ap is None:
                problems.append("the inverse distortion is gone")
                continue
            # source = m (result) + t, fitted to the pixels.
            design = np.column_stack([dx, dy, np.ones_like(dx)])
            coef, *_ = np.linalg.lstsq(design, np.column_stack([sx, sy]), rcond=None)
            m = coef[:2].T
            rb = np.array(wb.sip_foc2pix(*wb.sip_pix2foc(sx, sy, 1), 1)) - np.array([sx, sy])
            ra = np.array(wa.sip_foc2pix(*wa.sip_pix2foc(dx, dy, 1), 1)) - np.array([dx, dy])
            worst = np.abs(ra - np.linalg.solve(m, rb)).max()
            if not worst <= px:
                problems.append("the inverse distortion is off by %.4g px" % worst)
    return "; ".join(problems)


def check_removed(after, operation):
    left = [k for k in after.keys() if SOLUTION.match(k)]
    if left:
        return "cards of the solution are left: %s" % ", ".join(left)
    notes = [str(v) for v in after.get("HISTORY", [])]
    if not any(n.startswith("Plate solution removed (%s)" % operation) for n in notes):
        return "no HISTORY card says the solution was removed (%r)" % notes
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        if WCS(after).has_celestial:
            return "astropy still finds a celestial solution"
    return ""


def main():
    failures = []
    folder = sys.argv[1].rsplit("/", 1)[0]
    with open(sys.argv[1]) as f:
        cases = [line.split(None, 9) for line in f if line.strip()]
    for base, w, h, sw, sh, bottom_up, expect, arcsec, px, what in cases:
        w, h, sw, sh = int(w), int(h), int(sw), int(sh)
        path = folder + "/" + base
        try:
            before, after = header_of(path + ".before"), header_of(path + ".after")
        except Exception as e:  # a card astropy refuses
            failures.append("%s: %s" % (what.strip(), e))
            continue
        planes = np.fromfile(path + ".f32", dtype=np.float32).reshape(3, h, w)
        if expect == "kept":
            problem = check_kept(before, after, planes, w, h, sw, sh, bottom_up == "1", float(arcsec), float(px))
        else:
            problem = check_removed(after, expect.split(":", 1)[1])
        if problem:
            failures.append("%s: %s" % (what.strip(), problem))
    for f in failures:
        print(f)
    print("%d of %d cases wrong" % (len(failures), len(cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
