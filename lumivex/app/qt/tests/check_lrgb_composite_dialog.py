#!/usr/bin/env python3
"""The LRGB composite dialog of the real program, opened as a user opens it
("menu:ID_LRGB", "LRGB/WCMY合成(&L)...") with the sample open as the
luminance image and a three-plane colour copy of it (red strongest, blue
weakest): OK leaves a "-lrgb" window whose view shows warm stars, and the
file it is saved to holds one "lrgb_composite" step naming both sources,
no inner composite step, and planes in the order of the colour source.

usage (on a virtual display): check_lrgb_composite_dialog.py LUMIVEX SAMPLE WORKDIR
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
    header = fits.Header()
    header["CBLACK"] = 800
    header["CWHITE"] = 12000
    stem = os.path.join(work, "..", os.path.basename(work))
    mono = os.path.abspath(stem + "-l.fits")
    colour = os.path.abspath(stem + "-rgb.fits")
    fits.PrimaryHDU(data, header).writeto(mono, overwrite=True)
    planes = np.stack([data * np.float32(f) for f in FACTORS]).astype(np.float32)
    fits.PrimaryHDU(planes, header).writeto(colour, overwrite=True)
    images = [mono, colour]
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
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_LRGB")))
        sender.start()
        dialog = p.wait_new_window(before, "the LRGB composite dialog")
        if not p.name(dialog).startswith("LRGB"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the LRGB composite dialog")
        p.focus(dialog)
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
        fail("menu:ID_LRGB was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if coloured(before_shot, after_shot) < 50:
        fail("the view shows no colour result: %d coloured pixels" % coloured(before_shot, after_shot))
    if not os.path.exists(target):
        fail("Save As wrote no %s" % target)
    statements = saved_statements(target)
    steps = [s for s in statements if "lrgb_composite(" in s]
    if len(steps) != 1:
        fail("the saved history holds %d lrgb_composite steps: %r" % (len(steps), statements))
    if any("lab_composit(" in s for s in statements):
        fail("the saved history holds an inner composite step: %r" % statements)
    # The reference-point method (the default) records both centres; the
    # sources share their size, so the colour side is not scaled.
    for part in ("l_center=", "rgb_center=", "scale=1.0", "interpolation=lumivex.InterpolationMethod."):
        if part not in steps[0]:
            fail("the composite step lacks %s: %s" % (part, steps[0]))
    text = "\n".join(statements)
    for image in images:
        if os.path.basename(image) not in text:
            fail("the saved history does not name %s: %r" % (os.path.basename(image), statements))
    with fits.open(target) as hdul:
        result = hdul[0].data.astype(np.float64)
    if result.shape != (3,) + data.shape:
        fail("the saved image has the shape %r" % (result.shape, ))
    # Where the stars are, the colour follows the colour source's order.
    bright = data > np.percentile(data, 99.5)
    means = [float(result[k][bright].mean()) for k in range(3)]
    if not means[0] > means[1] > means[2]:
        fail("the bright pixels' plane means are %r" % means)
    print("ok: %d coloured pixels; plane means %r; saved %s" % (coloured(before_shot, after_shot), means, steps[0]))


if __name__ == "__main__":
    main()
