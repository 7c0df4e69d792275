#!/usr/bin/env python3
"""The alignment of the batch stacking dialog in the real program: the
sample and two copies of it moved by whole pixels (numpy.roll) are open, the
dialog is opened through its command ("menu:ID_BTC_STACK"), the centroid
method chosen with the keyboard and the alignment run with its button's
mnemonic. The list's shift column then reads other values than the zeros
it started with, the program stays alive and Close ends the dialog.

usage (on a virtual display): check_batch_stack_align.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from dialog_check import changed
from program_driver import DriveError, Program, fail

TITLE = "コンポジット：バッチ"
MOVES = [(0, 0), (7, 3), (-5, 6)]  # (dx, dy) in whole pixels


def list_area(shot):
    """The list of the dialog: its upper part."""
    return shot[: shot.shape[0] * 2 // 5]


def changed_shot(p, window, shot, what):
    """The window once it has redrawn after the keys sent since `shot` and
    settled: the keys' reaction shows only on the screen."""
    return p.settled_screenshot(window, lambda s: s.shape != shot.shape or not np.array_equal(s, shot), what)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    data = fits.getdata(sample).astype(np.float32)
    images = []
    for i, (dx, dy) in enumerate(MOVES):
        image = os.path.join(work, "..", os.path.basename(work) + "-%d.fits" % i)
        fits.PrimaryHDU(np.roll(data, (dy, dx), axis=(0, 1))).writeto(image, overwrite=True)
        images.append(image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), images)
    except DriveError as e:
        fail(str(e))
    try:
        p.focus(p.main_window())
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BTC_STACK")))
        sender.start()
        dialog = p.wait_new_window(before, "the batch stacking dialog")
        if not p.name(dialog).startswith(TITLE):
            fail("the new window is %r" % p.name(dialog), p)
        start = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch stacking dialog")
        # The method combo by its label's mnemonic; centroid is two down.
        # Each Down moves the combo to its next entry and redraws it.
        p.keys(dialog, "alt+m", "Down")
        shot = changed_shot(p, dialog, start, "the second method")
        p.keys(dialog, "Down")
        changed_shot(p, dialog, shot, "the centroid method")
        p.keys(dialog, "alt+e")
        aligned = p.settled_screenshot(
            dialog, lambda s: changed(list_area(start), list_area(s), 40) >= 20, "the aligned list", patience=30)
        moved = changed(list_area(start), list_area(aligned), 40)
        before = set(p.all_windows())
        p.keys(dialog, "Escape")
        deadline = time.time() + p.patience(30)
        question = None
        while question is None and time.time() < deadline:
            new = [w for w in p.all_windows() if w not in before and p.name(w) not in ("", "lumivex")]
            question = new[0] if new else None
            time.sleep(0.1)
        if question is None:
            fail("no question after Close", p)
        p.press_until_gone(question, "Return")
        p.wait_gone(dialog)
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    from PIL import Image
    Image.fromarray(aligned).save(os.path.join(work, "aligned.png"))
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_BTC_STACK was answered %r" % replies)
    if moved < 20:
        fail("the list did not change after the alignment run (%d pixels)" % moved)
    print("ok: the centroid alignment changed %d pixels of the list" % moved)


if __name__ == "__main__":
    main()
