#!/usr/bin/env python3
"""The Bayer-to-RGB dialog of the real program, opened as a user opens it
("menu:ID_BAYER_TO_RGB", "ベイヤー・RGB変換(&Y)..."), on the sample given an
RGGB Bayer card: the filter is switched to manual and GRBG chosen from the
list by keyboard, OK develops the mosaic (the view turns colour), and the
saved file holds the development's statement with the chosen pattern.

usage (on a virtual display): check_bayer_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail, saved_statements


def colourful(shot):
    """The number of pixels whose channels differ clearly."""
    s = shot.astype(int)
    return int(np.count_nonzero(s.max(axis=2) - s.min(axis=2) > 24))


def changed_window(p, window, before):
    """The window's picture once it differs from before and has settled, or
    its picture after a while (a key that shows nothing is taken too)."""
    return p.settled_screenshot(window, accept=lambda s: s.shape != before.shape or not np.array_equal(s, before),
                                what="the dialog after a key", patience=10)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    with fits.open(sample) as hdul:
        hdul[0].header["BAYERPAT"] = "RGGB"
        hdul.writeto(image, overwrite=True)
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
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BAYER_TO_RGB")))
        sender.start()
        dialog = p.wait_new_window(before, "the Bayer-to-RGB dialog")
        if not p.name(dialog).startswith("ベイヤー・RGB変換"):
            fail("the new window is %r" % p.name(dialog), p)
        # A window just mapped may not be drawn yet; a picture still blank
        # after a while is reported below.
        shot = p.settled_screenshot(dialog, accept=lambda s: s.std() >= 10, what="the dialog", patience=30)
        if shot.std() < 10:
            fail("the dialog shows no content", p)
        p.focus(dialog)
        # The filter group's mnemonic reaches its first radio; the arrow
        # moves to "手動", Tab to the list, the arrow to its second row.
        # Each key shows in the dialog (the focus frame, the checked radio,
        # the selected row): the next goes once the dialog has changed.
        chosen_shot = shot
        for k in ("alt+c", "Down", "Tab", "Down"):
            p.keys(dialog, k)
            chosen_shot = changed_window(p, dialog, chosen_shot)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        if replies != [b"1\n"]:
            fail("menu:ID_BAYER_TO_RGB was answered %r" % replies, p)
        # The view shows the converted image once redrawn; a view still grey
        # after a while is reported below.
        after_shot = p.settled_screenshot(main_window, accept=lambda s: colourful(s) > colourful(before_shot),
                                          what="the converted view", patience=60)
        written = os.stat(image).st_mtime_ns
        before_save = set(p.all_windows())
        if p.take("menu:ID_FILE_SAVE").strip() != b"1":
            fail("the save command was refused", p)
        options = p.wait_new_window(before_save, "the FITS options")
        p.press_until_gone(options, "Return")
        if not p.poll(lambda: os.stat(image).st_mtime_ns != written, patience=30):
            fail("the save wrote nothing", p)
        p.wait_file(image)
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("chosen", chosen_shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    saved = fits.getdata(image)
    if saved.ndim != 3 or saved.shape[0] != 3:
        fail("the saved image is %s, expected three planes" % (saved.shape,))
    if not colourful(after_shot) > colourful(before_shot):
        fail("the view shows no colour: %d coloured pixels before, %d after"
             % (colourful(before_shot), colourful(after_shot)))
    found = [s for s in saved_statements(image) if "bayer_to_rgb" in s]
    if not found:
        fail("no bayer_to_rgb statement in %r" % saved_statements(image))
    if "GRBG" not in found[-1]:
        fail("the statement %r does not record the chosen pattern GRBG" % found[-1])
    print("ok:", found[-1][:160])


if __name__ == "__main__":
    main()
