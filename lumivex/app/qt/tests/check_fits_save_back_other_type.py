#!/usr/bin/env python3
"""A save back in another integer type keeps every value of a scaled FITS
file, or asks first, in the real program. The 16-bit file made by astropy
with BSCALE 0.1 (-150.0 ... 150.0 in steps of 0.1), opened and flipped
(左右反転); Ctrl+S, and on the FITS save options (整数, the file's 16 ビット
offered) Right to 32 ビット, Return: nothing asked, and astropy finds BITPIX
32 with BSCALE 0.1 and stored values that give exactly the mirror of the
values held; fitsverify finds nothing. The same file with Left to 8 ビット,
whose 8 bits hold none of that grid: the question names the 16-bit data and
the file, Return (No, the default) keeps the file byte for byte, and the
image is still changed (Ctrl+W asks to save; N closes it unsaved).

usage (on a virtual display): check_fits_save_back_other_type.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
import save_back_files  # noqa: E402 - found through the path above
from program_driver import DriveError, digest, fail  # noqa: E402
from save_back_checks import (answer_no, closed_unsaved_and_kept, exit_cleanly, flip_and_save,  # noqa: E402
                              saved_unasked, start)

KIND = "fits16scaled"


def made(work, name):
    files = os.path.join(work, name)
    os.makedirs(files)
    path = os.path.join(files, KIND + ".fits")
    save_back_files.make(KIND, path)
    return path


def wider(program, work):
    path = made(work, "wider")
    original = digest(path)
    p = None
    try:
        p, report, commands = start(program, work, "wider", path)
        window = p.main_window()
        main = p.name(window)
        before = flip_and_save(p, window, commands, "FITS", ("alt+b", "Right"))
        saved_unasked(p, before, main, lambda: digest(path) != original, report, "32 ビット: ")
        exit_cleanly(p, "32 ビット: ")
    except DriveError as e:
        fail("32 ビット: %s" % e, p)
    finally:
        if p:
            p.kill()
    with open(path + ".cards") as f:
        bscale, bzero = (float(c) for c in f.read().split()[1:])
    wrong = save_back_files.form_differs(path, np.load(path + ".held.npy"), (32, bscale, bzero))
    if wrong:
        fail("32 ビット: %s" % wrong)


def narrower(program, work):
    path = made(work, "narrower")
    with open(path, "rb") as f:
        original = f.read()
    p = None
    try:
        p, report, commands = start(program, work, "narrower", path)
        window = p.main_window()
        main = p.name(window)
        before = flip_and_save(p, window, commands, "FITS", ("alt+b", "Left"))

        def changed():
            with open(path, "rb") as f:
                return f.read() != original

        texts = [b["text"] for b in answer_no(p, before, main, report, changed, "FITS", "file", "8 ビット: ")]
        # The box breaks a long line (a deep work folder's path) where it likes.
        if not texts or "16 ビット符号付き整数のデータ (8 ビット整数で保存されます)" not in texts[-1] or \
                path not in texts[-1].replace("\n", ""):
            fail("8 ビット: the question does not name the 16-bit data and the file: %r" % texts, p)
        closed_unsaved_and_kept(p, window, report, len(texts), changed, "No at the question changed the file",
                                "8 ビット: ")
    except DriveError as e:
        fail("8 ビット: %s" % e, p)
    finally:
        if p:
            p.kill()


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    wider(program, work)
    narrower(program, work)
    print("ok: at 32 ビット the scaled FITS kept every value on its BSCALE 0.1 grid; at 8 ビット the question came "
          "and Return (No) kept the file byte for byte")


if __name__ == "__main__":
    main()
