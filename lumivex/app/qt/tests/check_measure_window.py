#!/usr/bin/env python3
"""The measuring tool on the real program: the hand's menu chooses "計測"
from its cursor popup by keys; a drag across the image, once released,
shows the measure window "計測" with the line's readout (its screenshot is
not blank), and the window stays.

usage (on a virtual display): check_measure_window.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np

from program_driver import DriveError, Program, fail


def popup_keys(p, x, y, keys):
    """Opens the view's popup with the right button at (x, y) and presses
    the keys in it. A popup and each submenu it opens is a window of its
    own that takes the keyboard once it shows: each key waits for the menu
    it goes to (Right opens a submenu), and the call returns once the popup
    has closed, the chosen entry taken."""
    before = set(p.all_windows())

    def menus():
        return len([w for w in p.all_windows() if w not in before])

    p.xdotool("mousemove", str(x), str(y))
    p.xdotool("click", "3")
    shown = 1
    for k in keys:
        p.wait_condition(lambda: menus() >= shown, "the popup menu (%d open)" % shown)
        p.xdotool("key", k)
        if k == "Right":
            shown += 1
    p.wait_condition(lambda: menus() == 0, "the popup closing")


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", "measure-input.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=90)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        first = p.settled_screenshot(what="the first view")
        mx, my, mw, mh = p.geometry(main_window)
        # The middle of the stars the view shows (white, which no text of
        # the window is; below the ribbon, left of the side bar).
        area = first[my + mh // 4:my + mh - 40, mx:mx + mw * 2 // 3]
        ys, xs = np.nonzero(area.min(axis=2) > 220)
        if ys.size == 0:
            fail("no stars on the screen", p)
        x0 = mx + int(np.median(xs)) - 40
        y0 = my + mh // 4 + int(np.median(ys)) + 20
        # The hand's menu: its last entry is the cursor popup, whose fourth
        # entry from the end (before the photometry and the two graphs) is
        # the measuring tool.
        windows = set(p.all_windows())
        popup_keys(p, x0, y0, ["Up", "Right", "Up", "Up", "Up", "Up", "Return"])
        # The server hands the drag's events to the view in order, after the
        # popup's keys: the tool is chosen before the button goes down.
        p.xdotool("mousemove", str(x0), str(y0))
        p.xdotool("mousedown", "1")
        for step in range(1, 9):
            p.xdotool("mousemove", str(x0 + 8 * step), str(y0 - 4 * step))
        p.xdotool("mouseup", "1")
        window = p.wait_new_window(windows, "the measure window")
        if not p.name(window).startswith("計測"):
            fail("the new window is %r" % p.name(window), p)
        shot = p.settled_screenshot(window, lambda s: s.std() >= 10, "the measure window")
        if shot.shape[0] < 40 or shot.shape[1] < 100:
            fail("the measure window is only %dx%d" % (shot.shape[1], shot.shape[0]), p)
        # The display once it has stopped changing: a window that closes
        # on the drag's last events is gone by then.
        p.settled_screenshot(what="the display after the drag")
        if window not in p.all_windows():
            fail("the measure window closed", p)
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    print("ok: the measure window %r after a drag" % p.name(window))


main()
