#!/usr/bin/env python3
"""The RGB composite dialog of the real program, opened as a user opens it
("menu:ID_RGB", "RGB合成(&B)...") with three copies of the sample open, each
scaled by its own factor (one display level for all three): the green and
blue channels are chosen in their lists, OK leaves a "-rgb" window whose
view shows coloured stars, and the file it is saved to holds the three
scaled copies as its planes and the "rgb_composite" step naming the three
sources.

usage (on a virtual display): check_rgb_composite_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail, saved_statements

FACTORS = (1.0, 0.6, 0.3)


def warm(shot):
    """Where red stands well above blue."""
    s = shot.astype(int)
    return s[:, :, 0] > s[:, :, 2] + 60


def coloured(before_shot, after_shot):
    """Pixels that are warm now and were not (the ribbon's icons are)."""
    if before_shot.shape != after_shot.shape:
        return 0
    return int(np.count_nonzero(warm(after_shot) & ~warm(before_shot)))


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    with fits.open(sample) as hdul:
        data = hdul[0].data.astype(np.float32)
    images = []
    for name, factor in zip("abc", FACTORS):
        path = os.path.join(work, "..", os.path.basename(work) + "-%s.fits" % name)
        header = fits.Header()
        header["CBLACK"] = 800
        header["CWHITE"] = 12000
        fits.PrimaryHDU((data * np.float32(factor)).astype(np.float32), header).writeto(path, overwrite=True)
        images.append(os.path.abspath(path))
    target = os.path.join(work, "composed.fits")
    if os.path.exists(target):
        os.remove(target)
    try:
        p = Program(lumivex, os.path.join(work, "run"), images)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the views")
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_RGB")))
        sender.start()
        dialog = p.wait_new_window(before, "the RGB composite dialog")
        if not p.name(dialog).startswith("RGB合成"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the RGB composite dialog")
        # Each group's mnemonic takes the focus to its chooser; the entries
        # are the three sources in the order they were opened.
        p.focus(dialog)
        p.keys(dialog, "alt+g", "Down")
        time.sleep(0.3)
        p.keys(dialog, "alt+b", "Down", "Down")
        time.sleep(0.5)
        chosen = p.screenshot(dialog)
        p.press_until_gone(dialog, "Return")
        sender.join(30)
        after_shot = p.settled_screenshot(main_window, lambda s: coloured(before_shot, s) >= 50, "the colour view", 30)
        before = set(p.all_windows())
        saver = threading.Thread(target=lambda: replies.append(p.command("menu:ID_FILE_SAVE_AS")))
        saver.start()
        d = p.wait_new_window(before, "the file dialog")
        p.keys(d, "ctrl+a")
        p.type(d, target)
        before = set(p.all_windows())
        p.keys(d, "Return")
        options = p.wait_new_window(before, "the FITS save options")
        p.press_until_gone(options, "Return")
        deadline = time.time() + 40
        while time.time() < deadline and not os.path.exists(target):
            time.sleep(0.2)
        saver.join(30)
        time.sleep(0.5)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_RGB was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("chosen", chosen), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if coloured(before_shot, after_shot) < 50:
        fail("the view shows no colour result: %d coloured pixels" % coloured(before_shot, after_shot))
    if not os.path.exists(target):
        fail("Save As wrote no %s" % target)
    statements = saved_statements(target)
    steps = [s for s in statements if "rgb_composite(" in s]
    if len(steps) != 1:
        fail("the saved history holds %d rgb_composite steps: %r" % (len(steps), statements))
    text = "\n".join(statements)
    for image in images:
        if os.path.basename(image) not in text:
            fail("the saved history does not name %s: %r" % (os.path.basename(image), statements))
    with fits.open(target) as hdul:
        planes = hdul[0].data.astype(np.float64)
    if planes.shape != (3,) + data.shape:
        fail("the saved image has the shape %r" % (planes.shape, ))
    for k, factor in enumerate(FACTORS):
        want = data.astype(np.float64) * factor
        if not np.allclose(planes[k], want, rtol=1e-4, atol=0.5):
            fail("plane %d differs from the scaled source by up to %g" % (k, np.abs(planes[k] - want).max()))
    print("ok: %d coloured pixels; saved %s" % (coloured(before_shot, after_shot), steps[0]))


if __name__ == "__main__":
    main()
