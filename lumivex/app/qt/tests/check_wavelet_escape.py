#!/usr/bin/env python3
"""ESC while the wavelet dialog's preview computes, on the real program:
the multi-band wavelet dialog ("menu:ID_WAVELET") on a 3000 x 3000 frame
starts its preview at once (the status bar shows its progress); ESC on the
dialog then cancels the dialog as its Cancel button does: the dialog
closes, with no message that the processing was cancelled, and the command
ends.

usage (on a virtual display): check_wavelet_escape.py LUMIVEX WORKDIR
"""
import os
import sys
import threading
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail

N = 3000


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", os.path.basename(work) + "-image.fits")
    fits.PrimaryHDU(np.random.default_rng(5).uniform(100, 200, (N, N)).astype(np.float32)).writeto(image,
                                                                                                   overwrite=True)
    # One worker thread: on an idle machine with many cores the preview of
    # the whole frame ends before a screenshot can see its progress, and ESC
    # would not come while it computes.
    os.environ["OMP_NUM_THREADS"] = "1"
    os.environ["HL_NUM_THREADS"] = "1"
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=120)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        mx, my, mw, mh = p.geometry(p.main_window())
        # The status bar, where the preview's progress shows.
        strip = (mx, my + mh - 28, mx + mw - 1, my + mh - 1)
        idle = p.settled_screenshot(what="the first view")
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_WAVELET")))
        sender.start()
        dialog = p.wait_new_window(before, "the wavelet dialog")
        if not p.name(dialog).startswith("マルチバンド・ウェーブレット"):
            fail("the new window is %r" % p.name(dialog), p)
        computing = p.changed_screenshot(idle, area=strip, what="the preview's progress")
        Image.fromarray(computing).save(os.path.join(work, "computing.png"))
        before = set(p.all_windows())
        p.keys(dialog, "Escape")
        # Gone, or a new window (the message) in its place.
        p.wait_condition(lambda: dialog not in p.all_windows() or any(w not in before for w in p.all_windows()),
                         "the dialog's answer to ESC")
        new = [p.name(w) for w in p.all_windows() if w not in before]
        shot = p.screenshot()
        Image.fromarray(shot).save(os.path.join(work, "after.png"))
        open_after = dialog in p.all_windows()
        if not open_after:
            sender.join(60)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended")
    if new:
        fail("ESC opened %r" % new)
    if open_after:
        fail("the dialog stayed open after ESC")
    if not replies:
        fail("menu:ID_WAVELET was not answered: its dialog did not end")
    print("ok: ESC during the preview closed the dialog; answered %r" % replies)


if __name__ == "__main__":
    main()
