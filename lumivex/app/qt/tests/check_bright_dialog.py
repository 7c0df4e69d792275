#!/usr/bin/env python3
"""The brightness and contrast dialog of the real program, opened as a user
opens it ("menu:ID_BRIGHTNESS", "明るさ/コントラスト(&C)..."): a brightness
typed into its first field and OK brighten the image view, and the file
saved afterwards holds the "brightness_adjustment" step with that value.

usage (on a virtual display): check_bright_dialog.py LUMIVEX SAMPLE CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import shutil
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail

BRIGHTNESS = 60


def field_point(shot):
    """A point inside the brightness edit: the longest run of dark pixels in
    the upper rows, right of the caption."""
    h, w = shot.shape[:2]
    grey = shot.mean(axis=2)
    best = (0, w // 3, 20)
    for y in range(5, min(h, 45)):
        dark = grey[y, w // 5: w // 2] < 20
        run = start = 0
        for x, d in enumerate(dark):
            run = run + 1 if d else 0
            if run > best[0]:
                best = (run, w // 5 + x - run // 2, y)
    return best[1], best[2]


def history_statements(path):
    sys.path.insert(0, os.path.dirname(CHECK_SAVED))
    import check_saved_history
    cards = [c.image for c in fits.getheader(path).cards if c.keyword == "HISTORY"]
    return [s for _, block in check_saved_history.blocks_of(cards) for s in block]


def changes(before_shot, after_shot):
    """The pixels of the view that became lighter and darker."""
    before_grey = before_shot.astype(int).max(axis=2)
    after_grey = after_shot.astype(int).max(axis=2)
    return int(np.count_nonzero(after_grey > before_grey + 30)), int(np.count_nonzero(after_grey < before_grey - 30))


def follows(before_shot, after_shot):
    lighter, darker = changes(before_shot, after_shot)
    return before_shot.shape == after_shot.shape and lighter >= 200 and darker <= lighter // 20


def main():
    global CHECK_SAVED
    lumivex, sample, CHECK_SAVED, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BRIGHTNESS")))
        sender.start()
        dialog = p.wait_new_window(before, "the brightness dialog")
        if not p.name(dialog).startswith("明るさ/コントラスト"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the brightness dialog")
        if shot.std() < 10:
            fail("the brightness dialog shows no content", p)
        # Into the brightness edit, the dialog's first row: the first dark
        # box of the upper rows right of the caption.
        p.focus(dialog)
        x, y = field_point(shot)
        p.xdotool("mousemove", "--window", str(dialog), str(x), str(y), "click", "1")
        p.keys(dialog, "End", "shift+Home")
        p.type(dialog, "%d" % BRIGHTNESS)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, lambda s: follows(before_shot, s), "the view", 30)
        # Save in place; a FITS options question, when asked, is answered OK.
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_BRIGHTNESS was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    before_grey = before_shot.astype(int).max(axis=2)
    after_grey = after_shot.astype(int).max(axis=2)
    lighter = int(np.count_nonzero(after_grey > before_grey + 30))
    darker = int(np.count_nonzero(after_grey < before_grey - 30))
    if lighter < 200 or darker > lighter // 20:
        fail("the view did not follow brightness %d: %d pixels lighter, %d darker" % (BRIGHTNESS, lighter, darker))
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    steps = [s for s in history_statements(image) if "brightness_adjustment" in s]
    if len(steps) != 1:
        fail("the saved history holds %d brightness steps" % len(steps))
    call = ast.parse(steps[0]).body[0].value
    got = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
    if got.get("brightness") != float(BRIGHTNESS) or got.get("contrast") != 0.0:
        fail("the saved step is %r" % steps[0])
    print("ok: brightness %d lightened %d pixels; saved %s" % (BRIGHTNESS, lighter, steps[0]))


if __name__ == "__main__":
    main()
