#!/usr/bin/env python3
"""The batch stacking dialog of the real program, opened as a user opens it
("menu:ID_BTC_STACK", "コンポジット(&C)..." of the batch menu) with three
copies of the sample open: the dialog lists the three images (its list shows
a header and three text rows), and Close asks before the dialog goes and
the command answers.

usage (on a virtual display): check_batch_stack_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np

from program_driver import DriveError, Program, fail

TITLE = "コンポジット：バッチ"


def text_rows(shot):
    """The lines of bright text in the name column of the list (the dialog's
    upper part, right of the check boxes); runs of rows split by a gap of
    three rows or less (descenders) are one line."""
    h, w = shot.shape[:2]
    area = shot[: h * 2 // 5, w // 20: w // 4].astype(float).mean(axis=2)
    bright = np.nonzero((area > 170).sum(axis=1) >= 2)[0]
    if len(bright) == 0:
        return 0
    return 1 + int(np.count_nonzero(np.diff(bright) > 4))


def wait_question(p, before):
    """The message box that appeared since before: titled with the program's
    name (the toolkit's helper windows that come with it carry the
    application's internal name)."""
    deadline = time.time() + p.patience(30)
    while time.time() < deadline:
        new = [w for w in p.all_windows() if w not in before and p.name(w) not in ("", "lumivex")]
        if new:
            return new[0]
        time.sleep(0.1)
    raise DriveError("no question after Close")


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    images = [os.path.join(work, "..", os.path.basename(work) + "-%s.fits" % n) for n in ("a", "b", "c")]
    for image in images:
        shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), images)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BTC_STACK")))
        sender.start()
        dialog = p.wait_new_window(before, "the batch stacking dialog")
        if not p.name(dialog).startswith(TITLE):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch stacking dialog")
        rows = text_rows(shot)
        # Close asks first; OK ends the dialog and the command.
        before = set(p.all_windows())
        p.keys(dialog, "Escape")
        question = wait_question(p, before)
        p.press_until_gone(question, "Return")
        p.wait_gone(dialog)
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    from PIL import Image
    Image.fromarray(shot).save(os.path.join(work, "dialog.png"))
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_BTC_STACK was answered %r" % replies)
    if shot.std() < 10:
        fail("the dialog shows no content")
    if rows != 4:
        fail("the list shows %d text rows, a header and three images expected" % rows)
    print("ok: the dialog listed %d text rows and closed after its question" % rows)


if __name__ == "__main__":
    main()
