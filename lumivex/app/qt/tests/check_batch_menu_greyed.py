#!/usr/bin/env python3
"""The batch menu of the real program with no image open (the one opened at
start closed again), shown with Alt+B: of its ten commands (the custom
composite and the interpreter batch come with the interpreter's option) those
whose dialogs open without an image (the stacking, lighten and moving-object
composites, the pixel mapping, the dark and flat calibrations with individual
and with common frames, and the Bayer-to-RGB development) are drawn like the
enabled items of the file menu opened the same way; the others, whose dialogs
are not loaded yet, are drawn greyed, below that
level. The lines are read as check_image_menu_greyed.py reads them.

usage (on a virtual display): check_batch_menu_greyed.py LUMIVEX IMAGE WORKDIR
"""
import sys

import numpy as np

from check_image_menu_greyed import text_lines
from program_driver import DriveError, Program, fail

BATCH_ITEMS = 10
# Menu lines (from the top) whose commands open their dialogs.
ENABLED = {0: "stacking", 1: "lighten/darken", 2: "moving-object", 3: "pixel mapping", 7: "individual dark/flat",
           8: "common dark/flat", 9: "Bayer-to-RGB"}


def open_menu(p, key, what):
    """The open menu's text area, between its icons and its keys' column:
    the popup is the block of columns and rows that changed over most of
    its extent (the highlighted title and ribbon hovers do not)."""
    before = p.settled_screenshot(what="the window before " + what)
    p.xdotool("key", key)
    shot = p.settled_screenshot(accept=lambda s: np.any(s != before, axis=2).sum() > 5000, what=what, patience=30)
    p.xdotool("key", "Escape")
    d = np.any(shot != before, axis=2)
    cols = d.sum(axis=0)
    if cols.max() == 0:
        fail("%s opened nothing" % key, p)
    xs = np.nonzero(cols > cols.max() // 2)[0]
    rows = d[:, xs.min():xs.max() + 1].sum(axis=1)
    ys = np.nonzero(rows > (xs.max() - xs.min()) // 2)[0]
    return shot[ys.min() + 2:ys.max() - 2, xs.min() + 30:xs.max() - 90]


def main():
    lumivex, image, work = sys.argv[1:4]
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        p.xdotool("mousemove", "5", "5")  # no item under the pointer
        p.focus(p.main_window())
        if p.command("menu:ID_FILE_CLOSE") != b"1\n":
            fail("the image did not close", p)
        _, file_lines = text_lines(open_menu(p, "alt+f", "the file menu"))
        background, batch_lines = text_lines(open_menu(p, "alt+b", "the batch menu"))
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    if len(batch_lines) != BATCH_ITEMS:
        fail("the batch menu shows %d text lines, %d items expected" % (len(batch_lines), BATCH_ITEMS))
    normal = max(v for _, v in file_lines)
    for i, name in ENABLED.items():
        if normal - batch_lines[i][1] >= 40:
            fail("the %s command is drawn at %d against the file menu's %d: greyed" % (name, batch_lines[i][1], normal))
    others = [(i, v) for i, (_, v) in enumerate(batch_lines) if i not in ENABLED]
    line, greyed = max(others, key=lambda o: o[1])
    if normal - greyed < 40:
        fail("batch line %d drawn at %d against the file menu's %d: not greyed" % (line + 1, greyed, normal))
    if min(v for _, v in others) - background < 20:
        fail("the greyed lines do not show")
    print("ok: %d batch items, %d enabled, the others at most %d, enabled file items %d, background %d" %
          (len(batch_lines), len(ENABLED), greyed, normal, background))


if __name__ == "__main__":
    main()
