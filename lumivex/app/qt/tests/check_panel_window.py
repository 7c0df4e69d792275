#!/usr/bin/env python3
"""The composite panel's command in the real program: the panel window
covers the work area in the panels' dark grey, with the tool buttons at its
left edge, the control bar's buttons at its right edge and the empty file
pane along the bottom, while the bars are hidden; the same command hides it
again and the window looks as before, its bars back; a third time shows it
again.

usage (on a virtual display): check_panel_window.py LUMIVEX IMAGE WORKDIR
"""
import sys

import os

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail

PANEL_GREY = (40, 40, 40)


def grey_fraction(shot):
    # The control bar's fields and result list take their share of the
    # panel's area.
    return float(np.all(shot == PANEL_GREY, axis=2).mean())


def main():
    lumivex, image, work = sys.argv[1:4]
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        window = p.main_window()
        p.xdotool("mousemove", "5", "5")
        before = p.settled_screenshot(window, what="the window before the panel")
        if p.take("menu:ID_PANEL_RAWDEV") != b"1\n":
            fail("the composite panel's command was refused", p)
        shown = p.settled_screenshot(window, accept=lambda s: grey_fraction(s) > 0.3, what="the panel", patience=30)
        p.xdotool("key", "Escape")
        if p.take("menu:ID_PANEL_RAWDEV") != b"1\n":
            fail("the composite panel's command was refused the second time", p)
        after = p.settled_screenshot(
            window, accept=lambda s: s.shape == before.shape and np.abs(s.astype(int) - before).mean() < 2,
            what="the window after the panel", patience=30)
        # Once more: the command shows the panel again.
        if p.take("menu:ID_PANEL_RAWDEV") != b"1\n":
            fail("the composite panel's command was refused the third time", p)
        again = p.settled_screenshot(window, accept=lambda s: grey_fraction(s) > 0.3, what="the panel again",
                                     patience=30)
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    Image.fromarray(shown).save(os.path.join(work, "panel.png"))
    grey = grey_fraction(shown)
    if grey_fraction(again) < 0.3:
        fail("the third command did not show the panel again")
    if grey < 0.3:
        fail("the panel covers %.0f %% of the window in its grey" % (grey * 100))
    h, w, _ = shown.shape
    rows = np.nonzero(np.all(shown == PANEL_GREY, axis=2).mean(axis=1) > 0.3)[0]
    top, bottom = rows.min(), rows.max()
    # The tool buttons at the left edge and the control bar's at the right
    # edge are drawn over the grey.
    left = shown[top:top + 200, 0:40]
    right = shown[top:top + 80, w - 290:w - 10]
    if np.all(left == PANEL_GREY, axis=2).mean() > 0.9:
        fail("no tool buttons at the panel's left edge")
    if np.all(right == PANEL_GREY, axis=2).mean() > 0.9:
        fail("no control bar buttons at the panel's right edge")
    # The file pane along the bottom, below the black image view: an empty
    # list in one dark colour.
    lower = shown[bottom - (bottom - top) // 5:bottom - 4, 10:w - 320].reshape(-1, 3)
    colours, counts = np.unique(lower, axis=0, return_counts=True)
    main = colours[counts.argmax()]
    if counts.max() < 0.9 * len(lower) or main.max() > 60 or main.max() < 20:
        fail("the file pane is not an empty dark list (%r over %.0f %%)" % (main, 100 * counts.max() / len(lower)))
    view = shown[top + 40:top + 200, 80:w - 340]
    if np.all(view == 0, axis=2).mean() < 0.9:
        fail("the empty image view is not black")
    # The bars: hidden while the panel shows (the panel reaches higher than
    # the work area did), back afterwards.
    if top > 40:
        fail("the panel starts at row %d: the bars above the work area still show" % top)
    diff = np.abs(after.astype(int) - before).mean()
    if diff >= 2:
        fail("the window after the panel differs from before by %.1f" % diff)
    print("ok: panel grey over %.0f %% (rows %d-%d), window restored (%.2f)" % (grey * 100, top, bottom, diff))


if __name__ == "__main__":
    main()
