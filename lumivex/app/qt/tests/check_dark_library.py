#!/usr/bin/env python3
"""The main window's dark library command opens the dark library dialog
(its list and tolerances in the screenshot); "ファイルから追加(&F)..."
picks two FITS files through the open-file front, OK writes "darklib.txt"
in the user data folder, whose lines name the two files with their
exposure and temperature (read with Python's csv).

usage (on a virtual display): check_dark_library.py LUMIVEX SAMPLE WORKDIR
"""
import csv
import os
import sys
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail

TITLE = "ダークライブラリ"


def longest_block(pixels, least=500):
    """(first, end) of the longest run of rows that each hold at least
    `least` pixels of one and the same colour."""
    flat = pixels.reshape(-1, 3)
    colours, counts = np.unique(flat, axis=0, return_counts=True)
    best = (0, 0)
    for colour in colours[np.argsort(counts)[::-1][:8]]:
        rows = (pixels == colour).all(axis=2).sum(axis=1) >= least
        start = None
        for y, on in enumerate(list(rows) + [False]):
            if on and start is None:
                start = y
            elif not on and start is not None:
                if y - start > best[1] - best[0]:
                    best = (start, y)
                start = None
    return best


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        # Frames are typed into the front's plain dialog, not the browser.
        p = Program(program, work, [sample], settings={("General", "ThumbnailDialog_Ref"): "no"})
        frames = []
        for name, exposure, temperature in (("d30.fts", 30.0, -5.0), ("d90.fts", 90.0, -15.5)):
            h = fits.Header()
            h["INSTRUME"] = "ST-8"
            h["EXPTIME"] = exposure
            h["CCD-TEMP"] = temperature
            path = os.path.join(work, name)
            fits.PrimaryHDU(np.zeros((5, 8), np.float32), h).writeto(path, overwrite=True)
            frames.append((path, exposure, temperature))

        p.focus(p.main_window())
        before = set(p.all_windows())
        reply = p.take("menu:ID_DARKLIBRARY")
        if reply != b"1\n":
            fail("the dark library command was answered %r" % reply, p)
        dialog = p.wait_new_window(before, "the dark library dialog")
        if p.name(dialog) != TITLE:
            fail("the command showed %r, not the dark library dialog" % p.name(dialog), p)
        shot = os.path.join(work, "dark-library.png")
        Image.fromarray(p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the dark library dialog")).save(shot)
        pixels = np.asarray(Image.open(shot).convert("RGB"))
        height, width, _ = pixels.shape
        run = longest_block(pixels)
        # The list is the dialog's one large empty field: a block of one
        # colour at least the list's minimum width and 150 rows; the
        # tolerances' group boxes lie below it.
        if width < 560 or run[1] - run[0] < 150:
            fail("no list of at least 560 x 150 pixels in the %dx%d screenshot %s" % (width, height, shot), p)
        if height - run[1] < 150:
            fail("nothing below the list in the screenshot %s" % shot, p)

        empty = p.settled_screenshot(dialog, what="the dark library dialog")
        before = set(p.all_windows())
        p.keys(dialog, "alt+f")
        chooser = p.wait_new_window(before | {dialog}, "the open-file front")
        # Typed into the chooser once it has been drawn.
        p.settled_screenshot(chooser, lambda s: s.std() >= 10, "the open-file front")
        p.type(chooser, " ".join('"%s"' % f[0] for f in frames))
        p.keys(chooser, "Return")
        p.wait_gone(chooser)
        # The chosen frames are listed when the chooser closes.
        p.settled_screenshot(dialog, lambda s: s.shape != empty.shape or not np.array_equal(s, empty),
                             "the listed frames")
        p.press_until_gone(dialog, "Return")

        listing = os.path.join(work, "data", "Orlenwick", "lumivex10", "darklib.txt")
        deadline = time.time() + p.patience(40)
        while time.time() < deadline:
            if os.path.exists(listing):
                break
            time.sleep(0.2)
        else:
            fail("no %s after OK" % listing, p)
        with open(listing, encoding="utf-8", newline="") as f:
            lines = [[c.strip() for c in row] for row in csv.reader(f) if row]
        if len(lines) != 2:
            fail("%d lines in darklib.txt: %r" % (len(lines), lines), p)
        for row, (path, exposure, temperature) in zip(lines, frames):
            if row[0] != path or row[1] != "ST-8" or float(row[5]) != exposure or float(row[6]) != temperature:
                fail("the line %r does not name %s with %g s and %g degrees" % (row, path, exposure, temperature), p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: the dark library dialog added two frames and wrote %s" % listing)
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
