#!/usr/bin/env python3
"""画像 → 複製 in the real program on files whose names leave no room for
a number: a FITS file of 254 bytes (83 three-byte characters and ".fits",
a title the dialog's edit holds whole), one of 255 bytes (the longest a
file name can be, more characters than the edit holds), and a short name
in a folder that can no longer be looked into (made a loop of links after
the file was opened). The program is started on the file, the menu walked
with its access keys, and every window answered from the keyboard.

The dialog shows at once each time, its captions fitting (the dialog
record) and its picture drawn (kept beside the run): with the source's own
title when the edit holds it, Return then refused as
「複製元の画像とは別の名前を入力してください。」, or empty when it does not,
Return refused as 「名前を入力してください。」. A title typed over it
(copy.fits) is taken; the duplicate's close asks to save it under that
title, N closes it, and the program still answers a command afterwards.
The source keeps its bytes.

usage (on a virtual display): check_duplicate_long_names.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits
from PIL import Image

from check_duplicate_first_save import ID_DUPLICATE, close_question, record_of, walk_menu
from program_driver import BOX_CAPTION, DriveError, digest, fail, record_lines
from save_back_checks import start

SAME_TITLE = "複製元の画像とは別の名前を入力してください。"
NO_TITLE = "名前を入力してください。"
TYPED = "copy.fits"


def run(program, work, label, name, refusal, loop=False):
    """One run on a source called `name` in a folder of its own; `refusal`:
    the text Return on the dialog as it shows is refused with; `loop`: the
    folder is made a loop of links once the program has the file open."""
    run_work = os.path.join(work, label)
    shutil.rmtree(run_work, ignore_errors=True)
    night = os.path.join(run_work, "night")
    os.makedirs(night)
    source = os.path.join(night, name)
    if len(os.path.basename(source).encode()) > 255:
        fail("%s: the source's name is %d bytes" % (label, len(name.encode())))
    yy, xx = np.mgrid[0:30, 0:40]
    fits.PrimaryHDU((1000 + 3 * xx + 5 * yy).astype(np.float32)).writeto(source)
    kept = digest(source)
    p = None
    try:
        p, report, commands = start(program, run_work, "run", source)
        if loop:
            # The file is read; its folder now leads only to itself.
            os.rename(night, night + "-moved")
            os.symlink(night, night)
        before = set(p.all_windows())
        walk_menu(p, ["alt+i", "d"])
        dialog = p.wait_new_window(before, "the duplicate dialog", title="複製")
        if ID_DUPLICATE not in commands.taken():
            fail("%s: the menu keys did not reach 複製" % label, p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the duplicate dialog")
        Image.fromarray(shot).save(os.path.join(work, label + "-dialog.png"))
        entry = record_of(p, report, 0, "複製")
        if entry.get("short"):
            fail("%s: the duplicate dialog's captions do not fit: %r" % (label, entry["short"]), p)
        # Return on the title as shown: refused, the dialog kept.
        seen = len(record_lines(report))
        p.keys(dialog, "Return")
        box = p.wait_window(BOX_CAPTION, "the refusal of the title shown")
        text = record_of(p, report, seen, BOX_CAPTION).get("text", "").strip()
        if text != refusal:
            fail("%s: Return on the title shown said %r, not %r" % (label, text, refusal), p)
        p.press_until_gone(box, "Return")
        if dialog not in p.all_windows():
            fail("%s: the refusal closed the duplicate dialog" % label, p)
        p.keys(dialog, "ctrl+a")
        p.type(dialog, TYPED)
        p.press_until_gone(dialog, "Return")
        # The duplicate is there under the typed title: its close asks.
        question, text = close_question(p, report, "the duplicate's close question")
        if TYPED + " への変更を保存しますか" not in text:
            fail("%s: the close asked %r" % (label, text), p)
        p.press_until_gone(question, "n")
        reply = p.take("menu:ID_ZOOM_UP")
        alive = p.alive()
    except DriveError as e:
        fail("%s: %s" % (label, e), p)
    p.kill()
    if not alive or reply != b"1\n":
        fail("%s: after the duplicate the program answered %r (running: %s)" % (label, reply, alive))
    if loop:
        os.remove(night)
        os.rename(night + "-moved", night)
    if digest(source) != kept or os.listdir(night) != [name]:
        fail("%s: the source's folder holds %r, the source changed: %s" %
             (label, os.listdir(night), digest(source) != kept))
    print("ok: %s: the dialog showed, %r refused, %s taken, the program answering" % (label, refusal, TYPED))


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    run(program, work, "254-bytes", "星" * 83 + ".fits", SAME_TITLE)
    run(program, work, "255-bytes", "n" * 250 + ".fits", NO_TITLE)
    run(program, work, "folder-loop", "light.fits", SAME_TITLE, loop=True)


if __name__ == "__main__":
    main()
