#!/usr/bin/env python3
"""The Fourier transform dialog of the real program on an image whose
transform square is one pixel (2 x 1: the square is its centre pixel),
driven as a user drives it: "menu:ID_FOURIER" and OK end without any
message, and the two new windows hold, saved and read by astropy, the
transform of that pixel: its value as the real part, 0 as the imaginary.

usage (on a virtual display): check_fourier_one_pixel.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail

VALUE = 777.0


def main():
    lumivex, work = sys.argv[1:3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = os.path.join(work, "pair.fits")
    # The centre of a 2 x 1 image is its second pixel.
    fits.PrimaryHDU(np.array([[5.0, VALUE]], dtype=np.float32)).writeto(image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    saved = []
    try:
        main_window = p.main_window()
        replies = []
        dialog, sender = p.open_by_command("menu:ID_FOURIER", "the Fourier transform dialog", replies)
        if not p.name(dialog).startswith("フーリエ変換"):
            fail("the new window is %r" % p.name(dialog), p)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the Fourier transform dialog")
        before = set(p.all_windows())

        def shown():
            return [w for w in p.all_windows() if w not in before]

        # The command answers once the dialog's run has ended; a message
        # box of the run comes first, over the dialog, and holds it back.
        p.press_until_gone(dialog, "Return", shown)
        p.poll(lambda: not sender.is_alive() or shown())
        if shown():
            fail("the run showed a window %r" % [p.name(w) for w in shown()], p)
        if replies != [b"1\n"]:
            fail("menu:ID_FOURIER was answered %r" % replies, p)
        # The two new windows, the last made first.
        for n in range(2):
            target = os.path.join(work, "saved-%d.fits" % n)
            p.focus(main_window)
            p.save_as(target, replies)
            saved.append(fits.getdata(target))
            p.keys(main_window, "ctrl+Tab")
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    parts = sorted(float(d[0, 0]) for d in saved if d.shape == (1, 1))
    shapes = sorted(d.shape for d in saved)
    if shapes != [(1, 1), (1, 1)]:
        fail("the saved windows have the shapes %r: %r" % (shapes, [d.tolist() for d in saved]))
    if parts != [0.0, VALUE]:
        fail("the transform windows hold %r, not 0 and %g" % (parts, VALUE))
    print("ok: the one-pixel transform is %r with no message" % parts)


if __name__ == "__main__":
    main()
