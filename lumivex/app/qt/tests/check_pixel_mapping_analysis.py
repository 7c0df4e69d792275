#!/usr/bin/env python3
"""The pixel-mapping analysis in the real program: five dark frames made
here, each with three planted hot pixels, are opened (so the dialog lists
them), "ピクセルマッピング解析(&X)" ("menu:ID_MAKEPIXELMAPPING") opens the
dialog and "解析(&N)" analyses them. The screenshot shows the scatter graph:
a cloud of light green points and, apart from it at the right end of the
median axis, the hot pixels' point. A box dragged over that point opens the
pixel check dialog; Escape closes both.

usage (on a virtual display): check_pixel_mapping_analysis.py LUMIVEX WORKDIR
"""
import os
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail

GREEN = (0x40, 0xFF, 0x40)
GROUND = (0x10, 0x10, 0x10)
HOT = [(3, 5), (30, 20), (0, 59)]


def colour(shot, rgb):
    return np.all(shot == np.array(rgb, np.uint8), axis=2)


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    stem = os.path.join(work, "..", os.path.basename(work))
    rng = np.random.default_rng(3)
    files = []
    for m in range(5):
        data = rng.normal(100, 5, (60, 40)).astype(np.float32)
        for x, y in HOT:
            data[y, x] = 3000 + 400 * m
        files.append("%s-dark%d.fits" % (stem, m))
        fits.PrimaryHDU(data).writeto(files[-1], overwrite=True)
    try:
        p = Program(lumivex, os.path.join(work, "run"), files)
    except DriveError as e:
        fail(str(e))
    try:
        p.focus(p.main_window())
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_MAKEPIXELMAPPING")))
        sender.start()
        dialog = p.wait_new_window(before, "the pixel-mapping analysis dialog")
        if p.name(dialog) != "ピクセルマッピング解析":
            fail("the new window is %r" % p.name(dialog), p)
        p.settled_screenshot(dialog, what="the dialog")
        p.keys(dialog, "alt+n")
        shot = p.settled_screenshot(dialog, accept=lambda s: colour(s, GREEN).sum() > 100, what="the scatter graph")
        from PIL import Image
        Image.fromarray(shot).save(os.path.join(work, "dialog.png"))
        ground = colour(shot, GROUND)
        ys, xs = np.nonzero(ground)
        if len(xs) == 0:
            fail("no graph area in the dialog", p)
        gx0, gx1, gy0 = xs.min(), xs.max(), ys.min()
        green = colour(shot, GREEN)
        gy, gx = np.nonzero(green)
        right = gx.max()
        if right < gx1 - 8:
            fail("the rightmost point lies at x %d, the graph ends at %d" % (right, gx1), p)
        hot_y = gy[gx == right].min()
        cloud = gx[gx < right - 20]
        if len(cloud) < 50 or np.sum((gx >= right - 20) & (gx < right)) > 0:
            fail("the hot pixels' point is not apart from the cloud (%d cloud points)" % len(cloud), p)
        # Drag a box around the hot point, in screen coordinates.
        wx, wy, _, _ = p.geometry(dialog)
        before = set(p.all_windows())
        p.xdotool("mousemove", str(wx + right - 6), str(wy + max(hot_y - 6, gy0)))
        p.xdotool("mousedown", "1")
        p.xdotool("mousemove", str(wx + right - 3), str(wy + hot_y))
        p.xdotool("mousemove", str(wx + gx1), str(wy + hot_y + 6))
        p.xdotool("mouseup", "1")
        check = p.wait_new_window(before, "the pixel check dialog")
        if p.name(check) != "ピクセルマッピング解析・ピクセルチェック":
            fail("the window after the drag is %r" % p.name(check), p)
        picked = p.settled_screenshot(check, lambda s: s.std() >= 10, "the pixel check dialog", 30)
        Image.fromarray(picked).save(os.path.join(work, "check.png"))
        if picked.std() < 10:
            fail("the pixel check dialog shows no content", p)
        p.press_until_gone(check, "Escape")
        p.press_until_gone(dialog, "Escape")
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_MAKEPIXELMAPPING was answered %r" % replies)
    print("ok: graph %d..%d, %d cloud points, the hot point at x %d" % (gx0, gx1, len(cloud), right))


if __name__ == "__main__":
    main()
