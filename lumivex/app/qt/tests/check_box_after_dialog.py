#!/usr/bin/env python3
"""A message box after one of the program's dialogs, made over the active
main window, draws its text in the dark scheme's text colour, as the same
box without a parent does: nothing the window or a dialog does leaks into
the boxes that follow.

usage (on a virtual display): check_box_after_dialog.py LUMIVEX SAMPLE WORKDIR DIALOG
DIALOG: about, open, saveas (the file dialog, cancelled) or fitsoptions (the
FITS save options, reached through Save As).
"""
import os
import shutil
import sys
import time

import numpy as np

from program_driver import DriveError, Program, fail

TEXT = np.array([196, 196, 196], dtype=np.uint8)
BLACK = np.array([0, 0, 0], dtype=np.uint8)


def refusal_box_text(p):
    """Shows the refusal box of an unknown command and counts its pixels in
    the text colour and in black; answers it."""
    before = set(p.all_windows())
    with p.connect() as s:
        s.sendall(b"menu:NOPE\n")
        box = p.wait_new_window(before, "the refusal box")
        # Read once drawn: a box just mapped may not show its text yet.
        shot = p.settled_screenshot(box, lambda s: s.std() >= 2, "the refusal box")
        p.press_until_gone(box, "Return")
    return int(np.all(shot == TEXT, axis=2).sum()), int(np.all(shot == BLACK, axis=2).sum())


def run_dialog(p, dialog, work):
    def open_one(command, what):
        # As a user opens it: from the active main window, which the toolkit
        # makes active again when the dialog closes.
        p.focus(p.main_window())
        before = set(p.all_windows())
        reply = p.command(command)
        if reply != b"1\n":
            fail("%s was answered %r" % (command, reply), p)
        return p.wait_new_window(before, what)

    if dialog == "about":
        box = open_one("menu:ID_APP_ABOUT", "the about box")
        p.press_until_gone(box, "Return")
    elif dialog in ("open", "saveas"):
        d = open_one("menu:ID_FILE_OPEN" if dialog == "open" else "menu:ID_FILE_SAVE_AS", "the file dialog")
        p.press_until_gone(d, "Escape")
    elif dialog == "fitsoptions":
        d = open_one("menu:ID_FILE_SAVE_AS", "the file dialog")
        target = os.path.join(work, "saved.fits")
        p.keys(d, "ctrl+a")
        p.type(d, target)
        before = set(p.all_windows())
        p.keys(d, "Return")
        options = p.wait_new_window(before, "the FITS save options")
        p.press_until_gone(options, "Return")
        p.wait_gone(d)
        if not p.poll(lambda: os.path.exists(target)):
            fail("Save As wrote no %s" % target, p)
    else:
        fail("no dialog %r" % dialog)


def main():
    lumivex, sample, work, dialog = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        # The reference: the box while no window of the program is active,
        # so that it has no parent.
        first = refusal_box_text(p)
        run_dialog(p, dialog, work)
        # The main window active again, as the window manager makes it when
        # the dialog closes: the box is made with it as parent.
        p.focus(p.main_window())
        after = refusal_box_text(p)
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    # The box's text is the only thing it draws in the text colour (its
    # button captions are the same colour, and the same before and after).
    if first[0] < 50:
        fail("the first box shows only %d pixels in the text colour" % first[0])
    if after != first:
        fail("after the %s dialog the box draws %d pixels in the text colour and %d black, before %d and %d" %
             (dialog, after[0], after[1], first[0], first[1]))
    if reply != b"1\n" or status != 0:
        fail("the exit command was answered %r and the program ended with status %d" % (reply, status))
    print("ok: after the %s dialog the box draws %d pixels in the text colour, as before" % (dialog, after[0]))


if __name__ == "__main__":
    main()
