#!/usr/bin/env python3
"""The batch hot and cool pixel removal in the real program with a list the
chosen form cannot take whole: a colour image (a hot pixel of 9000 on all
three planes) and a monochrome frame are open, the frame active, so the
dialog ("menu:ID_BTC_NOISECUT") takes the colour-filter form (RGGB, chosen
by hand). OK corrects the frame, whose save holds one
"defective_pixel_correction" step with the pattern and no longer the
planted pixel; the colour image cannot take that form, so the run ends
with one box naming it, and it is left unmarked: quitting asks nothing and
ends the program, its file as it was.

usage (on a virtual display): check_batch_noise_cut_forms.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from batch_files import ended, keep, open_by_command, run
from program_driver import BOX_CAPTION, DriveError, Program, digest, fail, saved_statements

HOT = (10, 12)  # (x, y), on a red site of RGGB


def quit_unasked(p):
    """Sends the exit command and waits for the program to end; a box on
    the way is a save question."""
    threading.Thread(target=lambda: p.take("menu:ID_APP_EXIT"), daemon=True).start()
    while p.alive():
        if p.windows(BOX_CAPTION):
            return False
        p._check_time("the exit did not end the program")
        time.sleep(0.1)
    return True


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    rng = np.random.default_rng(11)
    mono_data = rng.normal(1000, 5, (30, 40)).astype(np.float32)
    mono_data[HOT[1], HOT[0]] = 9000
    colour_data = rng.normal(1000, 5, (3, 30, 40)).astype(np.float32)
    colour_data[:, HOT[1], HOT[0]] = 9000
    mono, colour = os.path.join(files, "mono.fits"), os.path.join(files, "colour.fits")
    fits.PrimaryHDU(mono_data).writeto(mono)
    fits.PrimaryHDU(colour_data).writeto(colour)
    colour_sum = digest(colour)
    stamp = os.stat(mono).st_mtime_ns
    settings = {("Dialog\\NoiseCut", "CFA"): "yes", ("Dialog\\NoiseCut", "CFAAuto"): "1",
                ("Dialog\\NoiseCut", "CFAType"): "1"}
    p = None
    try:
        # The last one opened is active: the dialog's image.
        p = Program(lumivex, work, [colour, mono], settings=settings, timeout=150)
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_NOISECUT", "ホット/クールピクセル除去：バッチ",
                                                  "the batch hot/cool pixel dialog")
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch hot/cool pixel dialog")
        keep(shot, os.path.join(work, "dialog.png"))
        answered = run(p, dialog, lambda: True, "the batch hot/cool pixel removal")
        p.join(sender)
        p.save(mono, stamp, replies)
        alive = p.alive()
        unasked = quit_unasked(p) if alive else False
    except DriveError as e:
        fail(str(e), p)
    for i, (title, picture) in enumerate(answered):
        keep(picture, os.path.join(work, "answered%d.png" % i))
    ended(p, alive, replies, "the batch", ["menu:ID_BTC_NOISECUT", "menu:ID_FILE_SAVE"])
    if [t for t, _ in answered] != [BOX_CAPTION]:
        fail("the run showed %r, not one box naming the colour image" % [t for t, _ in answered])
    if not unasked:
        fail("quitting asked to save: the colour image was marked changed")
    if digest(colour) != colour_sum:
        fail("the colour image's file changed")
    if os.stat(mono).st_mtime_ns == stamp:
        fail("the corrected frame was not saved")
    steps = [s for s in saved_statements(mono) if "defective_pixel_correction" in s]
    if len(steps) != 1 or "cfa=" not in steps[0]:
        fail("the saved history holds %r" % saved_statements(mono))
    got = fits.getdata(mono).astype(np.float32)
    if got.shape != mono_data.shape or got[HOT[1], HOT[0]] >= 2000:
        fail("the planted hot pixel of the frame stayed")
    print("ok: the frame corrected (%s), the colour image named, unmarked and unchanged" % steps[0])


if __name__ == "__main__":
    main()
