#!/usr/bin/env python3
"""An image six times the memory the settings allow, in the real program.

The settings file holds the memory manager's values as numbers, as the
settings page and a user's own edits store them: fixed-size blocks
("AllocationPolicy"=dword:0) and a limit of 8 MB (no share of the machine,
"MinMemorySize"=dword:8). A 48 MB float FITS then opens (no "out of memory"
box), the program records AcquiredMemory 8, its swap file holds the blocks
beyond the limit, the automatic levels step and the 200 % zoom run, and the
image saved as FITS holds the opened pixels exactly (astropy), verifies
(fitsverify, astropy) and lists the levels step in its history.

usage (on a virtual display): check_large_image.py LUMIVEX WORKDIR
"""
import os
import re
import subprocess
import sys

import numpy as np
from astropy.io import fits

from program_driver import BOX_CAPTION, PRODUCT_KEY, DriveError, Program, fail, saved_statements

W, H = 4000, 3000
LIMIT_MB = 8
SETTINGS = """# Lumivex settings, UTF-8.

[%s\\VMManager]
"AllocationPolicy"=dword:0
"MemoryRatio"=dword:0
"MinMemorySize"=dword:%d
"AvailPhysMemory"=dword:0
""" % (PRODUCT_KEY, LIMIT_MB)


def stored_number(path, name):
    """A dword value of the memory manager's key in the settings file."""
    key = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                key = line
            elif key == "[%s\\VMManager]" % PRODUCT_KEY:
                m = re.match(r'"%s"=dword:(-?\d+)$' % name, line)
                if m:
                    return int(m.group(1))
    return None


def swap_bytes(p):
    """The size of the program's open files in its swap folder (the swap
    file has no name there: it is reached through the descriptor)."""
    folder = os.path.realpath(os.path.join(p.work, "cache", "lumivex", "swap")) + "/"
    total = 0
    fds = "/proc/%d/fd" % p.proc.pid
    for fd in os.listdir(fds):
        try:
            if os.readlink(os.path.join(fds, fd)).startswith(folder):
                total += os.stat(os.path.join(fds, fd)).st_size
        except OSError:
            continue  # closed meanwhile
    return total


def refused(p):
    """A message box (the program's caption, a small window) is up."""
    for w in p.windows(BOX_CAPTION):
        try:
            _, _, width, height = p.geometry(w)
        except (KeyError, ValueError):
            continue
        if width < 900 and height < 500:
            return True
    return False


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-large.fits")
    data = (np.random.default_rng(1645).standard_normal((H, W)) * 500.0 + 2000.0).astype(np.float32)
    fits.PrimaryHDU(data).writeto(image, overwrite=True)
    saved = os.path.join(work, "saved.fits")
    # A file left by an earlier run would make the save ask to replace it.
    if os.path.exists(saved):
        os.remove(saved)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings=SETTINGS, wait_image=False)
    except DriveError as e:
        fail(str(e))
    try:
        p.wait_condition(lambda: p.ready.is_set() or refused(p), "the image or a box")
        if not p.ready.is_set():
            p.screenshot()
            fail("the open was refused with a box (screenshot %s)" % os.path.join(p.work, "shot.png"), p)
        acquired = stored_number(p.env["LUMIVEX_SETTINGS_USER"], "AcquiredMemory")
        swapped = swap_bytes(p)
        main_window = p.main_window()
        levels = p.take("proc:auto_level_adjustment")
        before = p.settled_screenshot(main_window, what="the levelled view")
        zoom = p.take("menu:ID_ZOOM_X2")
        p.settled_change(before, what="the zoomed view")
        replies = []
        p.save_as(saved, replies)
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    if acquired != LIMIT_MB:
        fail("the settings record AcquiredMemory %r, not %d" % (acquired, LIMIT_MB))
    if swapped < data.nbytes - (LIMIT_MB << 20):
        fail("the swap file holds %d bytes, fewer than the %d the limit leaves out"
             % (swapped, data.nbytes - (LIMIT_MB << 20)))
    if levels != b"1\n" or zoom != b"1\n" or replies != [b"1\n"]:
        fail("the levels step was answered %r, the zoom %r, the save %r" % (levels, zoom, replies))
    with fits.open(saved) as hdul:
        got = hdul[0].data
        if got is None or got.shape != data.shape or not np.array_equal(got.astype(np.float32), data):
            fail("the saved pixels differ from the opened ones")
    verify = subprocess.run(["fitsverify", "-q", saved], capture_output=True, text=True)
    if verify.returncode != 0:
        fail("fitsverify: %s" % verify.stdout)
    steps = saved_statements(saved)
    if not any("auto_level_adjustment(" in s for s in steps):
        fail("the saved history lists no levels step: %r" % steps)
    if reply != b"1\n" or status != 0:
        fail("the exit command was answered %r and the program ended with status %d" % (reply, status))
    print("ok: %d MB in blocks of %d MB memory, %d bytes swapped; levels, zoom and save ran"
          % (data.nbytes >> 20, acquired, swapped))


if __name__ == "__main__":
    main()
