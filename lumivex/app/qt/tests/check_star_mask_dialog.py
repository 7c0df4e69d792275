#!/usr/bin/env python3
"""The star-mask dialog of the real program, opened as a user opens it
("menu:ID_IMAGE_MASK_MAKE", "選択マスク作成(&K)..."): the window shows its
controls; Escape cancels it and its mask window closes again, and a
second run ended with Return keeps the mask window over the image and sets
the mask on it (the dialog's default) without a message box: no workflow is
recorded, and the mask window has no file yet.

usage (on a virtual display): check_star_mask_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

import numpy as np

from program_driver import BOX_CAPTION, DriveError, Program, fail


def changed(before, after):
    """Pixels that differ below the ribbon, where the image
    windows are (the ribbon follows the undo state)."""
    if before.shape != after.shape:
        return before.size
    top = before.shape[0] // 6
    d = np.abs(after[top:].astype(int) - before[top:].astype(int)).max(axis=2)
    return int(np.count_nonzero(d > 2))


def run_once(p, key, what):
    before = set(p.all_windows())
    replies = []
    sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_IMAGE_MASK_MAKE")))
    sender.start()
    dialog = p.wait_new_window(before, what)
    if not p.name(dialog).startswith("選択マスク作成"):
        fail("the new window is %r" % p.name(dialog), p)
    shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, what)
    p.focus(dialog)
    p.press_until_gone(dialog, key)
    p.join(sender)
    return shot, replies


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        first = p.settled_screenshot(main_window, what="the first view")
        shot, cancelled = run_once(p, "Escape", "the star-mask dialog")
        after_cancel = p.settled_screenshot(main_window, what="the view after the cancel")
        _, applied = run_once(p, "Return", "the star-mask dialog again")
        after_ok = p.settled_screenshot(main_window, lambda s: changed(first, s) >= 200, "the mask window", 30)
        # A box would open with the mask, before the window settled.
        boxes = [w for w in p.all_windows() if p.name(w) == BOX_CAPTION]
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    from PIL import Image
    for name, picture in (("before", first), ("dialog", shot), ("cancelled", after_cancel), ("applied", after_ok)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if shot.std() < 10:
        fail("the star-mask dialog shows no content")
    if cancelled != [b"1\n"] or applied != [b"1\n"]:
        fail("menu:ID_IMAGE_MASK_MAKE was answered %r, %r" % (cancelled, applied))
    gone, kept = changed(first, after_cancel), changed(first, after_ok)
    if boxes:
        fail("the OK that set the mask showed a message box")
    if gone >= 200:
        fail("the mask window stayed after the cancel: %d pixels changed" % gone)
    if kept < 200:
        fail("no mask window after OK: %d pixels changed" % kept)
    print("ok: %d pixels changed after the cancel, %d after OK" % (gone, kept))


if __name__ == "__main__":
    main()
