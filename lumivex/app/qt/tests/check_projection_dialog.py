#!/usr/bin/env python3
"""The planetary map projection of the real program, opened as a user opens
it ("menu:ID_PLANET_EXPANSION"): the new image's size is confirmed, the
projection window "惑星展開図" shows its controls, and OK leaves the map in a
new window over the image.

usage (on a virtual display): check_projection_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

import numpy as np

from program_driver import DriveError, Program, fail


def changed(before, after):
    """Pixels that differ below the ribbon, where the image windows are."""
    if before.shape != after.shape:
        return before.size
    top = before.shape[0] // 6
    d = np.abs(after[top:].astype(int) - before[top:].astype(int)).max(axis=2)
    return int(np.count_nonzero(d > 2))


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        main_window = p.main_window()
        p.focus(main_window)
        first = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_PLANET_EXPANSION")))
        sender.start()
        # The new image's title and size come first.
        size = p.wait_new_window(before, "the new image's size")
        before = set(p.all_windows())
        p.focus(size)
        p.press_until_gone(size, "Return")
        dialog = p.wait_new_window(before, "the projection dialog")
        if not p.name(dialog).startswith("惑星展開図"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the projection dialog")
        p.focus(dialog)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after = p.settled_screenshot(main_window, lambda s: changed(first, s) >= 200, "the map window", 30)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    from PIL import Image

    for name, picture in (("before", first), ("dialog", shot), ("after", after)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if shot.std() < 10:
        fail("the projection dialog shows no content")
    if replies != [b"1\n"]:
        fail("menu:ID_PLANET_EXPANSION was answered %r" % replies)
    n = changed(first, after)
    if n < 200:
        fail("no map window after OK: %d pixels changed" % n)
    print("ok: %d pixels changed with the map window" % n)


if __name__ == "__main__":
    main()
