#!/usr/bin/env python3
"""The level dialog of the real program, opened as a user opens it
("menu:ID_IMG_LVL", "レベル調整(&L)..."): a minimum typed into its first field
and OK darken the image view as the new display levels say (pixels below
the minimum go black), and the command answers that it ran. The document
saved afterwards ("menu:ID_FILE_SAVE", its FITS save settings confirmed)
holds the "set_level" statement with that minimum in its history, read
back with astropy.

usage (on a virtual display): check_level_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import shutil
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from check_ribbon_captions import ribbon_bottom
from program_driver import DriveError, Program, fail, saved_statements


def level_statements(path):
    """The set_level statements of the file's history cards, joined where
    they continue, as {keyword: value}."""
    statements = saved_statements(path, verify=False)
    found = []
    for text in statements:
        if "set_level(" not in text:
            continue
        call = ast.parse(text).body[0].value
        found.append({k.arg: ast.literal_eval(k.value) for k in call.keywords})
    return found


def save(p, path):
    """Saves the document through its command and confirms the FITS save
    settings that follow; the command's answer and the file's level steps
    once it is written."""
    before = set(p.all_windows())
    reply = p.take("menu:ID_FILE_SAVE")
    settings = p.wait_new_window(before, "the FITS save settings")
    p.press_until_gone(settings, "Return")
    steps = []
    # The file is written once the settings are confirmed.
    for _ in range(120):
        try:
            steps = level_statements(path)
        except (OSError, ValueError):
            steps = []
        if steps:
            break
        time.sleep(0.5)
    return reply, steps


# The first row below the ribbon, read from the first view.
RIBBON = [0]


def view_part(shot):
    """The main window below the ribbon, whose undo button lights up once
    the levels are set, and left of the side bar, whose channel palette
    shows the new levels in its own colours."""
    return shot[RIBBON[0]:, :shot.shape[1] * 2 // 3]


def follows(before_shot, after_shot):
    """The view went darker where the minimum cut it, and hardly lighter."""
    if before_shot.shape != after_shot.shape:
        return False
    before_grey = view_part(before_shot).astype(int).max(axis=2)
    after_grey = view_part(after_shot).astype(int).max(axis=2)
    darker = int(np.count_nonzero(after_grey < before_grey - 30))
    lighter = int(np.count_nonzero(after_grey > before_grey + 30))
    return darker >= 200 and lighter <= darker // 20


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    data = fits.getdata(image).astype(np.float64)
    # Above the 99th percentile only the stars' cores stay lit: their halos
    # go black whatever levels the image opened with.
    minimum = float(np.percentile(data, 99))
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        RIBBON[0] = ribbon_bottom(before_shot)
        before = set(p.all_windows())
        replies = []
        # The modeless dialog runs inside the command: its answer comes when
        # the dialog has closed.
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_IMG_LVL")))
        sender.start()
        dialog = p.wait_new_window(before, "the level dialog")
        if not p.name(dialog).startswith("レベル調整"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the level dialog")
        if shot.std() < 10:
            fail("the level dialog shows no content", p)
        # Into the minimum field through its label's mnemonic "最小値(&I)".
        p.focus(dialog)
        # CTRL keys go to the image window while a preview dialog runs.
        p.keys(dialog, "alt+i", "End", "shift+Home")
        p.type(dialog, "%g" % minimum)
        typed = p.screenshot(dialog)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, lambda s: follows(before_shot, s), "the view", 30)
        alive = p.alive()
        saved, steps = save(p, image) if alive else (b"", [])
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if replies != [b"1\n"]:
        fail("menu:ID_IMG_LVL was answered %r" % replies)
    if before_shot.shape != after_shot.shape:
        fail("the main window changed its size")
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("typed", typed), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    before_grey = view_part(before_shot).astype(int).max(axis=2)
    after_grey = view_part(after_shot).astype(int).max(axis=2)
    darker = int(np.count_nonzero(after_grey < before_grey - 30))
    lighter = int(np.count_nonzero(after_grey > before_grey + 30))
    if darker < 200 or lighter > darker // 20:
        fail("the view did not follow the minimum %g: %d pixels darker, %d lighter" % (minimum, darker, lighter))
    if saved != b"1\n":
        fail("menu:ID_FILE_SAVE was answered %r" % saved)
    if not steps:
        fail("the saved file's history holds no set_level statement")
    got = steps[-1].get("min")
    if not isinstance(got, (int, float)) or abs(got - float("%g" % minimum)) > 1e-6 * max(1.0, abs(minimum)):
        fail("the saved set_level statement has min=%r, expected %g (%r)" % (got, minimum, steps[-1]))
    print("ok: minimum %g darkened %d pixels of the view (%d lighter); saved as set_level min=%r"
          % (minimum, darker, lighter, got))


if __name__ == "__main__":
    main()
