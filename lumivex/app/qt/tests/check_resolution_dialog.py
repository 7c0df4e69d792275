#!/usr/bin/env python3
"""The resolution dialog of the real program, opened as a user opens it
("menu:ID_RESOLUTION", "画像解像度(&R)..."): with the aspect fixed (the
settings of a fresh run) a width typed into its first field sets the
height, OK resamples the image (the view shrinks), and the saved file holds
the change_resolution statement with the typed size.

usage (on a virtual display): check_resolution_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import shutil
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail, saved_statements


def lit(shot):
    """The number of pixels brighter than the dark scheme's background."""
    return int(np.count_nonzero(shot.astype(int).max(axis=2) > 60))


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    height, width = fits.getdata(image).shape[-2:]
    typed = width // 2
    expect_height = int(typed * (height / width))
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_RESOLUTION")))
        sender.start()
        dialog = p.wait_new_window(before, "the resolution dialog")
        if not p.name(dialog).startswith("画像解像度"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the resolution dialog")
        if shot.std() < 10:
            fail("the resolution dialog shows no content", p)
        # The width field holds the focus when the dialog opens.
        p.focus(dialog)
        p.keys(dialog, "End", "shift+Home")
        p.type(dialog, "%d" % typed)
        typed_shot = p.screenshot(dialog)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        if replies != [b"1\n"]:
            fail("menu:ID_RESOLUTION was answered %r" % replies, p)
        after_shot = p.settled_screenshot(main_window, lambda s: lit(s) < lit(before_shot), "the view", 30)
        written = os.stat(image).st_mtime_ns
        before_save = set(p.all_windows())
        if p.take("menu:ID_FILE_SAVE").strip() != b"1":
            fail("the save command was refused", p)
        options = p.wait_new_window(before_save, "the FITS options")
        p.press_until_gone(options, "Return")
        deadline = time.time() + p.patience(40)
        while time.time() < deadline:
            if os.stat(image).st_mtime_ns != written:
                break
            time.sleep(0.1)
        else:
            fail("the save wrote nothing", p)
        # The writer may still be writing in place: read once it has ended.
        p.wait_file(image)
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("typed", typed_shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    saved = fits.getdata(image)
    if saved.shape[-2:] != (expect_height, typed):
        fail("the saved image is %s, expected %d x %d" % (saved.shape, typed, expect_height))
    # The view shows the smaller image: fewer lit pixels than before.
    if not lit(after_shot) < lit(before_shot):
        fail("the view did not shrink: %d lit pixels before, %d after" % (lit(before_shot), lit(after_shot)))
    found = [s for s in saved_statements(image) if "change_resolution" in s]
    if not found:
        fail("no change_resolution statement in %r" % saved_statements(image))
    args = {k.arg: k.value for k in ast.parse(found[-1]).body[0].value.keywords}
    got = (ast.literal_eval(args["width"]), ast.literal_eval(args["height"]))
    if got != (typed, expect_height):
        fail("the statement %r records %r, expected %r" % (found[-1], got, (typed, expect_height)))
    print("ok: %d x %d resampled to %d x %d, %s" % (width, height, typed, expect_height, found[-1]))


if __name__ == "__main__":
    main()
