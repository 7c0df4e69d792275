#!/usr/bin/env python3
"""The background smoothing dialog of the real program, opened as a user
opens it ("menu:ID_BKGSMOOTH", "バックグラウンドスムース(&B)..."), with stored
values (a maximum high in the display range, a buffer and a strength): OK
smooths the sky of the image view, and the file saved afterwards holds
exactly one "background_smoothing" step with the stored buffer and strength
and a maximum within the image's display range.

usage (on a virtual display): check_bkg_smooth_dialog.py LUMIVEX SAMPLE CHECK_SAVED_HISTORY WORKDIR
"""
import ast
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


SECTION = "Dialog\\BkgSmooth"
SETTINGS = {(SECTION, "Max_RGB"): "200", (SECTION, "Buf_RGB"): "10", (SECTION, "R_RGB"): "3"}


def changed_pixels(before, after):
    """The screen pixels that differ by more than 30 in some channel."""
    return int(np.count_nonzero(np.abs(after.astype(int) - before.astype(int)).max(axis=2) > 30))


def main():
    global CHECK_SAVED
    lumivex, sample, CHECK_SAVED, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings=SETTINGS)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BKGSMOOTH")))
        sender.start()
        dialog = p.wait_new_window(before, "the background smoothing dialog")
        if not p.name(dialog).startswith("バックグラウンドスムース"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the background smoothing dialog", patience=30)
        if shot.std() < 10:
            fail("the background smoothing dialog shows no content", p)
        p.focus(dialog)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        # Read once the view, drawn again, has settled.
        after_shot = p.settled_screenshot(main_window, lambda s: changed_pixels(before_shot, s) >= 200, "the view",
                                          patience=30)
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_BKGSMOOTH was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    changed = changed_pixels(before_shot, after_shot)
    if changed < 200:
        fail("the view did not follow the smoothing: %d pixels changed" % changed)
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    steps = [s for s in history_statements(image) if "background_smoothing" in s]
    if len(steps) != 1:
        fail("the saved history holds %d smoothing steps" % len(steps))
    call = ast.parse(steps[0]).body[0].value
    got = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
    data = fits.getdata(sample)
    if got.get("buff") != 10.0 or got.get("strength") != 3.0 or not (data.min() <= got.get("max", -1) <= data.max()):
        fail("the saved step is %r" % steps[0])
    print("ok: %d view pixels changed; saved %s" % (changed, steps[0]))


if __name__ == "__main__":
    main()
