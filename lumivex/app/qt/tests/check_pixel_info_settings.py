#!/usr/bin/env python3
"""The pixel-information settings dialog of the real program: a FITS star
field at 100 %; the hand's menu chooses "ピクセル情報", a click on a star
opens its tool window; the view's popup opens "ピクセル情報の設定", where
keys turn the median on and set the over-count threshold to 1000 below
the star's peak. After OK the open window shows the median and its maxima
in the over-count colour (red), and the section PixelInfo of the settings
holds Median on and OverCount 1000.

usage (on a virtual display): check_pixel_info_settings.py LUMIVEX WORKDIR
"""
import os
import re
import sys
import time

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail
from star_field import at_full_size, make_image, open_pixel_info, open_pixel_info_settings, settled, star_on_screen


def drawn(p, window, accept):
    """The window's settled picture once accept(picture) holds, or its last
    one when the run's time is up, for the caller's own check to report."""
    return p.settled_screenshot(window, accept, patience=max(1.0, p.deadline - time.time()))


def dark_pixels(face):
    return int(np.all(face < 100, axis=2).sum())


def red_pixels(face):
    rgb = face[:, :, :3].astype(int)
    return int(((rgb[:, :, 0] > 180) & (rgb[:, :, 1] < 100) & (rgb[:, :, 2] < 120)).sum())


def pixel_info_values(path):
    """{value name: text} of the section PixelInfo, whatever the type."""
    values, inside = {}, False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                inside = line.endswith("\\PixelInfo]")
                continue
            m = re.match(r'"([^"]+)"=(?:sz:"(.*)"|dword:(-?\d+))$', line)
            if inside and m:
                values[m.group(1)] = m.group(2) if m.group(2) is not None else m.group(3)
    return values


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", "pixel-info-settings-input.fts")
    make_image(image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=90)
    except DriveError as e:
        fail(str(e))
    try:
        (mx, my, mw, mh), _, (sx, sy) = at_full_size(p)

        # The hand's menu's "ピクセル情報", then a click on the star.
        window = open_pixel_info(p, sx, sy)
        # Read once the fields' text is drawn.
        before = drawn(p, window, lambda s: dark_pixels(s) >= 50)
        Image.fromarray(before).save(os.path.join(work, "before.png"))
        if red_pixels(before) > 0:
            fail("red values before the threshold was lowered", p)
        dark_before = dark_pixels(before)

        # The view's popup, on a point of the view the tool window leaves
        # free: "設定...".
        tx, ty = star_on_screen(settled(p), mx + 20, my + 120, mx + mw - 20, my + mh - 60, hide=p.geometry(window))
        settings = open_pixel_info_settings(p, tx, ty)
        # The median box has the focus first; two tabs on is the maximum's
        # threshold.
        untouched = settled(p, settings)
        p.keys(settings, "space", "Tab", "Tab", "ctrl+a")
        p.type(settings, "1000")
        Image.fromarray(drawn(p, settings, lambda s: s.shape != untouched.shape or not np.array_equal(
            s, untouched))).save(os.path.join(work, "settings.png"))
        p.keys(settings, "Return")
        p.wait_gone(settings)

        # The window shows the new threshold's colour once it has redrawn.
        after = drawn(p, window, lambda s: red_pixels(s) >= 20)
        Image.fromarray(after).save(os.path.join(work, "after.png"))
        red = red_pixels(after)
        dark_after = dark_pixels(after)
        if red < 20:
            fail("%d red pixels in the window after the threshold was lowered" % red, p)
        if dark_after <= dark_before:
            fail("no median values appeared (%d dark pixels before, %d after)" % (dark_before, dark_after), p)

        stored = pixel_info_values(os.path.join(p.work, "user.reg"))
        if stored.get("Median") not in ("1", "yes"):
            fail("Median stored as %r" % stored.get("Median"), p)
        try:
            over = float(stored.get("OverCount", "nan"))
        except ValueError:
            over = float("nan")
        if over != 1000.0:
            fail("OverCount stored as %r" % stored.get("OverCount"), p)
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    print("ok: %d red pixels, dark pixels %d -> %d, stored %r" % (red, dark_before, dark_after, stored))


main()
