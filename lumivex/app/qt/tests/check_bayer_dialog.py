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
import time

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail, saved_statements


def colourful(shot):
    """The number of pixels whose channels differ clearly."""
    s = shot.astype(int)
    return int(np.count_nonzero(s.max(axis=2) - s.min(axis=2) > 24))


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
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_BAYER_TO_RGB")))
        sender.start()
        dialog = p.wait_new_window(before, "the Bayer-to-RGB dialog")
        if not p.name(dialog).startswith("ベイヤー・RGB変換"):
            fail("the new window is %r" % p.name(dialog), p)
        time.sleep(0.3)
        shot = p.screenshot(dialog)
        if shot.std() < 10:
            fail("the dialog shows no content", p)
        p.focus(dialog)
        # The filter group's mnemonic reaches its first radio; the arrow
        # moves to "手動", Tab to the list, the arrow to its second row.
        p.keys(dialog, "alt+c")
        time.sleep(0.2)
        p.keys(dialog, "Down")
        time.sleep(0.2)
        p.keys(dialog, "Tab")
        time.sleep(0.2)
        p.keys(dialog, "Down")
        time.sleep(0.3)
        chosen_shot = p.screenshot(dialog)
        p.press_until_gone(dialog, "Return")
        sender.join(30)
        if replies != [b"1\n"]:
            fail("menu:ID_BAYER_TO_RGB was answered %r" % replies, p)
        time.sleep(0.5)
        after_shot = p.screenshot(main_window)
        written = os.stat(image).st_mtime_ns
        before_save = set(p.all_windows())
        if p.command("menu:ID_FILE_SAVE").strip() != b"1":
            fail("the save command was refused", p)
        options = p.wait_new_window(before_save, "the FITS options")
        time.sleep(0.3)
        p.press_until_gone(options, "Return")
        for _ in range(300):
            if os.stat(image).st_mtime_ns != written:
                break
            time.sleep(0.1)
        else:
            fail("the save wrote nothing", p)
        time.sleep(0.5)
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
