#!/usr/bin/env python3
"""A plate solution follows its pixels in the real program. A 48 x 32 float
FITS with a TAN solution (CRPIX 10/8, CD 2.8e-4 degrees a pixel) and a star
at (5, 5) is opened, mirrored through the menu as a person does (Alt+I,
左右反転) and saved over itself with Ctrl+S (上書き保存, its questions taken
with Return); then turned (画像回転, 90度(時計回り)) and saved again. After
each save the file holds the pixels numpy's flip and turn give, passes
fitsverify and astropy's verification, and astropy places every pixel (the
star's included) where the file before placed the pixel it came from,
within 0.01".

usage (on a virtual display): check_plate_solution_follows.py LUMIVEX WORKDIR
"""
import os
import shutil
import subprocess
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.wcs import WCS

from program_driver import ID_MIRROR, CommandRecord, DriveError, Program, fail, menu, save_in_place

W, H = 48, 32
STAR = (5, 5)  # numpy (row, column)
TOLERANCE_ARCSEC = 0.01


def make_image(path):
    rng = np.random.default_rng(12)
    data = rng.normal(100.0, 3.0, (H, W)).astype(np.float32)
    yy, xx = np.mgrid[0:H, 0:W]
    data += (5000.0 * np.exp(-((yy - STAR[0]) ** 2 + (xx - STAR[1]) ** 2) / 2.0)).astype(np.float32)
    header = fits.Header()
    for key, value in (("CTYPE1", "RA---TAN"), ("CTYPE2", "DEC--TAN"), ("CRVAL1", 83.8221), ("CRVAL2", -5.3911),
                       ("CRPIX1", 10.0), ("CRPIX2", 8.0), ("CD1_1", -2.8e-4), ("CD1_2", 0.0), ("CD2_1", 0.0),
                       ("CD2_2", 2.8e-4)):
        header[key] = value
    fits.PrimaryHDU(data, header).writeto(path, overwrite=True)
    return data


def read(path):
    """The data and WCS of a saved file, which must pass astropy's
    verification and fitsverify without an error or a warning."""
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(path) as hdul:
            hdul.verify("exception")
            data = np.array(hdul[0].data, dtype=np.float64)
            wcs = WCS(hdul[0].header)
    report = subprocess.run(["fitsverify", "-q", path], capture_output=True, text=True)
    if report.returncode != 0 or not report.stdout.startswith("verification OK"):
        raise DriveError("fitsverify on %s: %s" % (path, report.stdout + report.stderr))
    return data, wcs


def separation_arcsec(a, b):
    ra1, dec1, ra2, dec2 = (np.radians(v) for v in (a[0], a[1], b[0], b[1]))
    h = np.sin((dec2 - dec1) / 2) ** 2 + np.cos(dec1) * np.cos(dec2) * np.sin((ra2 - ra1) / 2) ** 2
    return np.degrees(2 * np.arcsin(np.sqrt(np.minimum(h, 1.0)))) * 3600.0


def check_follows(step, before_wcs, after_wcs, source_rows, source_columns):
    """Every pixel (row, column) of the saved file came from the pixel
    (source_rows, source_columns) of the file before: astropy must place
    both at one sky position."""
    rows, columns = np.mgrid[0:source_rows.shape[0], 0:source_rows.shape[1]]
    got = after_wcs.all_pix2world(columns.ravel(), rows.ravel(), 0)
    want = before_wcs.all_pix2world(source_columns.ravel(), source_rows.ravel(), 0)
    worst = separation_arcsec(got, want).max()
    if not worst <= TOLERANCE_ARCSEC:
        raise DriveError("after %s a pixel is placed %.4g\" from where its source was" % (step, worst))
    return worst


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    path = os.path.join(files, "solved.fits")
    original = make_image(path)
    _, original_wcs = read(path)
    commands = CommandRecord(os.path.join(files, "commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    p = None
    try:
        p = Program(program, work, [path])
        rows, columns = np.mgrid[0:H, 0:W]

        menu(p, commands, ["alt+i", "i"], ID_MIRROR)
        save_in_place(p, path)
        mirrored, mirrored_wcs = read(path)
        if not np.array_equal(mirrored, original[:, ::-1].astype(np.float64)):
            raise DriveError("the saved file does not hold the image mirrored")
        star = np.unravel_index(np.argmax(mirrored), mirrored.shape)
        if star != (STAR[0], W - 1 - STAR[1]):
            raise DriveError("the star of the mirrored file is at %r" % (star,))
        worst_mirror = check_follows("左右反転", original_wcs, mirrored_wcs, rows, W - 1 - columns)

        menu(p, commands, ["alt+i", "o", "c"], 22831)  # 画像回転, 90度(時計回り)
        save_in_place(p, path)
        turned, turned_wcs = read(path)
        if not np.array_equal(turned, np.rot90(mirrored, -1)):
            raise DriveError("the saved file does not hold the mirrored image turned clockwise")
        # The turn's pixel (r, c) is the mirrored image's (H - 1 - c, r).
        turned_rows, turned_columns = np.mgrid[0:W, 0:H]
        worst_turn = check_follows("90度(時計回り)", mirrored_wcs, turned_wcs, H - 1 - turned_columns, turned_rows)
        sky_star = original_wcs.all_pix2world([[STAR[1], STAR[0]]], 0)[0]
        star = np.unravel_index(np.argmax(turned), turned.shape)
        turned_star = turned_wcs.all_pix2world([[star[1], star[0]]], 0)[0]
        moved = separation_arcsec(sky_star, turned_star)
        if not moved <= TOLERANCE_ARCSEC:
            raise DriveError("the star is placed %.4g\" from where it was" % moved)
        reply, status = p.exit()
        if status != 0:
            fail("the program ended with status %d" % status)
    except DriveError as e:
        fail(str(e), p)
    print("ok: mirrored and turned, saved in place; every pixel within %.2g\" and %.2g\", the star within %.2g\"" %
          (worst_mirror, worst_turn, moved))


if __name__ == "__main__":
    main()
