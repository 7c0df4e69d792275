#!/usr/bin/env python3
"""The batch dark and flat calibration with common frames in the real
program: the bundled sample is opened (so the target list holds it), a dark
and a flat written here are the choosers' remembered files, and
"共通ダーク/フラット補正(&M)..." ("menu:ID_BTC_COMMON_DARKFLAT") opens the
dialog; the screenshot shows it, OK calibrates the listed image in place
and closes the dialog, and the image saved afterwards holds the
dark-subtracted, flat-divided pixels with a "dark_calibration" and then a
"flat_calibration" step.

usage (on a virtual display): check_batch_common_dark_flat.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import ended, open_by_command
from program_driver import DriveError, Program, fail, saved_statements

SECTION = "Dialog\\BatchCommonDarkFlat"


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    stem = os.path.join(work, "..", os.path.basename(work))
    image = stem + "-image.fits"
    shutil.copyfile(sample, image)
    data = fits.getdata(sample).astype(np.float32)
    rng = np.random.default_rng(5)
    dark = (np.full(data.shape, max(float(np.min(data)), 0.0) * 0.25, np.float32) +
            rng.uniform(0, 2, data.shape).astype(np.float32))
    flat = rng.uniform(0.9, 1.1, data.shape).astype(np.float32) * 1000
    darkfile, flatfile = stem + "-dark.fits", stem + "-flat.fits"
    fits.PrimaryHDU(dark).writeto(darkfile, overwrite=True)
    fits.PrimaryHDU(flat).writeto(flatfile, overwrite=True)
    settings = {(SECTION, "DarkFileCheck"): "yes", (SECTION, "FlatFileCheck"): "yes",
                (SECTION, "DarkFileForFlatCheck"): "no", (SECTION, "DarkProtectedMinusCount"): "no",
                (SECTION, "DarkLibrary"): "no", (SECTION, "Result"): "2",
                ("DarkFlat", "DarkFile0"): darkfile, ("DarkFlat", "FlatFile0"): flatfile,
                ("Dialog\\DarkFlat", "FlatOffset"): "0", ("Dialog\\DarkFlat", "FlatGamma"): "1"}
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings=settings)
    except DriveError as e:
        fail(str(e))
    try:
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_COMMON_DARKFLAT", "共通ダーク/フラット補正",
                                                  "the batch dark/flat dialog")
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch dark/flat dialog", patience=30)
        if shot.std() < 10:
            fail("the batch dark/flat dialog shows no content", p)
        p.focus(dialog)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image
    Image.fromarray(shot).save(os.path.join(work, "dialog.png"))
    ended(p, alive, replies, "the dialog", ["menu:ID_BTC_COMMON_DARKFLAT"])
    if os.stat(image).st_mtime_ns == stamp:
        fail("the calibrated image was not saved")
    saved = fits.getdata(image).astype(np.float64)
    # Dark subtracted (negatives to zero), then divided by the flat over its mean.
    want = np.maximum(data.astype(np.float64) - dark, 0) / (flat / flat.astype(np.float64).mean())
    if saved.shape != want.shape or not np.allclose(saved, want, rtol=1e-4, atol=1e-2):
        fail("the saved pixels are not the calibration of the sample (up to %g off)" % np.abs(saved - want).max())
    steps = [s for s in saved_statements(image) if "_calibration(" in s]
    kinds = [("dark" if "dark_calibration(" in s else "flat") for s in steps]
    if kinds != ["dark", "flat"]:
        fail("the saved history holds %r" % steps)
    print("ok: the dialog calibrated the listed image; saved %s" % " ".join(steps))


if __name__ == "__main__":
    main()
