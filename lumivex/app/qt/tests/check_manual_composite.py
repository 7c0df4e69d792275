#!/usr/bin/env python3
"""The manual composite dialog of the real program, reached as a user
reaches it: the movie dialog opened through "menu:ID_MOVIE_OPEN" on a SER
movie of four frames made here (frames 1 to 3 with a bright square at the
upper left, frame 4 with it at the lower right), "手動コンポジット" (alt+t)
reads the range and opens the dialog, which shows the frame list (its
first row highlighted, numbered in the row header beside it) and, with
the preview part on, frame 1's square in its sample view. The stored
settings choose the median without alignment; OK (with the slow-method
question and the new-image title dialog answered) composites the four
frames into a new document, which shows the upper-left square alone (the
median of three bright values and one dark one), as numpy's median of the
frames does. "動画情報" then opens the movie information dialog.

usage (on a virtual display): check_manual_composite.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np
from PIL import Image

from check_movie_dialog import squares, write_ser
from program_driver import DriveError, Program, fail

W, H, FRAMES = 160, 120, 4
SECTION = "Dialog\\BatchComposit"


def write_movie(path):
    frames = np.full((FRAMES, H, W), 20, dtype=np.uint8)
    frames[:3, 20:50, 20:50] = 250
    frames[3, 70:100, 110:140] = 250
    write_ser(path, frames)
    return np.median(frames.astype(float), axis=0)


def row_number_ink(shot):
    """Light pixels in the row header's cell beside the list's highlighted
    first row (the digit "1"), or -1 when no highlighted row is seen."""
    s = shot.astype(int)
    blue = (s[..., 2] > 150) & (s[..., 0] < 110) & (s[..., 1] > 90) & (s[..., 1] < 190)
    rows = np.nonzero(blue.sum(axis=1) >= 100)[0]
    if len(rows) == 0:
        return -1
    y0, y1 = rows.min(), rows.max()
    x0 = np.nonzero(blue[y0:y1 + 1].any(axis=0))[0].min()
    cell = s[y0:y1 + 1, max(x0 - 40, 0):max(x0 - 2, 0)].mean(axis=2)
    return int(np.count_nonzero(cell > 150))


def answer_all(p, before, until_gone, what):
    """Presses Return on every new window (questions, the title dialog) until
    `until_gone` closes."""
    while until_gone in p.all_windows():
        extra = [w for w in p.all_windows() if w not in before and w != until_gone]
        if extra:
            p.press_until_gone(extra[0], "Return")
        if not p.alive():
            raise DriveError("the program ended while waiting for %s" % what)
        p._check_time("%s did not end" % what)
        time.sleep(0.2)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    movie = os.path.join(os.path.abspath(work), "planet.ser")
    median = write_movie(movie)
    want = squares(np.repeat((median > 230).astype(np.uint8)[..., None] * 255, 3, axis=2))
    if len(want) != 1:
        fail("numpy's median shows %r" % (want,))
    settings = {(SECTION, "Method"): "2", (SECTION, "PosFix"): "no", (SECTION, "DlgExtend"): "yes",
                (SECTION, "Magnitude"): "0"}
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings=settings)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_MOVIE_OPEN")))
        sender.start()
        chooser = p.wait_new_window(before, "the movie file dialog")
        # Typed into the chooser once it has been drawn.
        p.settled_screenshot(chooser, lambda s: s.std() >= 10, "the movie file dialog")
        p.type(chooser, movie)
        p.keys(chooser, "Return")
        p.wait_gone(chooser)
        dialog = p.wait_new_window(before, "the movie dialog")
        p.settled_screenshot(dialog, None, "the movie dialog")
        # "手動コンポジット(&T)..." asks to read the four frames, then opens
        # the dialog on them.
        with_movie = set(p.all_windows())
        p.keys(dialog, "alt+t")
        question = p.wait_new_window(with_movie, "the read question")
        p.press_until_gone(question, "Return")
        manual = p.wait_new_window(with_movie, "the manual composite dialog")
        if not p.name(manual).startswith("手動コンポジット：動画フレーム [ planet.ser"):
            fail("the new window is %r" % p.name(manual), p)
        shot = p.settled_screenshot(manual, lambda s: len(squares(s)) == 1, "the preview of frame 1", patience=15)
        Image.fromarray(shot).save(os.path.join(work, "manual-dialog.png"))
        found = squares(shot)
        if len(found) != 1 or any(abs(w - 30) > 1 or abs(h - 30) > 1 for _, _, w, h in found):
            fail("the dialog's preview shows %r, not frame 1's square" % (found,), p)
        # The list's first row is highlighted, its number drawn beside it.
        ink = row_number_ink(shot)
        if ink < 5:
            fail("no row number beside the list's first row (%d light pixels)" % ink, p)
        # OK: the slow-method question and the title dialog are answered.
        with_manual = set(p.all_windows())
        p.keys(manual, "Return")
        answer_all(p, with_manual, manual, "the median composite")
        # "動画情報(&M)..." lists the movie; "閉じる(&C)" (Return) closes it.
        with_dialog = set(p.all_windows())
        p.keys(dialog, "alt+m")
        info = p.wait_new_window(with_dialog, "the movie information dialog")
        if p.name(info) != "動画情報 [ planet.ser ]":
            fail("the information window is %r" % p.name(info), p)
        Image.fromarray(p.settled_screenshot(info, None, "the movie information dialog")).save(
            os.path.join(work, "info-dialog.png"))
        p.press_until_gone(info, "Return")
        p.keys(dialog, "Escape")
        p.wait_gone(dialog)
        p.join(sender)
        p.take("menu:ID_WINDOW_TILE_VERT")
        shot = p.settled_screenshot(main_window, lambda s: len(squares(s)) == 1, "the new document", patience=15)
        got = squares(shot)
        if len(got) != 1 or any(abs(w - 30) > 1 or abs(h - 30) > 1 for _, _, w, h in got):
            fail("the documents show %r, not the median's one square" % (got,), p)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended")
    print("ok: the manual composite dialog showed frame 1; its median run opened a document showing %r" % (got,))


if __name__ == "__main__":
    main()
