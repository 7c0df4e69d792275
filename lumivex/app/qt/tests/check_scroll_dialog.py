#!/usr/bin/env python3
"""The scroll dialog of the real program, opened as a user opens it
("menu:ID_SCROLL", "スクロール(&L)..."): with a fresh settings file its
shift field shows the stored shift 0 the moment it opens, not an empty box.
The field's mnemonic (Alt+M) takes the keyboard to it and Shift+Home
selects its text: a field that holds "0" lights its selection band over the
glyph, an empty one has nothing to select. Return runs the scroll, and the
command answers that it ran.

usage (on a virtual display): check_scroll_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail


def changed(a, b):
    """Pixels that differ clearly between two shots of one window."""
    if a.shape != b.shape:
        return a.size
    return int(np.count_nonzero(np.abs(a.astype(int) - b.astype(int)).max(axis=2) > 40))


def main():
    lumivex, sample, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = os.path.join(work, "image.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    try:
        p.settled_screenshot(p.main_window(), what="the first view")
        replies = []
        dialog, sender = p.open_by_command("menu:ID_SCROLL", "the scroll dialog", replies)
        if not p.name(dialog).startswith("スクロール"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the scroll dialog")
        # The caret at the end of the field, then its whole text selected.
        p.keys(dialog, "alt+m", "End")
        caret = p.settled_screenshot(dialog, what="the focused shift field")
        p.keys(dialog, "shift+Home")
        # A selection band lights at once; an empty field has none, so the
        # wait gives up after a few seconds and the count below tells.
        selected = p.settled_screenshot(dialog, lambda s: changed(caret, s) >= 50, "the selected shift field",
                                        patience=5)
        band = changed(caret, selected)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    for name, picture in (("dialog", shot), ("caret", caret), ("selected", selected)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if not alive:
        fail("the program ended during the dialog")
    if band < 50:
        fail("the shift field holds no text to select (%d pixels changed on Shift+Home): it opened empty" % band)
    if replies != [b"1\n"]:
        fail("menu:ID_SCROLL was answered %r" % replies)
    print("ok: the shift field's text lit %d pixels when selected; the scroll ran" % band)


if __name__ == "__main__":
    main()
