#!/usr/bin/env python3
"""Starts the real program on a virtual display with a small FITS file,
checks the window's screenshot (its dark colours, and the image's pixels
where the view shows them), ends the program with the exit command through
its endpoint and checks that it ended cleanly: exit status 0, no composite
folder and no Exchange section left behind.

usage: check_program_run.py LUMIVEX WORKDIR
"""
import glob
import os
import shutil
import sys

import numpy as np
from astropy.io import fits
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools", "sample"))
from drive_headless import RunError, run_headless  # noqa: E402

# Saturated colours that the window's chrome (greys of the dark scheme,
# the default icons' tints) never paints as whole 8 x 8 blocks in this
# arrangement.
COLOURS = np.array([[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 0, 255], [255, 255, 0], [0, 255, 255]],
                   dtype=np.uint8)
W, H, BLOCK = 64, 48, 8
EXCHANGE = "[Software\\Orlenwick\\Lumivex\\10.0\\Exchange]"


def pattern():
    """The expected display picture (rows top-down, as the view shows them)
    and the FITS data giving it."""
    picture = np.zeros((H, W, 3), dtype=np.uint8)
    for by in range(H // BLOCK):
        for bx in range(W // BLOCK):
            c = COLOURS[(bx + 2 * by + (bx * by) % 5) % len(COLOURS)]
            picture[by * BLOCK:(by + 1) * BLOCK, bx * BLOCK:(bx + 1) * BLOCK] = c
    # A one-pixel mark in the top-left corner tells the rows' order apart.
    picture[0, 0] = [255, 255, 255]
    # Each plane runs 0 to 1000, so the automatic levels map it to 0..255.
    data = (picture.transpose(2, 0, 1).astype(np.float32) / 255.0) * 1000.0
    return picture, data


def find_pattern(shot, picture):
    """Top-left corners where the whole picture appears in the screenshot."""
    hits = []
    ys, xs = np.nonzero(np.all(shot[:shot.shape[0] - H + 1, :shot.shape[1] - W + 1] == picture[0, 0], axis=2))
    for y, x in zip(ys, xs):
        if np.array_equal(shot[y:y + H, x:x + W], picture):
            hits.append((int(x), int(y)))
    return hits


def fail(message, log=None):
    print("FAIL:", message)
    if log:
        print(log)
    sys.exit(1)


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    data_home = os.path.join(work, "data")
    env = dict(os.environ)
    env.update({
        "LUMIVEX_SETTINGS_USER": os.path.join(work, "user.reg"),
        "LUMIVEX_SETTINGS_MACHINE": os.path.join(work, "machine.reg"),
        "XDG_CONFIG_HOME": os.path.join(work, "config"),
        "XDG_CACHE_HOME": os.path.join(work, "cache"),
        "XDG_DATA_HOME": data_home,
        "XDG_RUNTIME_DIR": runtime,
        "LC_ALL": "C.UTF-8",
    })

    picture, data = pattern()
    fits_path = os.path.join(work, "pattern.fits")
    fits.PrimaryHDU(data).writeto(fits_path)

    shot_path = os.path.join(work, "window.png")
    seen = {}

    def look(path):
        # What the run must have made, so that its absence afterwards means
        # something.
        seen["shot"] = np.asarray(Image.open(path).convert("RGB"))
        seen["locks"] = glob.glob(os.path.join(data_home, "**", ".lock"), recursive=True)
        with open(env["LUMIVEX_SETTINGS_USER"], encoding="utf-8") as f:
            seen["exchange"] = EXCHANGE in f.read()

    try:
        status, output, reply = run_headless(program, [fits_path], env, shot_path, on_screenshot=look)
    except RunError as e:
        fail(str(e))
    shot = seen["shot"]
    hits = find_pattern(shot, picture)
    dark = np.all(shot == [40, 40, 40], axis=2).mean()
    client = np.all(shot == [16, 16, 16], axis=2).mean()

    if not seen["locks"] or not seen["exchange"]:
        fail("the running program showed no composite folder (%r) or no Exchange section" % seen["locks"])
    if status != 0:
        fail("exit status %d" % status, output)
    if reply != b"1\n":
        fail("the exit command was answered %r, not as run" % reply)
    if len(hits) != 1:
        fail("the image was found %d times in the screenshot (shot %s)" % (len(hits), shot.shape))
    if dark < 0.05 or client < 0.2:
        fail("the window does not show the dark scheme (%.3f background, %.3f client area)" % (dark, client))
    # The view sits in the client area, below the menu and tool bars.
    x, y = hits[0]
    if y < 40:
        fail("the image shows at %r, over the window's bars" % (hits[0],))
    leftover = [p for p in glob.glob(os.path.join(data_home, "**", ".lock"), recursive=True)]
    if leftover:
        fail("composite folders left: %r" % leftover)
    with open(env["LUMIVEX_SETTINGS_USER"], encoding="utf-8") as f:
        settings = f.read()
    if EXCHANGE in settings:
        fail("the Exchange section outlived the window")
    if glob.glob(os.path.join(runtime, "lumivex-*.sock")):
        fail("the endpoint outlived the window")
    print("ok: image at %r, %.0f %% dark background, %.0f %% client area" % (hits[0], dark * 100, client * 100))


if __name__ == "__main__":
    main()
