#!/usr/bin/env python3
"""A save back over a FITS file whose values the read rounded asks first, in
the real program. Three files made by astropy: 16-bit integers with BZERO 1e8
(a float holds 1e8 + k only to a multiple of 8), 32-bit floats in
quarters with BZERO 1e7, and 16-bit integers whose BSCALE card is no number
('abc', taken as 0: the image holds none of the stored values). Each
opened, flipped (左右反転) through the image
menu, Ctrl+S, Return on the FITS save options as offered (the file's own
type): a question naming the file and 「読み込み時に丸められた値」 of the
file's type (「読み込み時に失われた格納値」 with the BSCALE card), No the
default, answered with Return; the file stays byte for
byte, and the image is still changed (Ctrl+W asks to save; N closes it
unsaved).

usage (on a virtual display): check_fits_save_back_rounded.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
import save_back_files  # noqa: E402 - found through the path above
from program_driver import DriveError, digest, fail  # noqa: E402
from save_back_checks import answer_no, closed_unsaved_and_kept, flip_and_save, start  # noqa: E402

MB_YESNO, MB_DEFBUTTON2 = 0x4, 0x100
ROWS = [  # (kind, the loss named)
    ("fits16far", "読み込み時に丸められた値 (16 ビット整数)"),
    ("fitsreal32far", "読み込み時に丸められた値 (32 ビット浮動小数点)"),
    ("bscaleabc", "読み込み時に失われた格納値 (BSCALE = 'abc')"),
]


def asked(program, work, kind, loss):
    files = os.path.join(work, kind)
    os.makedirs(files)
    path = os.path.join(files, kind + ".fits")
    save_back_files.make(kind, path)
    original = digest(path)
    p = None
    try:
        p, report, commands = start(program, work, kind, path)
        window = p.main_window()
        main = p.name(window)
        before = flip_and_save(p, window, commands, "FITS", label=kind + ": ")
        boxes = answer_no(p, before, main, report, lambda: digest(path) != original, "FITS", "FITS file", kind + ": ")
        # The box breaks a long line (a deep work folder's path) where it likes.
        text = boxes[-1]["text"] if boxes else ""
        if "・" + loss not in text or path not in text.replace("\n", ""):
            fail("%s: the question does not name %s and the file: %r" % (kind, loss, text), p)
        if boxes[-1]["type"] & 0xF0F != MB_YESNO | MB_DEFBUTTON2:
            fail("%s: the question's type is %#x, not Yes/No with No the default" % (kind, boxes[-1]["type"]), p)
        closed_unsaved_and_kept(p, window, report, len(boxes), lambda: digest(path) != original,
                                "No at the question changed the FITS file", kind + ": ")
    except DriveError as e:
        fail("%s: %s" % (kind, e), p)
    finally:
        if p:
            p.kill()


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for kind, loss in ROWS:
        asked(program, work, kind, loss)
    print("ok: the 16-bit and the 32-bit float FITS whose values the read rounded, and the 16-bit one whose "
          "BSCALE is no number, were asked about, No its default, and kept byte for byte")


if __name__ == "__main__":
    main()
