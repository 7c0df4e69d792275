#!/usr/bin/env python3
"""What a file says beside its pixels outlives an open, a change and a save
in the real program.

A 16-bit FITS whose BLANK card (-32768) marks four undefined pixels is
opened, mirrored through the image menu (Alt+I, 左右反転) and saved over
itself with Ctrl+S, Return on every question, by a user whose FITS depth
is 16-bit integers: astropy finds the four
pixels undefined at their mirrored places, every other pixel the mirrored
value exactly, a BLANK card, and fitsverify passes the file.

A JPEG whose Exif orientation is 6 (the stored rows are to be shown turned
clockwise) is opened, its tones inverted (Alt+O, 反転: the pixels change,
the geometry does not) and saved over itself the same way: exiftool reads
orientation 6 in the saved file, whose stored size is the original's and
whose pixels are the inverted ones.

usage (on a virtual display): check_undefined_pixels_orientation.py LUMIVEX WORKDIR
"""
import os
import shutil
import subprocess
import sys
import warnings

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import ID_MIRROR, CommandRecord, DriveError, Program, fail, menu, save_in_place

FITS_SHAPE = (24, 40)  # rows, columns
HOLES = [(0, 0), (5, 7), (11, 39), (23, 18)]
BLANK = -32768
JPEG_SIZE = (64, 40)  # stored width, height
ORIENTATION = 6
INVERT = 22810  # 階調 → 反転


def make_fits(path):
    """The stored values with the undefined pixels as NaN."""
    stored = np.linspace(-1000, 25000, FITS_SHAPE[0] * FITS_SHAPE[1]).astype(np.int16).reshape(FITS_SHAPE)
    for y, x in HOLES:
        stored[y, x] = BLANK
    hdu = fits.PrimaryHDU(stored)
    hdu.header["BLANK"] = BLANK
    hdu.writeto(path, overwrite=True, output_verify="exception")
    values = stored.astype(np.float64)
    values[stored == BLANK] = np.nan
    return values


def read_fits(path):
    """The values of a saved integer FITS with its BLANK pixels as NaN;
    the file must pass astropy's verification and fitsverify without an
    error or a warning."""
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(path, do_not_scale_image_data=True) as hdul:
            hdul.verify("exception")
            header = hdul[0].header
            stored = np.array(hdul[0].data)
    report = subprocess.run(["fitsverify", "-q", path], capture_output=True, text=True)
    if report.returncode != 0 or not report.stdout.startswith("verification OK"):
        raise DriveError("fitsverify on %s: %s" % (path, report.stdout + report.stderr))
    if header["BITPIX"] < 0 or "BLANK" not in header:
        raise DriveError("the saved FITS is BITPIX %d %s a BLANK card" %
                         (header["BITPIX"], "with" if "BLANK" in header else "without"))
    values = stored.astype(np.float64) * header.get("BSCALE", 1.0) + header.get("BZERO", 0.0)
    values[stored == header["BLANK"]] = np.nan
    return values


def make_jpeg(path):
    """The stored pixels (rows as the file holds them) of a grey JPEG with
    the Exif orientation, as a decoder reads them back."""
    width, height = JPEG_SIZE
    yy, xx = np.mgrid[0:height, 0:width]
    pixels = (20 + 3 * xx + 2 * yy).astype(np.uint8)
    exif = Image.Exif()
    exif[0x0112] = ORIENTATION
    Image.fromarray(pixels, "L").save(path, quality=95, exif=exif)
    return read_jpeg(path)


def read_jpeg(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("L"), dtype=np.float64)


def orientation(path):
    """The orientation exiftool reads in the file, None for none."""
    r = subprocess.run(["exiftool", "-n", "-s3", "-Orientation", path], capture_output=True, text=True)
    return int(r.stdout) if r.stdout.strip() else None


def run(program, work, path, keys, command, settings=None):
    """Opens the file in the program (its run starting with the settings),
    runs the menu command and saves the image over the file; the program
    must then end cleanly."""
    commands = CommandRecord(work + "-commands.txt")
    if os.path.exists(commands.path):
        os.remove(commands.path)
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    p = None
    try:
        p = Program(program, work, [path], settings=settings)
        menu(p, commands, keys, command)
        save_in_place(p, path)
        reply, status = p.exit()
        if status != 0:
            raise DriveError("the program ended with status %d" % status)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    try:
        fits_path = os.path.join(files, "blanks16.fits")
        original = make_fits(fits_path)
        # The user's FITS depth is 16-bit integers: a save back (without a
        # dialog) writes it.
        run(program, os.path.join(work, "fits-run"), fits_path, ["alt+i", "i"], ID_MIRROR,
            {("IO", "SaveFitsBitsPixel"): "16"})
        saved = read_fits(fits_path)
        want = original[:, ::-1]
        if not np.array_equal(np.isnan(saved), np.isnan(want)):
            raise DriveError("the undefined pixels of the saved FITS are at %r, not %r" %
                             (np.argwhere(np.isnan(saved)).tolist(), np.argwhere(np.isnan(want)).tolist()))
        if not np.array_equal(saved, want, equal_nan=True):
            worst = np.nanmax(np.abs(saved - want))
            raise DriveError("a defined pixel of the saved FITS is off its mirrored value by %g" % worst)

        jpeg_path = os.path.join(files, "turned.jpg")
        pixels = make_jpeg(jpeg_path)
        if orientation(jpeg_path) != ORIENTATION:
            raise DriveError("the JPEG made for the run has orientation %r" % orientation(jpeg_path))
        run(program, os.path.join(work, "jpeg-run"), jpeg_path, ["alt+o", "i"], INVERT)
        got = orientation(jpeg_path)
        if got != ORIENTATION:
            raise DriveError("the saved JPEG has orientation %r, not %d" % (got, ORIENTATION))
        inverted = read_jpeg(jpeg_path)
        if inverted.shape != pixels.shape:
            raise DriveError("the saved JPEG stores %r pixels, the original %r" % (inverted.shape, pixels.shape))
        off = np.abs(inverted - (255 - pixels)).mean()
        if not off < 4:
            raise DriveError("the saved JPEG's pixels are %.3g on average off the inverted original" % off)
    except DriveError as e:
        fail(str(e))
    print("ok: four undefined pixels mirrored and kept under BLANK; orientation %d kept through 反転 (%.2g off)" %
          (ORIENTATION, off))


if __name__ == "__main__":
    main()
