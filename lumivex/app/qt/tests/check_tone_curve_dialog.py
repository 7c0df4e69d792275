#!/usr/bin/env python3
"""The tone-curve dialog of the real program, opened as a user opens it
("menu:ID_TONE_CURVE", "トーンカーブ調整(&V)..."): the square-root pattern
chosen from its list (ALT+T, then one down) brightens the image view, OK
keeps it, and the saved file's history holds the tone_curve_adjustment
statement with that pattern.

usage (on a virtual display): check_tone_curve_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import shutil
import sys
import threading

import numpy as np

from program_driver import DriveError, Program, fail, saved_statements


# The status bar's height at the foot of the main window.
STATUS_BAR = 24


def view_part(shot):
    """The main window left of the side bar, whose channel palette shows the
    new levels in its own colours."""
    return shot[:, :shot.shape[1] * 2 // 3]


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
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_TONE_CURVE")))
        sender.start()
        dialog = p.wait_new_window(before, "the tone-curve dialog")
        if not p.name(dialog).startswith("トーンカーブ調整"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the tone-curve dialog")
        if shot.std() < 10:
            fail("the tone-curve dialog shows no content", p)
        p.focus(dialog)
        p.keys(dialog, "alt+t")
        p.keys(dialog, "Down")
        chosen = p.settled_screenshot(dialog, what="the chosen curve")
        p.press_until_gone(dialog, "Return")
        # The view is read once the command is over (its answer comes once
        # the dialog's run has ended and the status bar shows the idle
        # prompt again) and the view, drawn again, has settled lighter.
        p.join(sender)

        def lighter_view(shot):
            return int(np.count_nonzero(view_part(shot).astype(int).max(axis=2) >
                                        view_part(before_shot).astype(int).max(axis=2) + 30)) > 200

        def idle(shot):
            """The status bar as it was before the dialog: the idle prompt."""
            return np.array_equal(view_part(shot)[-STATUS_BAR:], view_part(before_shot)[-STATUS_BAR:])

        after_shot = p.settled_screenshot(main_window, lambda s: lighter_view(s) and idle(s), "the lighter view",
                                          patience=60)
        written = os.stat(image).st_mtime_ns
        saving = set(p.all_windows())
        if p.take("menu:ID_FILE_SAVE").strip() != b"1":
            fail("the save command was refused", p)
        options = p.wait_new_window(saving, "the FITS options")
        p.press_until_gone(options, "Return")
        if not p.poll(lambda: os.stat(image).st_mtime_ns != written):
            fail("the save wrote nothing", p)
        p.wait_file(image)
        found = [s for s in saved_statements(image) if "tone_curve_adjustment" in s]
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("chosen", chosen), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if replies != [b"1\n"]:
        fail("menu:ID_TONE_CURVE was answered %r" % replies)
    before_grey = view_part(before_shot).astype(int).max(axis=2)
    after_grey = view_part(after_shot).astype(int).max(axis=2)
    lighter = int(np.count_nonzero(after_grey > before_grey + 30))
    darker = int(np.count_nonzero(after_grey < before_grey - 30))
    if lighter < 200 or darker > lighter // 20:
        fail("the view did not follow the square root: %d pixels lighter, %d darker" % (lighter, darker))
    if not found:
        fail("no tone_curve_adjustment statement in %r" % saved_statements(image))
    try:
        ast.parse(found[-1])
    except SyntaxError as e:
        fail("the statement does not parse: %s (%r)" % (e, found[-1]))
    if "SQRT" not in found[-1]:
        fail("the statement does not name the square root: %r" % found[-1])
    print("ok: %d pixels lighter; %s" % (lighter, found[-1]))


if __name__ == "__main__":
    main()
