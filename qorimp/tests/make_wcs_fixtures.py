#!/usr/bin/env python3
"""Writes solution headers (".wcs", header-only FITS) with astropy and what
astropy makes of them.

  make_wcs_fixtures.py OUT_DIR

For every accepted header NAME.wcs, NAME.txt holds the line "W H", a line
with the field's width and height in arcseconds (measured as separations of
the edge midpoints through the centre, with astropy), then rows
"x y ra dec" with astropy.wcs.WCS(header).all_pix2world(x, y, 1) on a grid
that includes the corners and the reference pixel. Rejected headers are
written as reject-*.wcs without a text file, and so are the two whose model
the test checks card by card (three-cd-cdelt, sip-cards).
"""
import math
import os
import shutil
import sys

import numpy as np
from astropy.io import fits
from astropy.wcs import WCS
from astropy.coordinates import SkyCoord
import astropy.units as u


def base_header(ctype, crval, crpix, w, h):
    hd = fits.Header()
    hd["CTYPE1"] = ctype[0]
    hd["CTYPE2"] = ctype[1]
    hd["CRVAL1"] = crval[0]
    hd["CRVAL2"] = crval[1]
    hd["CRPIX1"] = crpix[0]
    hd["CRPIX2"] = crpix[1]
    hd["IMAGEW"] = w
    hd["IMAGEH"] = h
    return hd


def cd_cards(hd, cd):
    hd["CD1_1"], hd["CD1_2"], hd["CD2_1"], hd["CD2_2"] = cd[0][0], cd[0][1], cd[1][0], cd[1][1]


def sip_cards(hd, order, rng, scale):
    hd["A_ORDER"] = order
    hd["B_ORDER"] = order
    for p in range(order + 1):
        for q in range(order + 1 - p):
            if p + q < 2:
                continue
            hd["A_%d_%d" % (p, q)] = rng.normal(0, scale / (3000.0 ** (p + q - 1)))
            hd["B_%d_%d" % (p, q)] = rng.normal(0, scale / (3000.0 ** (p + q - 1)))
    hd["AP_ORDER"] = order
    hd["BP_ORDER"] = order
    for p in range(order + 1):
        for q in range(order + 1 - p):
            if p + q >= 2:
                hd["AP_%d_%d" % (p, q)] = rng.normal(0, 1e-9)


def write(out, name, hd, accepted=True):
    fits.PrimaryHDU(header=hd).writeto(os.path.join(out, name + ".wcs"), overwrite=True)
    if not accepted:
        return
    w, h = hd["IMAGEW"], hd["IMAGEH"]
    # astropy ignores IMAGEW/IMAGEH; its model sees CTYPE with -SIP and the
    # SIP cards.
    wcs = WCS(hd, relax=True)
    xs = np.concatenate([np.linspace(0.5, w + 0.5, 7), [hd["CRPIX1"]]])
    ys = np.concatenate([np.linspace(0.5, h + 0.5, 5), [hd["CRPIX2"]]])
    gx, gy = np.meshgrid(xs, ys)
    ra, dec = wcs.all_pix2world(gx.ravel(), gy.ravel(), 1)
    cx, cy = w * 0.5 + 0.5, h * 0.5 + 0.5

    def sky(x, y):
        a, d = wcs.all_pix2world([x], [y], 1)
        return SkyCoord(a[0] * u.deg, d[0] * u.deg)

    c = sky(cx, cy)
    width = sky(0.5, cy).separation(c).arcsec + c.separation(sky(w + 0.5, cy)).arcsec
    height = sky(cx, 0.5).separation(c).arcsec + c.separation(sky(cx, h + 0.5)).arcsec
    with open(os.path.join(out, name + ".txt"), "w") as f:
        f.write("%d %d\n" % (w, h))
        f.write("%.17g %.17g\n" % (width, height))
        for x, y, a, d in zip(gx.ravel(), gy.ravel(), ra, dec):
            f.write("%.17g %.17g %.17g %.17g\n" % (x, y, a % 360.0, d))


def rot_cd(scale_deg, angle, mirrored=False):
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    cd = np.array([[-scale_deg * c, scale_deg * s], [scale_deg * s, scale_deg * c]])
    if mirrored:
        cd[:, 0] = -cd[:, 0]
    return cd


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    rng = np.random.default_rng(84)
    tan = ("RA---TAN-SIP", "DEC--TAN-SIP")
    sin = ("RA---SIN-SIP", "DEC--SIN-SIP")

    for order in range(0, 10):
        hd = base_header(tan, (83.8 + order, -5.4 + order), (1500.5 + order, 1000.25), 3000, 2000)
        cd_cards(hd, rot_cd(4.8 / 3600, 30.0 * order, mirrored=order % 2 == 1))
        sip_cards(hd, order, rng, 2e-4)
        write(out, "tan-order%d" % order, hd)

    hd = base_header(sin, (10.7, 41.3), (1200.5, 800.5), 2400, 1600)
    cd_cards(hd, rot_cd(6.0 / 3600, -10.0))
    sip_cards(hd, 3, rng, 2e-4)
    write(out, "sin-sip", hd)

    # PC and CDELT instead of CD.
    hd = base_header(tan, (359.7, 20.0), (1000.5, 1000.5), 2000, 2000)
    hd["CDELT1"] = -6.5 / 3600
    hd["CDELT2"] = 6.5 / 3600
    a = math.radians(200.0)
    hd["PC1_1"], hd["PC1_2"], hd["PC2_1"], hd["PC2_2"] = math.cos(a), -math.sin(a), math.sin(a), math.cos(a)
    sip_cards(hd, 2, rng, 1e-4)
    write(out, "pc-cdelt", hd)

    # Three CD cards and both CDELT cards: the PC rule applies (no PC cards).
    hd = base_header(tan, (120.0, -30.0), (400.5, 300.5), 800, 600)
    hd["CD1_1"], hd["CD1_2"], hd["CD2_1"] = 0.5, 0.5, 0.5
    hd["CDELT1"], hd["CDELT2"] = -0.001, 0.001
    hd["A_ORDER"], hd["B_ORDER"] = 0, 0
    write(out, "three-cd-cdelt", hd, accepted=False)

    # Order 2 with a coefficient beyond it and one at the "no value" mark.
    hd = base_header(tan, (120.0, -30.0), (400.5, 300.5), 800, 600)
    cd_cards(hd, [[-0.001, 0.0], [0.0, 0.001]])
    hd["A_ORDER"], hd["B_ORDER"] = 2, 2
    hd["A_2_0"], hd["A_1_1"], hd["A_2_1"], hd["B_0_2"] = -1e30, 3e-7, 5e-7, 4e-7
    write(out, "sip-cards", hd, accepted=False)

    # Reference points at the poles. There the reader's frame is the one of
    # a reference right ascension of 270 degrees whatever CRVAL1 says (the
    # convention of the solutions' own suite) and the native longitude of
    # the pole 180; with CRVAL1 = 270 and LONPOLE = 180 astropy's frame is
    # the same one (the reader ignores LONPOLE).
    for name, dec in (("north-pole", 90.0), ("south-pole", -90.0)):
        hd = base_header(tan, (270.0, dec), (1000.5, 700.5), 2000, 1400)
        hd["LONPOLE"] = 180.0
        cd_cards(hd, rot_cd(10.0 / 3600, 15.0))
        sip_cards(hd, 2, rng, 1e-4)
        write(out, name, hd)

    # Fields of every unit: 50" x 90", 0.5 x 2 degrees, 2 x 3 degrees.
    for name, w, h, scale in (("arcsec", 50, 90, 1.0), ("arcmin", 500, 2000, 3.6), ("degrees", 2000, 3000, 3.6)):
        hd = base_header(tan, (200.0, 10.0), (w * 0.5 + 0.5, h * 0.5 + 0.5), w, h)
        cd_cards(hd, [[scale / 3600, 0.0], [0.0, scale / 3600]])
        hd["A_ORDER"], hd["B_ORDER"] = 0, 0
        write(out, "unit-" + name, hd)

    good = base_header(tan, (83.8, -5.4), (1500.5, 1000.5), 3000, 2000)
    cd_cards(good, rot_cd(4.8 / 3600, 0.0))
    good["A_ORDER"], good["B_ORDER"] = 2, 2
    rejects = {
        "plain-tan": lambda hd: hd.update(CTYPE1="RA---TAN", CTYPE2="DEC--TAN"),
        "sin-tan": lambda hd: hd.update(CTYPE1="RA---SIN-SIP"),
        "lower-case": lambda hd: hd.update(CTYPE1="ra---tan-sip"),
        "no-ctype2": lambda hd: hd.remove("CTYPE2"),
        "no-imagew": lambda hd: hd.remove("IMAGEW"),
        "zero-imageh": lambda hd: hd.update(IMAGEH=0),
        "no-a-order": lambda hd: hd.remove("A_ORDER"),
        "a-order-10": lambda hd: hd.update(A_ORDER=10),
        "ap-order-12": lambda hd: hd.update(AP_ORDER=12),
        "no-crval1": lambda hd: hd.remove("CRVAL1"),
        "no-crpix2": lambda hd: hd.remove("CRPIX2"),
        "three-cd": lambda hd: hd.remove("CD2_2"),
    }
    for name, change in rejects.items():
        hd = good.copy()
        change(hd)
        write(out, "reject-" + name, hd, accepted=False)
    with open(os.path.join(out, "not-fits.wcs"), "w") as f:
        f.write("SIMPLE = T but no FITS at all\n")


if __name__ == "__main__":
    main()
