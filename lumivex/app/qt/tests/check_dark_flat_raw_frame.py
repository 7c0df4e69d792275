#!/usr/bin/env python3
"""A camera raw file as the dark of the dark/flat calibration in the real
program: the dark chooser holds a synthetic DNG (its remembered file), the
light is a FITS frame of the DNG's size; "menu:ID_DARKFLAT2" and Return
(OK) ask the DNG's load question before the dark is read, Return answers
it (the Bayer mosaic, as it stands), and the calibration subtracts the
mosaic: the file saved afterwards holds one "dark_calibration" step and
lies below the light everywhere the mosaic is above 0.

usage (on a virtual display): check_dark_flat_raw_frame.py LUMIVEX MAKE_DNG_FIXTURES CHECK_SAVED_HISTORY WORKDIR
"""
import importlib.util
import os
import pathlib
import shutil
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail

SECTION = "Dialog\\DarkFlat"


def history_statements(path, check_saved):
    sys.path.insert(0, os.path.dirname(check_saved))
    import check_saved_history
    cards = [c.image for c in fits.getheader(path).cards if c.keyword == "HISTORY"]
    return [s for _, block in check_saved_history.blocks_of(cards) for s in block]


def main():
    lumivex, make_fixtures, check_saved, work = sys.argv[1:5]
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    found = importlib.util.spec_from_file_location("make_fixtures", make_fixtures)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    dark = os.path.join(work, "dark.dng")
    pathlib.Path(dark).write_bytes(module.dng("RGGB"))
    light = np.full((module.H, module.W), 20000.0, np.float32)
    light += np.random.default_rng(5).uniform(0, 50, light.shape).astype(np.float32)
    image = os.path.join(work, "light.fits")
    fits.PrimaryHDU(light).writeto(image)
    settings = {(SECTION, "DarkFileCheck"): "1", (SECTION, "FlatFileCheck"): "0",
                (SECTION, "DarkProtectedMinusCountCheck"): "0", (SECTION, "DarkLibrary"): "0",
                ("DarkFlat", "DarkFile0"): dark}
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings=settings)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_DARKFLAT2")))
        sender.start()
        dialog = p.wait_new_window(before, "the dark/flat dialog")
        if not p.name(dialog).startswith("ダーク/フラット補正"):
            fail("the new window is %r" % p.name(dialog), p)
        p.focus(dialog)
        p.keys(dialog, "Return")
        question = p.wait_window("DNG形式・読み込み設定 \\[ dark.dng \\]", "the dark's load question")
        p.press_until_gone(question, "Return")
        p.wait_gone(dialog)
        p.join(sender)
        p.save(image, stamp, replies)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        p.kill()
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_DARKFLAT2 was answered %r" % replies)
    if os.stat(image).st_mtime_ns == stamp:
        fail("the calibrated image was not saved")
    saved = fits.getdata(image).astype(np.float32)
    if saved.shape != light.shape:
        fail("the saved image is %r, not %r" % (saved.shape, light.shape))
    # The mosaic's samples are 100 + x + 10 y before the reader's scaling:
    # above 0 everywhere, so every pixel loses something.
    if not (saved < light).all():
        fail("%d pixels kept their light value" % int(np.count_nonzero(saved >= light)))
    steps = [s for s in history_statements(image, check_saved) if "dark_calibration" in s]
    if len(steps) != 1:
        fail("the saved history holds %d dark calibration steps" % len(steps))
    print("ok: the DNG dark was asked about and subtracted (%.1f to %.1f); %s" %
          (float((light - saved).min()), float((light - saved).max()), steps[0]))


if __name__ == "__main__":
    main()
