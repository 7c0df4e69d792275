#!/usr/bin/env python3
"""The pixel-information tool on the real program: a FITS star field at
100 %; the hand's menu chooses "ピクセル情報" from its cursor popup by keys;
an xdotool click on a star opens a tool window "ピクセル情報 [<title>]"
whose fields show the values and whose "最大" button opens the
pixel-value menu; a second plain click reuses that window,
a SHIFT click opens a second one; the view's popup opens the settings
dialog "ピクセル情報の設定".

usage (on a virtual display): check_pixel_info_tool.py LUMIVEX WORKDIR
"""
import os
import sys

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail
from star_field import (at_full_size, differs, drawn, make_image, open_pixel_info, open_pixel_info_settings, settled,
                        star_on_screen)


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", "pixel-info-input.fts")
    make_image(image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=90)
    except DriveError as e:
        fail(str(e))
    try:
        (mx, my, mw, mh), _, (sx, sy) = at_full_size(p)
        area = (mx + 20, my + 120, mx + mw - 20, my + mh - 60)

        # The hand's menu's "ピクセル情報", then a click on the star.
        window = open_pixel_info(p, sx, sy)
        if p.name(window) != "ピクセル情報 [pixel-info-input.fts]":
            fail("the new window is %r" % p.name(window), p)
        # Text in the fields: more than a handful of dark pixels on the
        # light window.
        info = drawn(p, window, lambda s: np.all(s < 100, axis=2).sum() >= 50)
        dark = np.all(info < 100, axis=2).sum()
        if dark < 50:
            fail("%d dark pixels in the pixel-information window" % int(dark), p)

        # The "最大" button opens the pixel-value menu below it.
        wx, wy, ww, wh = p.geometry(window)
        bx, by = wx + int(ww * 0.46), wy + int(wh * 0.45)
        plain = settled(p)

        def below(shot):
            return np.any(shot[by:by + 120, bx:bx + 160] != plain[by:by + 120, bx:bx + 160], axis=2).mean()

        p.xdotool("mousemove", str(bx), str(by))
        p.xdotool("click", "1")
        menu = drawn(p, None, lambda s: below(s) >= 0.3)
        Image.fromarray(menu[max(0, by - 60):by + 200, max(0, bx - 150):bx + 250]).save(os.path.join(work, "menu.png"))
        changed = below(menu)
        if changed < 0.3:
            fail("no menu under the button (%.2f of the area changed)" % changed, p)
        p.xdotool("key", "Escape")
        # The menu gone: the area below the button shows the window again.
        p.settled_screenshot(accept=lambda s: below(s) < 0.3, what="the display without the menu")

        # A plain click reuses window 0; SHIFT opens the first free one.
        shot = settled(p)
        tx, ty = star_on_screen(shot, *area, hide=p.geometry(window))
        windows = set(p.all_windows())
        p.xdotool("mousemove", str(tx), str(ty))
        p.xdotool("click", "1")
        # The click has been handled once window 0 shows the second star;
        # a window it opened is mapped by then.
        after = drawn(p, window, lambda s: differs(s, info))
        p.settled_screenshot(what="the display after the click")
        again = [w for w in p.all_windows() if w not in windows and p.name(w).startswith("ピクセル情報")]
        if again:
            fail("a plain click opened another window", p)
        if after.shape == info.shape and np.array_equal(after, info):
            fail("window 0 did not show the second star", p)
        p.xdotool("keydown", "shift")
        p.xdotool("click", "1")
        p.xdotool("keyup", "shift")
        second = p.wait_new_window(windows, "a second pixel-information window")
        if not p.name(second).startswith("ピクセル情報 ["):
            fail("the SHIFT window is %r" % p.name(second), p)

        # The view's popup in this mode: "設定...".
        settings = open_pixel_info_settings(p, tx, ty)
        face = settled(p, settings)
        Image.fromarray(face).save(os.path.join(work, "settings.png"))
        # The thresholds are written in their colours: red above, blue below.
        rgb = face[:, :, :3].astype(int)
        red = ((rgb[:, :, 0] > 180) & (rgb[:, :, 1] < 100) & (rgb[:, :, 2] < 120)).sum()
        blue = ((rgb[:, :, 2] > 180) & (rgb[:, :, 0] < 120) & (rgb[:, :, 1] < 160)).sum()
        if red < 10 or blue < 5:
            fail("threshold colours in the settings dialog: %d red, %d blue pixels" % (red, blue), p)
        p.xdotool("key", "Escape")
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    print("ok: star at %r, %d dark pixels in the window" % ((sx, sy), int(dark)))


main()
