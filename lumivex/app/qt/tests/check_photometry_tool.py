#!/usr/bin/env python3
"""The photometry tool on the real program: a FITS star field larger than
its window, at 100 %; the hand's menu chooses "光度測定" from its cursor
popup by keys, which shows the photometry window; an xdotool click on a
star on the screen places the automatic star aperture and sky annulus,
drawn in the standard stars' green around the star, and the window's
standard-star list gains the star's line. A second copy of the field is
open: the standard stars' window chooser, clicked and moved by keys to
the other window, which asks before the measured star goes; Yes
takes its marks off the image.

usage (on a virtual display): check_photometry_tool.py LUMIVEX WORKDIR
"""
import os
import sys

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail
from star_field import at_full_size, differs, drawn, make_image, popup_keys, settled, star_on_screen

GREEN = np.array([0, 255, 0], dtype=np.uint8)


def greens(shot):
    return np.all(shot == GREEN, axis=2)


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", "photometry-input.fts")
    make_image(image)
    other = os.path.join(os.path.abspath(work), "..", "photometry-input-2.fts")
    make_image(other)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image, other], timeout=90)
    except DriveError as e:
        fail(str(e))
    try:
        (mx, my, mw, mh), _, (sx, sy) = at_full_size(p)
        area = (mx + 20, my + 120, mx + mw - 20, my + mh - 60)

        # The hand's menu: its last entry is the cursor popup, whose third
        # entry from the end (after the two graphs) is the photometry.
        windows = set(p.all_windows())
        popup_keys(p, sx, sy, ["Up", "Right", "Up", "Up", "Up", "Return"])
        window = p.wait_new_window(windows, "the photometry window")
        if not p.name(window).startswith("光度測定"):
            fail("the new window is %r" % p.name(window), p)
        # Read once drawn: a just mapped window is blank for a while.
        empty = drawn(p, window, lambda s: s.std() >= 10)
        shot = settled(p)
        if np.all(shot == GREEN, axis=2).sum() > 0:
            fail("green marks before any click", p)
        # A star the window does not cover.
        sx, sy = star_on_screen(shot, *area, hide=p.geometry(window))

        p.xdotool("mousemove", str(sx), str(sy))
        p.xdotool("click", "1")
        shot = drawn(p, None, lambda s: greens(s)[sy - 40:sy + 41, sx - 40:sx + 41].sum() >= 30)
        green = greens(shot)
        box = green[sy - 40:sy + 41, sx - 40:sx + 41]
        if box.sum() < 30:
            fail("%d green mark pixels around the star at %r" % (int(box.sum()), (sx, sy)), p)
        if green.sum() - box.sum() > 0:
            fail("green pixels away from the star", p)
        filled = settled(p, window)
        if filled.shape == empty.shape and np.array_equal(filled, empty):
            fail("the photometry window did not change after the click", p)

        # The standard stars' chooser (the first row of the lowest group)
        # moved to the other open window: the question comes first.
        wx, wy, ww, wh = p.geometry(window)
        p.xdotool("mousemove", str(wx + int(ww * 0.36)), str(wy + int(wh * 0.714)))
        unopened = settled(p)
        p.xdotool("click", "1")
        # The chooser's list drawn open, then closed again by Escape.
        opened = drawn(p, None, lambda s: differs(s, unopened))
        Image.fromarray(opened).save(os.path.join(work, "chooser.png"))
        p.xdotool("key", "Escape")
        drawn(p, None, lambda s: differs(s, opened))
        question = None
        for key in ["Up", "Down"]:
            windows = set(p.all_windows())
            p.keys(window, key)
            new = p.poll(lambda: [w for w in p.all_windows() if w not in windows], patience=2)
            if new:
                question = new[0]
            if question is not None:
                break
        if question is None:
            fail("choosing the other window asked nothing", p)
        Image.fromarray(drawn(p, question, lambda s: s.std() >= 10)).save(os.path.join(work, "question.png"))
        p.press_until_gone(question, "Return")
        # The marks go, and the window shows the other image's list.
        shot = drawn(p, None, lambda s: greens(s).sum() == 0)
        Image.fromarray(shot).save(os.path.join(work, "after-choice.png"))
        left = int(np.all(shot == GREEN, axis=2).sum())
        if left > 0:
            fail("%d green mark pixels after the other window was chosen" % left, p)
        chosen = drawn(p, window, lambda s: differs(s, filled))
        if chosen.shape == filled.shape and np.array_equal(chosen, filled):
            fail("the photometry window did not change after the choice", p)
        # Measured stars make the close ask first; the run ends here.
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    print("ok: star at %r, %d green mark pixels, gone after the chooser's change" % ((sx, sy), int(box.sum())))


if __name__ == "__main__":
    main()
