#!/usr/bin/env python3
"""The arithmetic dialog of the real program, opened as a user opens it
("menu:ID_CALCULATE", "演算(&A)..."): its value field opens holding the
stored 0 (Shift+Home lights a selection band over it; an empty box has
nothing to select). Emptied, OK refuses it with a message box and the dialog
stays, the field keeping the keyboard: a constant typed next goes into it and
is added at OK (the stored operator of a fresh settings file is the
addition), which lifts every pixel above the display levels and lights the
image view, and the command answers that it ran.

usage (on a virtual display): check_calculate_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail


def changes(before_shot, after_shot):
    """The pixels of the view that became lighter and darker."""
    before_grey = before_shot.astype(int).max(axis=2)
    after_grey = after_shot.astype(int).max(axis=2)
    return int(np.count_nonzero(after_grey > before_grey + 30)), int(np.count_nonzero(after_grey < before_grey - 30))


def follows(before_shot, after_shot):
    lighter, darker = changes(before_shot, after_shot)
    return before_shot.shape == after_shot.shape and lighter >= 2000 and darker <= lighter // 20


def changed(a, b):
    """Pixels that differ clearly between two shots of one window."""
    if a.shape != b.shape:
        return a.size
    return int(np.count_nonzero(np.abs(a.astype(int) - b.astype(int)).max(axis=2) > 40))


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    data = fits.getdata(image).astype(np.float64)
    # Far above the brightest pixel: every pixel ends above the levels.
    value = "%d" % min(9999999, int(10 * (data.max() - data.min())) + 1000)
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
        # The modal dialog runs inside the command: its answer comes when
        # the dialog has closed.
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_CALCULATE")))
        sender.start()
        dialog = p.wait_new_window(before, "the arithmetic dialog")
        if not p.name(dialog).startswith("演算"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the arithmetic dialog")
        if shot.std() < 10:
            fail("the arithmetic dialog shows no content", p)
        # The value field holds the focus when the dialog opens.
        p.focus(dialog)
        p.keys(dialog, "End")
        caret = p.settled_screenshot(dialog, what="the focused value field")
        p.keys(dialog, "shift+Home")
        selected = p.settled_screenshot(dialog, lambda s: changed(caret, s) >= 50, "the selected value field",
                                        patience=5)
        band = changed(caret, selected)
        if band < 50:
            fail("the value field holds no text to select (%d pixels changed on Shift+Home): it opened empty" % band,
                 p)
        # Emptied and confirmed: a message box over the dialog, which stays.
        p.keys(dialog, "BackSpace")
        p.settled_screenshot(dialog, lambda s: changed(selected, s) >= 50, "the emptied value field")
        before_box = set(p.all_windows())
        p.keys(dialog, "Return")
        # The refusal's box, or the dialog gone when the empty value ran.
        p.wait_condition(lambda: dialog not in p.all_windows() or set(p.all_windows()) - before_box,
                         "the refusal of the empty value")
        if dialog not in p.all_windows():
            fail("OK ran with an empty value field: the dialog closed without a message", p)
        box = p.wait_new_window(before_box, "the refusal of the empty value")
        box_title = p.name(box)
        box_shot = p.settled_screenshot(box, lambda s: s.std() >= 10, "the refusal's message box")
        p.press_until_gone(box, "Return")
        if dialog not in p.all_windows():
            fail("the dialog closed on an empty value", p)
        # The field has the keyboard again: the constant goes into it.
        p.type(dialog, value)
        typed = p.screenshot(dialog)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, lambda s: follows(before_shot, s), "the view", 30)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if replies != [b"1\n"]:
        fail("menu:ID_CALCULATE was answered %r" % replies)
    if before_shot.shape != after_shot.shape:
        fail("the main window changed its size")
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("caret", caret), ("selected", selected),
                          ("refusal", box_shot), ("typed", typed), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    before_grey = before_shot.astype(int).max(axis=2)
    after_grey = after_shot.astype(int).max(axis=2)
    lighter = int(np.count_nonzero(after_grey > before_grey + 30))
    darker = int(np.count_nonzero(after_grey < before_grey - 30))
    if lighter < 2000 or darker > lighter // 20:
        fail("the view did not follow the addition of %s: %d pixels lighter, %d darker" % (value, lighter, darker))
    print("ok: the value field lit %d pixels when selected; emptied, OK was refused (%r) and the dialog stayed; "
          "adding %s lit %d pixels of the view (%d darker)" % (band, box_title, value, lighter, darker))


if __name__ == "__main__":
    main()
