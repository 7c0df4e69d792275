#!/usr/bin/env python3
"""The dark/flat calibration dialog of the real program: the bundled sample
and a dark written here are opened together, "ダーク/フラット補正(&C)..."
("menu:ID_DARKFLAT2") runs on the sample with the dark document chosen
(the chooser's remembered title), the flat off and the preview off as it
opens, and OK subtracts the dark: the file saved afterwards holds
sample - dark and one "dark_calibration" step.

usage (on a virtual display): check_dark_flat_dialog.py LUMIVEX SAMPLE CHECK_SAVED_HISTORY WORKDIR
"""
import os
import shutil
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail


def history_statements(path):
    sys.path.insert(0, os.path.dirname(CHECK_SAVED))
    import check_saved_history
    cards = [c.image for c in fits.getheader(path).cards if c.keyword == "HISTORY"]
    return [s for _, block in check_saved_history.blocks_of(cards) for s in block]


SECTION = "Dialog\\DarkFlat"


def main():
    global CHECK_SAVED
    lumivex, sample, CHECK_SAVED, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    data = fits.getdata(sample).astype(np.float32)
    # A dark well inside the sample's values, so that the result stays
    # positive and follows sample - dark exactly.
    rng = np.random.default_rng(3)
    low = float(np.min(data))
    dark = (np.full(data.shape, max(low, 0.0) * 0.5, np.float32) +
            rng.uniform(0, 2, data.shape).astype(np.float32)).astype(np.float32)
    darkfile = os.path.join(work, "..", os.path.basename(work) + "-dark.fits")
    fits.PrimaryHDU(dark).writeto(darkfile, overwrite=True)
    settings = {(SECTION, "DarkFileCheck"): "1", (SECTION, "FlatFileCheck"): "0",
                (SECTION, "DarkProtectedMinusCountCheck"): "0", (SECTION, "DarkLibrary"): "0",
                ("DarkFlat", "DarkFile"): os.path.basename(darkfile)}
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [darkfile, image], settings=settings)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_DARKFLAT2")))
        sender.start()
        dialog = p.wait_new_window(before, "the dark/flat dialog")
        if not p.name(dialog).startswith("ダーク/フラット補正"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the dark/flat dialog", patience=30)
        if shot.std() < 10:
            fail("the dark/flat dialog shows no content", p)
        p.focus(dialog)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        # Read once the view, drawn again, has settled.
        after_shot = p.settled_screenshot(main_window, lambda s: s.std() >= 10, "the view", patience=30)
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_DARKFLAT2 was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    # The display levels lose the dark's mean with the pixels, so the view
    # looks alike before and after; it must still show the image.
    changed = int(np.count_nonzero(np.abs(after_shot.astype(int) - before_shot.astype(int)).max(axis=2) > 30))
    if after_shot.std() < 10:
        fail("the view shows nothing after the calibration")
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    saved = fits.getdata(image).astype(np.float32)
    want = np.maximum(data - dark, 0)
    if saved.shape != want.shape or not np.allclose(saved, want, rtol=1e-5, atol=1e-2):
        fail("the saved pixels are not sample - dark (up to %g off)" % np.abs(saved - want).max())
    steps = [s for s in history_statements(image) if "dark_calibration" in s]
    if len(steps) != 1:
        fail("the saved history holds %d dark calibration steps" % len(steps))
    print("ok: %d view pixels changed; saved %s" % (changed, steps[0]))


if __name__ == "__main__":
    main()
