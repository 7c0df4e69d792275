#!/usr/bin/env python3
"""The view's eyedropper into the running level dialog, on the real
program: a FITS star field at 100 %, the pixel-information tool chosen from
the hand's menu by keys, the level dialog opened by its menu command
("menu:ID_IMG_LVL"); a right click on a star's halo, three pixels right
of its centre, opens the view's level menu, whose first entry
"レベル最小値に設定" makes that pixel's value the dialog's minimum (below
the display maximum, which the stars' centres pass): the view goes dark but
for the stars' cores. OK records it: the saved file's "set_level" statement
holds that minimum, the value of a pixel of the file (read with astropy)
about three pixels right of a star's centre.

usage (on a virtual display): check_level_pick.py LUMIVEX WORKDIR
"""
import ast
import os
import sys
import threading

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail, saved_statements
from star_field import H, PIXEL_INFO_KEYS, W, at_full_size, make_image, settled, star_on_screen


def menu_shown(p, before, x, y):
    """The display below and right of (x, y), where a popup opened there
    lies, has changed from before."""
    def probe():
        shot = p.screenshot()
        area = (slice(y + 2, y + 100), slice(x + 2, x + 140))
        return np.any(shot[area] != before[area], axis=2).mean() >= 0.3
    return probe


def popup(p, x, y, keys, what):
    """Opens the view's popup with the right button at (x, y), waits until
    it shows and presses the keys in it."""
    before = settled(p)
    p.xdotool("mousemove", str(x), str(y))
    p.xdotool("click", "3")
    p.wait_condition(menu_shown(p, before, x, y), what)
    p.xdotool("key", "--delay", "80", *keys)


def level_steps(path):
    """The set_level statements of the file's history, as {keyword: value}."""
    found = []
    for text in saved_statements(path, verify=False):
        if "set_level(" in text:
            call = ast.parse(text).body[0].value
            found.append({k.arg: ast.literal_eval(k.value) for k in call.keywords})
    return found


def lit_disk(shot, x, y):
    """How many pixels within 8 of (x, y) are lit: the star's disk, which a
    higher minimum shrinks to its core."""
    grey = shot[y - 8:y + 9, x - 8:x + 9].astype(int).max(axis=2)
    yy, xx = np.mgrid[-8:9, -8:9]
    return int(np.count_nonzero((grey >= 60) & (xx * xx + yy * yy <= 64)))


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", "level-pick-input.fts")
    make_image(image)
    data = fits.getdata(image).astype(np.float64)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=120)
    except DriveError as e:
        fail(str(e))
    try:
        # The program may still be busy after its first image showed.
        if p.take("menu:ID_ZOOM_X1").strip() != b"1":
            fail("the 100 % command was refused", p)
        (mx, my, mw, mh), _, (sx, sy) = at_full_size(p)
        area = (mx + 20, my + 160, mx + mw - 20, my + mh - 60)
        # The pixel-information tool, from the hand's menu over the sky.
        popup(p, sx + 60, sy + 60, PIXEL_INFO_KEYS, "the hand's menu")

        before = set(p.all_windows())
        replies = []
        # The modeless dialog runs inside the command: its answer comes
        # when the dialog has closed.
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_IMG_LVL")))
        sender.start()
        dialog = p.wait_new_window(before, "the level dialog")
        if not p.name(dialog).startswith("レベル調整"):
            fail("the new window is %r" % p.name(dialog), p)
        box = p.geometry(dialog)
        # A star of the part of the view that the dialog leaves; the stars'
        # halos at least are lit before the pick.
        first = p.settled_screenshot(None, lambda s: s[box[1]:box[1] + box[3], box[0]:box[0] + box[2]].std() >= 10,
                                     "the level dialog")
        sx, sy = star_on_screen(first, *area, hide=box)
        Image.fromarray(first).save(os.path.join(work, "before.png"))
        disk = lit_disk(first, sx, sy)
        if disk < 20:
            fail("the star at (%d, %d) shows only %d lit pixels before the pick" % (sx, sy, disk), p)

        # The view's level menu on the star's halo; its first entry.
        popup(p, sx + 3, sy, ["Down", "Return"], "the view's level menu")
        # A minimum at the halo's pixel leaves only the star's core lit.
        picked = p.settled_screenshot(None, lambda s: lit_disk(s, sx, sy) <= disk * 3 // 5,
                                      "the view darkened by the pick")
        Image.fromarray(picked).save(os.path.join(work, "picked.png"))

        p.press_until_gone(dialog, "Return")
        p.join(sender)
        before = set(p.all_windows())
        # Sent again while the program is still busy with the dialog's end.
        saved = p.take("menu:ID_FILE_SAVE")
        settings = p.wait_new_window(before, "the FITS save settings")
        p.press_until_gone(settings, "Return")
        steps = p.poll(lambda: _steps_or_none(image))
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if replies != [b"1\n"]:
        fail("menu:ID_IMG_LVL was answered %r" % replies)
    if saved != b"1\n":
        fail("menu:ID_FILE_SAVE was answered %r" % saved)
    if not steps:
        fail("the saved file's history holds no set_level statement")
    got = steps[-1].get("min")
    if not isinstance(got, (int, float)):
        fail("the set_level statement has no minimum: %r" % steps[-1])
    # The pixels two to four columns right of a star's centre, a row up or
    # down (the centre found on the screen may be a pixel off).
    halo = np.array([data[y + dy, x + dx] for y in range(100, H, 200) for x in range(100, W, 200)
                     for dy in (-1, 0, 1) for dx in (2, 3, 4)])
    nearest = float(halo[np.argmin(np.abs(halo - got))])
    # The dialog keeps the decimals of its level step (a thousandth of the
    # display range at most): within one unit of the pixel.
    if not abs(got - nearest) <= 1.0 + 1e-5 * abs(got):
        fail("the recorded minimum %r is no value of a star's halo (nearest %r)" % (got, nearest))
    print("ok: the view's pick right of the star at (%d, %d) set the minimum %r (the file's pixel %r)"
          % (sx, sy, got, nearest))


def _steps_or_none(path):
    try:
        return level_steps(path)
    except (OSError, ValueError, KeyError):
        return []


if __name__ == "__main__":
    main()
