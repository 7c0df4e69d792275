#!/usr/bin/env python3
"""The composite panel's menu button in the real program: a click on
"メニュー" at the foot of the control bar opens the program's menu (one
entry for each menu of the menu bar) at the button's left edge; Escape
closes it again.

usage (on a virtual display): check_panel_menu.py LUMIVEX IMAGE WORKDIR
"""
import os
import sys
import time

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail

PANEL_GREY = (40, 40, 40)
# The menu button's centre, from the window's right and bottom edges.
MENU_BUTTON = (39, 60)
MENU_BUTTON_WIDTH = 48
# The menu bar's menus: "ファイル(F)" to "ヘルプ(H)".
MENUS = 12


def grey_fraction(shot):
    return float(np.all(shot == PANEL_GREY, axis=2).mean())


def wait_popup(p, before):
    """A window of the program that was not among before."""
    while True:
        new = [w for w in p.all_windows() if w not in before]
        if new:
            return new[-1]
        if not p.alive():
            raise DriveError("the program ended while waiting for the menu:\n%s" % p.log())
        p._check_time("no menu opened by the panel's menu button")
        time.sleep(0.1)


def main():
    lumivex, image, work = sys.argv[1:4]
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        window = p.main_window()
        p.xdotool("mousemove", "5", "5")
        if p.take("menu:ID_PANEL_RAWDEV") != b"1\n":
            fail("the composite panel's command was refused", p)
        p.settled_screenshot(window, accept=lambda s: grey_fraction(s) > 0.3, what="the panel", patience=30)
        x, y, w, h = p.geometry(window)
        bx, by = x + w - MENU_BUTTON[0], y + h - MENU_BUTTON[1]
        before = p.all_windows()
        p.xdotool("mousemove", str(bx), str(by))
        p.xdotool("click", "1")
        popup = wait_popup(p, before)
        mx, my, mw, mh = p.geometry(popup)
        menu = p.screenshot(popup)
        Image.fromarray(menu).save(os.path.join(work, "menu.png"))
        p.xdotool("key", "Escape")
        p.wait_gone(popup)
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    # Opened at the button's left edge (moved up when it would leave the
    # screen), with one entry for each menu of the menu bar.
    left = bx - MENU_BUTTON_WIDTH // 2
    if abs(mx - left) > 12 and mx + mw < 1280 - 2:
        fail("the menu opens at x %d, the button's left edge is at %d" % (mx, left))
    rows = mh / MENUS
    if not 14 <= rows <= 40:
        fail("the menu is %d pixels high: not %d entries" % (mh, MENUS))
    print("ok: the panel's menu button opened a menu of %d x %d at (%d, %d)" % (mw, mh, mx, my))


if __name__ == "__main__":
    main()
