#!/usr/bin/env python3
"""The channel palette in the real program: the side bar's channel page
shows the histogram of the opened image (bars, not a blank box), the level
button "ハイライト" clicked by xdotool changes the levels, so the view's
pixels in the screenshot change, and the pointer over the view fills the
pixel readout. "設定..." opens the level-button settings dialog: its reset
(Alt+R) gives the first button, renamed in the settings the run starts
with, its default caption in the palette at once, and Cancel (Escape) puts
the renamed caption back.

usage (on a virtual display): check_channel_palette.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np

from program_driver import DriveError, Program, fail

# Pixel places inside the palette (its template in dialog units at 3/2
# pixels across and 13/8 down): the selector's first display box, the
# histogram, and the third level button.
SELECTOR = (9, 355)
HISTOGRAM = (9, 22, 189, 110)
HIGHLIGHT_BUTTON = (159, 204)
FIRST_BUTTON = (9, 193, 69, 215)
SETTINGS_BUTTON = (159, 253)
READOUT = (9, 269, 189, 351)
MARK = (0x6E, 0xD4, 0x6E)  # the shown channel's mark in the selector


def palette_origin(shot):
    ys, xs = np.nonzero(np.all(shot == MARK, axis=2))
    if ys.size == 0:
        return None
    return int(xs.min()) - SELECTOR[0] - 2, int(ys.min()) - SELECTOR[1] - 2


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", "palette-input.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=120,
                    settings={("ChannelPalette\\LevelBtn0", "Title"): "Mine"})
    except DriveError as e:
        fail(str(e))
    try:
        first = p.settled_screenshot(None, lambda s: palette_origin(s) is not None, "the channel palette")
        px, py = palette_origin(first)
        hx0, hy0, hx1, hy1 = HISTOGRAM
        histogram = first[py + hy0 + 2:py + hy1 - 2, px + hx0 + 2:px + hx1 - 2].astype(int)
        # Bars of another grey than the box's background, in some columns
        # and not in others.
        background = np.median(histogram.reshape(-1, 3), axis=0)
        differs = np.abs(histogram - background).sum(axis=2) > 30
        columns = differs.any(axis=0)
        if not (columns.any() and not columns.all()):
            fail("the histogram shows no bars at (%d, %d)" % (px + hx0, py + hy0), p)
        mx, my, mw, mh = p.geometry(p.main_window())
        view = (slice(my + mh // 4, my + mh - 40), slice(mx, min(mx + mw * 2 // 3, px - 10)))
        before = first[view].astype(int)
        p.xdotool("mousemove", str(px + HIGHLIGHT_BUTTON[0]), str(py + HIGHLIGHT_BUTTON[1]))
        p.xdotool("click", "1")
        deadline = time.time() + p.patience(20)
        while True:
            after = p.settled_screenshot(what="the view after the level button")[view].astype(int)
            changed = np.abs(after - before).sum(axis=2) > 30
            if changed.sum() > 50:
                break
            if time.time() > deadline:
                fail("the view did not change after the level button (%d pixels)" % changed.sum(), p)
            time.sleep(0.3)
        # The pointer over the image: the readout shows its coordinates and
        # value beside the labels.
        rx0, ry0, rx1, ry1 = READOUT
        readout = (slice(py + ry0, py + ry1), slice(px + rx0, px + rx1))
        empty = p.screenshot()[readout].astype(int)
        ys, xs = np.nonzero(changed)
        p.xdotool("mousemove", str(view[1].start + int(np.median(xs))), str(view[0].start + int(np.median(ys))))
        deadline = time.time() + p.patience(20)
        while True:
            after_full = p.settled_screenshot(what="the readout")[readout].astype(int)
            filled = int((np.abs(after_full - empty).sum(axis=2) > 60).sum())
            if filled > 40:
                break
            if time.time() > deadline:
                fail("the readout did not fill under the pointer (%d pixels)" % filled, p)
            time.sleep(0.3)
        # The settings dialog: the reset reaches the palette's caption while
        # the dialog is open, Cancel takes it back.
        bx0, by0, bx1, by1 = FIRST_BUTTON
        button = (slice(py + by0, py + by1), slice(px + bx0, px + bx1))
        renamed = p.screenshot()[button].astype(int)
        before = set(p.all_windows())
        p.xdotool("mousemove", str(px + SETTINGS_BUTTON[0]), str(py + SETTINGS_BUTTON[1]))
        p.xdotool("click", "1")
        dialog = p.wait_new_window(before, "the level-button settings dialog")
        shot = p.settled_screenshot(dialog, what="the level-button settings dialog")
        if shot.shape[0] < 200 or shot.shape[1] < 300 or np.ptp(shot.reshape(-1, 3), axis=0).max() < 100:
            fail("the level-button settings dialog is %dx%d and looks empty" % (shot.shape[1], shot.shape[0]), p)
        p.keys(dialog, "alt+r")
        reset = p.settled_screenshot(
            None, lambda s: (np.abs(s[button].astype(int) - renamed).sum(axis=2) > 60).sum() > 20,
            "the first level button's default caption")
        caption = int((np.abs(reset[button].astype(int) - renamed).sum(axis=2) > 60).sum())
        p.press_until_gone(dialog, "Escape")
        p.settled_screenshot(None, lambda s: (np.abs(s[button].astype(int) - renamed).sum(axis=2) > 60).sum() < 5,
                             "the renamed caption after Cancel")
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    print("ok: histogram at (%d, %d), %d view pixels changed by the level button, readout %d pixels, "
          "settings dialog %dx%d, reset caption %d pixels" % (px, py, changed.sum(), filled, shot.shape[1],
                                                              shot.shape[0], caption))


main()
