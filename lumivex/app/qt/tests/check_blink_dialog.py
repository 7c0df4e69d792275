#!/usr/bin/env python3
"""The blink comparator of the real program, opened as a user opens it
("menu:ID_BLINK", "ブリンクコンパレータ(&B)...") with the sample and a copy
of it shifted by 40 pixels open. With a long switch time typed in, start
shows the two frames in turn in the current view: the screen alternates
between a picture unlike the first one (the shifted frame) and the first
picture again. Closing the comparator while it blinks leaves the view as
it was before it opened, and the program running.

usage (on a virtual display): check_blink_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

import numpy as np
from astropy.io import fits

from check_ribbon_captions import ribbon_bottom
from dialog_check import changed
from program_driver import DriveError, Program, fail

SHIFT = 40
LEVEL = 30  # a screen pixel counts as different above this
PIXELS = 200  # this many different pixels make another picture


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    first = os.path.join(work, "..", os.path.basename(work) + "-a.fits")
    second = os.path.join(work, "..", os.path.basename(work) + "-b.fits")
    shutil.copyfile(sample, first)
    with fits.open(sample) as hdus:
        data = np.roll(hdus[0].data, SHIFT, axis=-1)
        fits.PrimaryHDU(data, hdus[0].header).writeto(second, overwrite=True)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [second, first])
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the views")
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BLINK")))
        sender.start()
        dialog = p.wait_new_window(before, "the blink comparator")
        if not p.name(dialog).startswith("ブリンクコンパレータ"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the blink comparator")
        # "切り替え時間(&T)：" reaches the edit; a long switch time keeps each
        # frame on screen long enough to be read.
        p.keys(dialog, "alt+t", "ctrl+a")
        p.type(dialog, "1500")
        p.keys(dialog, "alt+s")

        # The comparator's own window is left out of the comparisons.
        mx, my, _, _ = p.geometry(main_window)
        dx, dy, dw, dh = p.geometry(dialog)

        # So is the ribbon, whose buttons follow the commands' states (a
        # running comparator greys them).
        ribbon = ribbon_bottom(before_shot)

        def masked(s):
            s = s.copy()
            s[max(0, dy - my):max(0, dy - my + dh), max(0, dx - mx):max(0, dx - mx + dw)] = 0
            s[:ribbon] = 0
            return s

        def other(s):
            return changed(masked(before_shot), masked(s), LEVEL) >= PIXELS

        shifted = p.settled_screenshot(main_window, other, "the shifted frame", 30)
        if not other(shifted):
            fail("the shifted frame never showed", p)
        again = p.settled_screenshot(main_window, lambda s: not other(s), "the current frame again", 30)
        if other(again):
            fail("the current frame did not come back", p)
        shifted_again = p.settled_screenshot(main_window, other, "the shifted frame again", 30)
        if not other(shifted_again):
            fail("the frames did not alternate", p)
        # Closed while it blinks.
        p.keys(dialog, "alt+c")
        p.wait_gone(dialog)
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, what="the view after closing")
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    from PIL import Image

    for name, picture in (("before", before_shot), ("dialog", shot), ("shifted", shifted), ("again", again),
                          ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if not alive:
        fail("the program ended during the comparator")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_BLINK was answered %r" % replies)
    if shot.std() < 10:
        fail("the blink comparator shows no content")
    n = changed(before_shot, after_shot, LEVEL)
    if n >= PIXELS:
        fail("closing left %d view pixels changed" % n)
    print("ok: the frames alternated (%d pixels apart); closing restored the view" %
          changed(masked(before_shot), masked(shifted), LEVEL))


if __name__ == "__main__":
    main()
