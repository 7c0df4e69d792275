#!/usr/bin/env python3
"""The view's zoom commands on the real program: CTRL++ and the 200 %
command by name enlarge the image on screen (at 200 % every image pixel
covers four screen pixels, so the blobs' area grows four times), and the
100 % command brings it back.

usage (on a virtual display): check_view_zoom.py LUMIVEX WORKDIR
"""
import os
import sys
import time

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail

W, H = 96, 72
GREEN = np.array([0, 255, 0], dtype=np.uint8)
# Square blobs of pure green on black: (x, y, side).
BLOBS = [(8, 8, 4), (40, 12, 6), (70, 30, 5), (20, 50, 3), (60, 58, 7)]


def make_image(path):
    """A colour image whose automatic levels map every plane to 0..255: the
    blobs are (0, 255, 0), a white corner gives the red and blue planes their
    top."""
    planes = np.zeros((3, H, W), dtype=np.float32)
    for x, y, side in BLOBS:
        planes[1, y:y + side, x:x + side] = 1000.0
    planes[:, H - 2:, W - 2:] = 1000.0
    fits.PrimaryHDU(planes).writeto(path)
    return sum(side * side for _, _, side in BLOBS)


def green_area(p):
    return int(np.all(p.screenshot() == GREEN, axis=2).sum())


def wait_area(p, expected):
    """The green area once it is the expected one, or the last seen."""
    seen = []

    def probe():
        seen.append(green_area(p))
        return seen[-1] == expected

    p.poll(probe)
    return seen[-1]


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-blobs.fits")
    if os.path.exists(image):
        os.remove(image)
    blobs = make_image(image)
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        # Whatever else of the window is pure green stays the same; the
        # image's share is the blobs' area at 100 % and four times it at
        # 200 %.
        shown = green_area(p)
        chrome = shown - blobs
        steps = [("opened at 100 %", shown, chrome + blobs)]
        p.keys(p.main_window(), "ctrl+plus")
        steps.append(("CTRL++", wait_area(p, chrome + 4 * blobs), chrome + 4 * blobs))
        for name, expected in (("ID_ZOOM_X1", chrome + blobs), ("ID_ZOOM_X2", chrome + 4 * blobs)):
            reply = p.take("menu:" + name)
            if reply != b"1\n":
                fail("%s was answered %r" % (name, reply), p)
            steps.append((name, wait_area(p, expected), expected))
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    if chrome < 0:
        fail("the image shows %d green pixels, fewer than its blobs' %d" % (shown, blobs))
    for what, area, expected in steps:
        if area != expected:
            fail("after %s the blobs cover %r screen pixels, not %d (steps: %r)" % (what, area, expected, steps))
    if reply != b"1\n" or status != 0:
        fail("the exit command was answered %r and the program ended with status %d" % (reply, status))
    print("ok: %r" % steps)


if __name__ == "__main__":
    main()
