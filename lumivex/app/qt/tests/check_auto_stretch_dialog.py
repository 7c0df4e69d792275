#!/usr/bin/env python3
"""The auto stretch dialog of the real program, opened as a user opens it
("menu:ID_AUTOSTRETCH", "オートストレッチ(&U)..."): on a colour copy of
the sample the window appears with its title and content, and Escape closes it with the program still running.

usage (on a virtual display): check_auto_stretch_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    # The command wants a colour image: the sample's plane three times,
    # each colour on its own sky level.
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    with fits.open(sample) as f:
        grey = f[0].data.astype(np.float32)
    cube = np.stack([grey, grey * 0.9 + 50, grey * 1.1 + 20]).astype(np.float32)
    fits.PrimaryHDU(cube).writeto(image, overwrite=True)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_AUTOSTRETCH")))
        sender.start()
        dialog = p.wait_new_window(before, "the auto stretch dialog")
        title = p.name(dialog)
        if not title.startswith("オートストレッチ"):
            fail("the new window is %r" % title, p)
        shot = p.screenshot(dialog)
        if shot.std() < 10:
            fail("the auto stretch dialog shows no content", p)
        p.focus(dialog)
        p.press_until_gone(dialog, "Escape")
        sender.join(30)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies:
        fail("menu:ID_AUTOSTRETCH was not answered")
    from PIL import Image
    Image.fromarray(shot).save(os.path.join(work, "dialog.png"))
    print("ok: %s opened and closed; answered %r" % (title, replies[0]))


if __name__ == "__main__":
    main()
