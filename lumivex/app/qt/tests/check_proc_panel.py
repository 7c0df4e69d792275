#!/usr/bin/env python3
"""The image-adjustment panel's command in the real program: the panel
covers the work area with the image in its processed view and the control
bar at the right edge; dragging the mid-tone slider with the pointer changes
the processed view; "画像ウィンドウで編集" closes the panel and the
document's view shows the adjusted image.

usage (on a virtual display): check_proc_panel.py LUMIVEX IMAGE WORKDIR
"""
import os
import sys

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail

PANEL_GREY = (40, 40, 40)
# The control bar's width and the places of its controls (pixels from the
# bar's top left): the mid-tone slider's track and the edit button.
BAR_WIDTH = 289
MIDTONE_Y = 282
# The sliders start right of the row captions, which take the room the
# widest of them needs in the installed fonts.
SLIDER_LEFT, SLIDER_RIGHT = 130, 212
EDIT_BUTTON = (110, 615)


def grey_fraction(shot):
    return float(np.all(shot == PANEL_GREY, axis=2).mean())


def changed(a, b):
    """The fraction of pixels that differ by more than 10 levels."""
    return float((np.abs(a.astype(int) - b).max(axis=2) > 10).mean())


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
        Image.fromarray(before).save(os.path.join(work, "before.png"))
        if p.take("menu:ID_PANEL_PROC") != b"1\n":
            fail("the image-adjustment panel's command was refused", p)
        # The panel covers the bars above the work area.
        shown = p.settled_screenshot(window, accept=lambda s: changed(s[:60], before[:60]) > 0.05, what="the panel",
                                     patience=30)
        h, w, _ = shown.shape
        bar = w - BAR_WIDTH
        # The panel's top: the first row of the black processed view (the
        # menu bar above it is grey as well).
        rows = np.nonzero(np.all(shown[:, 100:bar - 100] == 0, axis=2).mean(axis=1) > 0.9)[0]
        if len(rows) == 0:
            fail("the panel shows no processed view")
        top = int(rows.min())
        view = (slice(top + 40, top + 500), slice(80, bar - 20))
        wx, wy, _, _ = p.geometry(window)
        y = wy + top + MIDTONE_Y
        p.xdotool("mousemove", str(wx + bar + SLIDER_LEFT), str(y), "mousedown", "1")
        p.xdotool("mousemove", str(wx + bar + (SLIDER_LEFT + SLIDER_RIGHT) // 2), str(y))
        p.xdotool("mousemove", str(wx + bar + SLIDER_RIGHT), str(y), "mouseup", "1")
        p.xdotool("mousemove", str(wx + 5), str(wy + top + 5))
        moved = p.settled_screenshot(
            window, accept=lambda s: changed(s[view], shown[view]) > 0.01,
            what="the processed view after the slider", patience=30)
        x, yb = EDIT_BUTTON
        p.xdotool("mousemove", str(wx + bar + x), str(wy + top + yb), "click", "1")
        p.xdotool("mousemove", str(wx + 5), str(wy + 5))
        # The panel gone: the bars above the work area are back as before.
        edited = p.settled_screenshot(window, accept=lambda s: changed(s[:60], before[:60]) < 0.01,
                                      what="the document after the edit", patience=30)
    except DriveError as e:
        fail(str(e), p)
    # The document now holds changes: ending would ask to save them.
    p.kill()
    for name, shot in (("panel", shown), ("moved", moved), ("edited", edited)):
        Image.fromarray(shot).save(os.path.join(work, name + ".png"))
    if changed(shown[:60], before[:60]) <= 0.05 or grey_fraction(shown) < 0.15:
        fail("the panel does not cover the work area (%.0f %% grey)" % (grey_fraction(shown) * 100))
    if np.all(shown[view] == 0, axis=2).mean() > 0.98 or np.all(shown[view] == PANEL_GREY, axis=2).mean() > 0.98:
        fail("the processed view shows no image")
    change = changed(moved[view], shown[view])
    if change <= 0.01:
        fail("the slider changed %.2f %% of the processed view" % (change * 100))
    if edited.shape != before.shape:
        fail("the window changed its size")
    if changed(edited[:60], before[:60]) >= 0.01:
        fail("the panel still shows after the edit")
    # The document's view: the adjusted picture, not the one before.
    diff = changed(edited, before)
    if diff < 0.001:
        fail("the document shows the image as before (%.2f %% changed)" % (diff * 100))
    print("ok: panel at row %d, slider changed %.1f %% of the view, the document %.2f %%" %
          (top, change * 100, diff * 100))


if __name__ == "__main__":
    main()
