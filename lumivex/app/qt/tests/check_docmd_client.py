#!/usr/bin/env python3
"""lumivex-docmd on the real program: "menu:ID_ZOOM_UP;proc:invert" zooms
the view and inverts the image (green squares on black become magenta
squares on white, each covering four times its area), both commands answered
1, the side bar's history panel selects the new step below the earlier
ones, and the saved image's history holds the step; a client of another user, an over-long command and a client after the
program ended run nothing, fail with a message and create no file.

usage (on a virtual display): check_docmd_client.py LUMIVEX DOCMD WORKDIR
"""
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail, saved_statements

W, H = 96, 72
GREEN = np.array([0, 255, 0], dtype=np.uint8)
MAGENTA = np.array([255, 0, 255], dtype=np.uint8)
# The selected row of the side bar's history list.
SELECTED_ROW = np.array([0, 120, 215], dtype=np.uint8)
BLOBS = [(8, 8, 4), (40, 12, 6), (70, 30, 5), (20, 50, 3), (60, 58, 7)]


def make_image(path):
    planes = np.zeros((3, H, W), dtype=np.float32)
    for x, y, side in BLOBS:
        planes[1, y:y + side, x:x + side] = 1000.0
    planes[:, H - 2:, W - 2:] = 1000.0
    fits.PrimaryHDU(planes).writeto(path)
    return sum(side * side for _, _, side in BLOBS)


def area(shot, colour):
    return int(np.all(shot == colour, axis=2).sum())


def selected_row_top(shot):
    """The top of the history list's selected row (the right half of the
    screen), or -1."""
    half = shot[:, shot.shape[1] // 2:]
    ys = np.nonzero(np.all(half == SELECTED_ROW, axis=2).sum(axis=1) > 100)[0]
    return int(ys.min()) if len(ys) else -1


def docmd(p, docmd_path, *args, user=None):
    argv = ([docmd_path] if user is None else ["runuser", "-u", user, "--", docmd_path]) + list(args)
    return subprocess.run(argv, env=p.env, capture_output=True, text=True, timeout=30)


def main():
    lumivex, docmd_path, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-blobs.fits")
    if os.path.exists(image):
        os.remove(image)
    blobs = make_image(image)
    try:
        # The side bar shows its history page.
        p = Program(lumivex, work, [image], settings={("Dialog\\Sidebar", "InitialFolder"): "ヒストリー"})
    except DriveError as e:
        fail(str(e))
    try:
        before = p.settled_screenshot()
        chrome = area(before, MAGENTA)
        if area(before, GREEN) < blobs:
            fail("the green squares do not show at first", p)
        row_before = selected_row_top(before)
        if row_before < 0:
            fail("the history panel shows no selected step", p)
        endpoint = p.endpoint()
        runtime_files = sorted(os.listdir(p.runtime))

        # Another user reaches nothing (the endpoint is this user's alone).
        if os.geteuid() == 0:
            r = docmd(p, docmd_path, "--endpoint", endpoint, "menu:ID_APP_EXIT", user="nobody")
            if r.returncode == 0 or not r.stderr.strip():
                fail("another user's client ended %d with %r" % (r.returncode, r.stderr), p)
            if not p.alive():
                fail("another user's exit command ended the program", p)
        # An over-long command is refused before anything is sent.
        r = docmd(p, docmd_path, "menu:ID_ZOOM_UP;" + "a" * 70000)
        if r.returncode != 2 or r.stdout or not r.stderr.strip():
            fail("the over-long command ended %d with %r / %r" % (r.returncode, r.stdout, r.stderr[:80]), p)
        if area(p.settled_screenshot(), GREEN) != area(before, GREEN):
            fail("the view changed after refused commands", p)

        r = docmd(p, docmd_path, "menu:ID_ZOOM_UP;proc:invert")
        if r.returncode != 0 or r.stdout != "1\n1\n":
            fail("the two commands ended %d with %r / %r" % (r.returncode, r.stdout, r.stderr), p)
        want = chrome + 4 * blobs
        shot = p.settled_screenshot(accept=lambda s: area(s, MAGENTA) == want, patience=15)
        got = area(shot, MAGENTA)
        if got != want:
            fail("the magenta area is %d after zoom and invert, not %d" % (got, want), p)
        # The history panel lists the new step, selected, below the others.
        row_after = selected_row_top(p.settled_screenshot(accept=lambda s: selected_row_top(s) > row_before,
                                                          patience=15))
        if row_after <= row_before:
            fail("the history panel's selected step stayed at %d (now %d)" % (row_before, row_after), p)
        if sorted(os.listdir(p.runtime)) != runtime_files:
            fail("the clients changed the runtime folder: %r" % os.listdir(p.runtime), p)
        # The step is in the image's history: saved, it is read back.
        replies = []
        p.save(image, os.stat(image).st_mtime_ns, replies)
        statements = saved_statements(image)
        if replies != [b"1\n"] or not any("invert" in s for s in statements):
            fail("the save answered %r; the history holds %r" % (replies, statements), p)
        reply, status = p.exit()
        if reply != b"1\n" or status != 0:
            fail("the exit was answered %r, status %d" % (reply, status), p)
        # The program is gone: the client says so and makes no file.
        left = sorted(os.listdir(p.runtime))
        r = docmd(p, docmd_path, "menu:ID_ZOOM_UP")
        if r.returncode != 2 or not r.stderr.strip():
            fail("a client without the program ended %d with %r" % (r.returncode, r.stderr))
        r = docmd(p, docmd_path, "--endpoint", endpoint, "menu:ID_ZOOM_UP")
        if r.returncode != 2 or sorted(os.listdir(p.runtime)) != left or os.path.exists(endpoint):
            fail("a client of the old endpoint ended %d and left %r" % (r.returncode, os.listdir(p.runtime)))
    except DriveError as e:
        fail(str(e), p)
    print("ok: zoom and invert by lumivex-docmd, refused clients ran nothing and made no file")


if __name__ == "__main__":
    main()
