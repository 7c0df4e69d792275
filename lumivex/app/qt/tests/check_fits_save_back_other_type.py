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
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
import save_back_files  # noqa: E402 - found through the path above
from program_driver import (BOX_CAPTION, ID_MIRROR, CommandRecord, DriveError, Program, digest, fail,  # noqa: E402
                            menu, reported_boxes)

KIND = "fits16scaled"


def flip_and_save(p, window, commands, bits_key):
    """左右反転 through the image menu, Ctrl+S, on the FITS save options the
    bits group (Alt+B, at the type offered) moved by `bits_key`, and Return;
    the windows there were before the save's next one."""
    menu(p, commands, ["alt+i", "i"], ID_MIRROR)
    # The flip may still be at work and the key go unheeded: pressed again
    # after a while, as a person would.
    before = set(p.all_windows())
    main = p.name(window)
    options = None
    while not options:
        p.keys(window, "ctrl+s")
        shown = p.poll(lambda: [w for w in p.all_windows() if w not in before and p.name(w) != main],
                       patience=10)
        options = shown[-1] if shown else None
        if time.time() > p.deadline:
            fail("Ctrl+S opened no window", p)
    if p.name(options) != "FITS保存設定":
        fail("Ctrl+S opened %r, not the FITS save options" % p.name(options), p)
    # The keys reach the options in the order they are sent, Return last.
    p.keys(options, "alt+b", bits_key)
    before = set(p.all_windows()) - {options}
    p.press_until_gone(options, "Return")
    return before


def start(program, work, name, path):
    report = os.path.join(work, name + "-dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    commands = CommandRecord(os.path.join(work, name + "-commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    p = Program(program, os.path.join(work, name + "-run"), [path])
    return p, report, commands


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
        before = flip_and_save(p, window, commands, "Right")
        # The file replaced (in one rename), or a window (a question) in its
        # place.
        shown = p.poll(lambda: digest(path) != original or
                       [w for w in p.all_windows() if w not in before and p.name(w) != main])
        if shown is not True:
            fail("32 ビット: the save showed a window in place of the save: %r" %
                 [b["text"] for b in reported_boxes(report)], p)
        reply, status = p.exit()
        if status != 0:
            fail("32 ビット: the run ended with status %d" % status, p)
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
        before = flip_and_save(p, window, commands, "Left")

        def changed():
            with open(path, "rb") as f:
                return f.read() != original

        shown = p.poll(lambda: changed() or [w for w in p.all_windows() if w not in before and p.name(w) != main])
        if shown is True:
            fail("8 ビット: the file was replaced without a question", p)
        if not shown:
            fail("8 ビット: no question after the FITS options", p)
        box = shown[-1]
        if p.name(box) != BOX_CAPTION:
            fail("8 ビット: the FITS options' Return showed %r, not the question" % p.name(box), p)
        texts = p.poll(lambda: [b["text"] for b in reported_boxes(report)])
        p.press_until_gone(box, "Return")
        # The box breaks a long line (a deep work folder's path) where it likes.
        if not texts or "16 ビット符号付き整数のデータ (8 ビット整数で保存されます)" not in texts[-1] or \
                path not in texts[-1].replace("\n", ""):
            fail("8 ビット: the question does not name the 16-bit data and the file: %r" % texts, p)
        # The save has ended when the close asks about the image still changed.
        p.keys(window, "ctrl+w")
        question = p.wait_window(BOX_CAPTION, "the save question of the close")
        shown = p.poll(lambda: [b["text"] for b in reported_boxes(report)][len(texts):])
        if not shown or "への変更を保存しますか" not in shown[-1].replace("\n", ""):
            fail("8 ビット: Ctrl+W after No did not ask to save the changed image: %r" % shown, p)
        p.press_until_gone(question, "n")
        if changed():
            fail("8 ビット: No at the question changed the file", p)
        reply, status = p.exit()
        if status != 0:
            fail("8 ビット: the run ended with status %d" % status, p)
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
