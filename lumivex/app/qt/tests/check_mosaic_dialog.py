#!/usr/bin/env python3
"""The mosaic dialog of the real program, opened as a user opens it
("menu:ID_MOSAIC", "モザイク合成(&E)...") with two copies of the sample open:
a shift typed into "X(&X)：" and OK enlarge the image by that many columns,
and the file saved afterwards holds the "mosaic" step with that shift.

usage (on a virtual display): check_mosaic_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import shutil
import sys
import threading
import time

import numpy as np

from program_driver import DriveError, Program, fail, saved_statements


SHIFT = 40


def changed_shot(p, window, shot, what):
    """The window once it has redrawn after the keys sent since `shot` and
    settled: the keys' reaction shows only on the screen."""
    return p.settled_screenshot(window, lambda s: s.shape != shot.shape or not np.array_equal(s, shot), what)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    images = [os.path.join(work, "..", os.path.basename(work) + "-%s.fits" % n) for n in ("a", "b")]
    for image in images:
        shutil.copyfile(sample, image)
    stamps = [os.stat(i).st_mtime_ns for i in images]
    try:
        p = Program(lumivex, os.path.join(work, "run"), images)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_MOSAIC")))
        sender.start()
        dialog = p.wait_new_window(before, "the mosaic dialog")
        if not p.name(dialog).startswith("モザイク合成"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the mosaic dialog")
        if shot.std() < 10:
            fail("the mosaic dialog shows no content", p)
        p.focus(dialog)
        p.keys(dialog, "alt+x", "End", "shift+Home")
        p.type(dialog, "%d" % SHIFT)
        typed = changed_shot(p, dialog, shot, "the typed shift")
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        before = set(p.all_windows())
        saver = threading.Thread(target=lambda: replies.append(p.take("menu:ID_FILE_SAVE")))
        saver.start()
        deadline = time.time() + p.patience(40)
        while time.time() < deadline and all(os.stat(i).st_mtime_ns == s for i, s in zip(images, stamps)):
            extra = [w for w in p.all_windows() if w not in before]
            if extra:
                p.press_until_gone(extra[0], "Return")
                before = set(p.all_windows())
            time.sleep(0.2)
        p.join(saver)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_MOSAIC was answered %r" % replies)
    from PIL import Image
    for name, picture in (("dialog", shot), ("typed", typed)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    saved = [i for i, s in zip(images, stamps) if os.stat(i).st_mtime_ns != s]
    if len(saved) != 1:
        fail("%d images were saved" % len(saved))
    from astropy.io import fits
    original = fits.getdata(sample)
    joined = fits.getdata(saved[0])
    if joined.shape[-1] != original.shape[-1] + SHIFT or joined.shape[-2] != original.shape[-2]:
        fail("the joined image is %s, the sample %s" % (joined.shape, original.shape))
    statements = saved_statements(saved[0])
    steps = [s for s in statements if "mosaic(" in s]
    if len(steps) != 1:
        fail("the saved history holds %d mosaic steps: %r" % (len(steps), statements))
    call = ast.parse(steps[0]).body[0].value
    words = {k.arg: ast.literal_eval(k.value) for k in call.keywords if k.arg in ("shift_x", "shift_y")}
    if words.get("shift_x") != float(SHIFT):
        fail("the saved step is %r" % steps[0])
    print("ok: %s joined into %s; saved %s" % (original.shape, joined.shape, steps[0]))


if __name__ == "__main__":
    main()
