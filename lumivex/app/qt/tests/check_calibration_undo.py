#!/usr/bin/env python3
"""Undo after the dark/flat calibration of the real program: the sample and
a dark are open; "ダーク/フラット補正(&C)..." ("menu:ID_DARKFLAT2")
subtracts the dark with OK. The docked ribbon then shows the step's undo
as an inversion ("proc:invert") later shows it, and the undo command
("menu:ID_EDIT_UNDO") takes the step back: the file saved after it holds
the sample's pixels as they were (read with astropy).

usage (on a virtual display): check_calibration_undo.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

import numpy as np
from astropy.io import fits

from check_command_states import Ribbon, changed, same
from program_driver import DriveError, Program, fail

SECTION = "Dialog\\DarkFlat"


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    data = fits.getdata(sample).astype(np.float32)
    dark = np.full(data.shape, max(float(np.min(data)), 0.0) * 0.5 + 1.0, np.float32)
    darkfile = os.path.join(work, "..", os.path.basename(work) + "-dark.fits")
    fits.PrimaryHDU(dark).writeto(darkfile, overwrite=True)
    settings = {(SECTION, "DarkFileCheck"): "1", (SECTION, "FlatFileCheck"): "0",
                (SECTION, "DarkProtectedMinusCountCheck"): "0", (SECTION, "DarkLibrary"): "0",
                ("DarkFlat", "DarkFile"): os.path.basename(darkfile)}
    p = None
    try:
        p = Program(lumivex, os.path.join(work, "run"), [darkfile, image], settings=settings, timeout=200)
        p.xdotool("mousemove", "5", "5")  # nothing hovered
        ribbon = Ribbon(p)
        opened, _ = ribbon.band(what="the ribbon of the opened image")
        replies = []
        p.focus(p.main_window())
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_DARKFLAT2")))
        sender.start()
        dialog = p.wait_new_window(before, "the dark/flat dialog")
        if not p.name(dialog).startswith("ダーク/フラット補正"):
            fail("the new window is %r" % p.name(dialog), p)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the dark/flat dialog")
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        if replies[-1:] != [b"1\n"]:
            fail("menu:ID_DARKFLAT2 was answered %r" % replies, p)
        p.xdotool("mousemove", "5", "5")
        calibrated, _ = ribbon.band(accept=lambda b: not same(b, opened), what="the ribbon after the calibration")
        if p.take("menu:ID_EDIT_UNDO") != b"1\n":
            fail("the undo command was answered otherwise", p)
        p.save(image, os.stat(image).st_mtime_ns, replies)
        undone = fits.getdata(image).astype(np.float32)
        # The look of a step that can be undone, in this run.
        if p.take("proc:invert") != b"1\n":
            fail("the inversion was refused", p)
        stepped, _ = ribbon.band(accept=lambda b: not same(b, opened), what="the ribbon after the inversion")
        if same(calibrated, opened) or not same(calibrated, stepped):
            fail("after the calibration the ribbon does not show the step's undo (%.1f %% of its band differ "
                 "from the ribbon after an inversion)" % (changed(calibrated, stepped) * 100), p)
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not np.array_equal(undone, data):
        fail("after the undo the saved pixels are not the sample's (up to %g off)" % float(np.abs(undone - data).max()))
    print("ok: the ribbon showed the calibration's undo, which gave the pixels back")


if __name__ == "__main__":
    main()
