#!/usr/bin/env python3
"""The level dialog of the real program, opened as a user opens it
("menu:ID_IMG_LVL", "レベル調整(&L)..."): a minimum typed into its first field
and OK darken the image view as the new display levels say (pixels below
the minimum go black), and the command answers that it ran.

usage (on a virtual display): check_level_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program


def fail(message, p=None):
    print("FAIL:", message)
    if p:
        print(p.log())
        p.kill()
    sys.exit(1)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    data = fits.getdata(image).astype(np.float64)
    # Above the 99th percentile only the stars' cores stay lit: their halos
    # go black whatever levels the image opened with.
    minimum = float(np.percentile(data, 99))
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.screenshot(main_window)
        before = set(p.all_windows())
        replies = []
        # The modeless dialog runs inside the command: its answer comes when
        # the dialog has closed.
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_IMG_LVL")))
        sender.start()
        dialog = p.wait_new_window(before, "the level dialog")
        if not p.name(dialog).startswith("レベル調整"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.screenshot(dialog)
        if shot.std() < 10:
            fail("the level dialog shows no content", p)
        # Into the minimum field through its label's mnemonic "最小値(&I)".
        p.focus(dialog)
        # CTRL keys go to the image window while a preview dialog runs.
        p.keys(dialog, "alt+i", "End", "shift+Home")
        p.type(dialog, "%g" % minimum)
        typed = p.screenshot(dialog)
        p.press_until_gone(dialog, "Return")
        sender.join(30)
        after_shot = p.screenshot(main_window)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    # The changed levels make the document one to save: the program's
    # question at exit is another check's business.
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if replies != [b"1\n"]:
        fail("menu:ID_IMG_LVL was answered %r" % replies)
    if before_shot.shape != after_shot.shape:
        fail("the main window changed its size")
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("typed", typed), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    before_grey = before_shot.astype(int).max(axis=2)
    after_grey = after_shot.astype(int).max(axis=2)
    darker = int(np.count_nonzero(after_grey < before_grey - 30))
    lighter = int(np.count_nonzero(after_grey > before_grey + 30))
    if darker < 200 or lighter > darker // 20:
        fail("the view did not follow the minimum %g: %d pixels darker, %d lighter" % (minimum, darker, lighter))
    print("ok: minimum %g darkened %d pixels of the view (%d lighter)" % (minimum, darker, lighter))


if __name__ == "__main__":
    main()
