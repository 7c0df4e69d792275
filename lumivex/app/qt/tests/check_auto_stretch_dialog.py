#!/usr/bin/env python3
"""The auto stretch dialog of the real program, opened as a user opens it
("menu:ID_AUTOSTRETCH", "オートストレッチ(&U)..."): on a colour copy of
the sample the window appears with its title and content, its background
tool button shows its picture (the dark sky under the gold dashed frame),
and Escape closes it with the program still running.

usage (on a virtual display): check_auto_stretch_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail


def icon_pixels(shot):
    """The pixels of the background tool's picture: its dark sky and the
    gold of its dashed frame, colours the dialog draws nowhere else."""
    rgb = shot[:, :, :3].astype(int)
    sky = np.abs(rgb - np.array([0x20, 0x28, 0x40])).sum(axis=2) < 24
    # Gold, or gold blended with the sky where the picture is drawn small.
    r, g, b = rgb[:, :, 0], rgb[:, :, 1], rgb[:, :, 2]
    frame = (r > 120) & (r - b > 60) & (g - b > 40)
    return int(np.count_nonzero(sky)), int(np.count_nonzero(frame))


def shows_icon(shot):
    sky, frame = icon_pixels(shot)
    return sky >= 30 and frame >= 8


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
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_AUTOSTRETCH")))
        sender.start()
        dialog = p.wait_new_window(before, "the auto stretch dialog")
        title = p.name(dialog)
        if not title.startswith("オートストレッチ"):
            fail("the new window is %r" % title, p)
        # A dialog just mapped may not be drawn yet; without the picture the
        # wait gives up after a few seconds and the counts below tell.
        shot = p.settled_screenshot(dialog, shows_icon, "the auto stretch dialog", patience=10)
        if shot.std() < 10:
            fail("the auto stretch dialog shows no content", p)
        sky, frame = icon_pixels(shot)
        p.focus(dialog)
        p.press_until_gone(dialog, "Escape")
        p.join(sender)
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
    if not shows_icon(shot):
        fail("the background tool button shows no picture: %d sky and %d frame pixels (dialog.png)" % (sky, frame))
    print("ok: %s opened with the background tool's picture (%d sky, %d frame pixels) and closed; answered %r" %
          (title, sky, frame, replies[0]))


if __name__ == "__main__":
    main()
