#!/usr/bin/env python3
"""A save back writes the type its FITS options chose, in the real program
as a person drives it. A 16-bit file made by astropy is opened, blurred
through "ぼかし(&L)..." ("menu:ID_BLUR", a Gaussian of radius 2.5), which
leaves its values between the file's steps (the options then offer 実数),
and saved over itself by Ctrl+S with 整数 and 16 ビット clicked on
「FITS保存設定」 and Return: no question, and astropy reads BITPIX 16,
values changed by the blur within the original's range; fitsverify finds
nothing.

usage (on a virtual display): check_fits_save_back_chosen_type.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from program_driver import DriveError, digest, fail, reported_boxes

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
from save_back_checks import exit_cleanly, saved_unasked, start  # noqa: E402
from save_back_files import fitsverify_clean  # noqa: E402 - found through the path above

SHAPE = (40, 50)
# Where the FITS save options show 整数 and 16 ビット.
INTEGER, SIXTEEN_BITS = (50, 55), (140, 128)


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    path = os.path.join(files, "frame16.fits")
    rng = np.random.default_rng(5)
    data = rng.integers(-30000, 30000, SHAPE).astype(np.int16)
    fits.PrimaryHDU(data).writeto(path)
    original = digest(path)
    settings = {("Dialog\\Blur", "Filter"): "3", ("Dialog\\Blur", "WeightRGB"): "4", ("Dialog\\Blur", "Channel"): "0"}
    p = None
    try:
        p, report, _ = start(lumivex, work, "chosen", path, settings=settings)
        window = p.main_window()
        main_name = p.name(window)
        p.focus(window)
        replies = []
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BLUR")))
        sender.start()
        dialog = p.wait_new_window(before, "the blur dialog")
        if not p.name(dialog).startswith("ぼかし"):
            fail("the new window is %r" % p.name(dialog), p)
        p.focus(dialog)
        # The radius field holds the focus when the dialog opens.
        p.keys(dialog, "ctrl+a")
        p.type(dialog, "2.5")
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        # Ctrl+S, pressed again while the blur may still be at work.
        before = set(p.all_windows())
        options = None
        while not options:
            p.keys(window, "ctrl+s")
            shown = p.poll(lambda: [w for w in p.all_windows() if w not in before and p.name(w) != main_name],
                           patience=10)
            options = shown[-1] if shown else None
            if time.time() > p.deadline:
                fail("Ctrl+S opened no window", p)
        if p.name(options) != "FITS保存設定":
            fail("Ctrl+S opened %r, not the FITS save options" % p.name(options), p)
        x, y, _, _ = p.geometry(options)
        p.focus(options)
        for at in (INTEGER, SIXTEEN_BITS):
            p.xdotool("mousemove", str(x + at[0]), str(y + at[1]))
            p.xdotool("click", "1")
        before = set(p.all_windows()) - {options}
        p.press_until_gone(options, "Return")
        saved_unasked(p, before, main_name, lambda: digest(path) != original, report)
        p.wait_file(path)
        boxes = reported_boxes(report)
        exit_cleanly(p)
    except DriveError as e:
        fail(str(e), p)
    if boxes:
        fail("the save asked %r" % [b["text"] for b in boxes])
    with fits.open(path) as f:
        bitpix, values = f[0].header["BITPIX"], np.asarray(f[0].data, np.float64)
    if bitpix != 16:
        fail("Ctrl+S with 整数 16 ビット chosen wrote BITPIX %d" % bitpix)
    if values.shape != SHAPE or np.array_equal(values, data) or values.min() < data.min() or values.max() > data.max():
        fail("the saved values are not the blurred image's: %g ... %g" % (values.min(), values.max()))
    if not fitsverify_clean(path):
        fail("fitsverify finds fault with %s" % path)
    print("ok: Ctrl+S of a blurred 16-bit file with 整数 16 ビット chosen wrote BITPIX 16, unasked")


if __name__ == "__main__":
    main()
