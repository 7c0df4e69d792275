#!/usr/bin/env python3
"""Two results for one file refused in the real program: the batch pixel
mapping ("menu:ID_BTC_PIXELMAPPING") with a map chosen through
"ファイルから参照(&R)..." and two files of one name from two folders,
x/a.fits and y/a.fits, listed through "ファイルから追加(&M)...", output mode 2
("別のフォルダに保存") into one folder. OK shows one box (the refusal naming
out/a.fits) before anything is written; the dialog stays open with the
output folder empty and both sources as they were, and Escape closes it.

usage (on a virtual display): check_batch_same_output.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import OPEN_FILE, PLAIN_REFERENCE_DIALOG, add_file, answer, choose, focus_list, keep, open_by_command
from program_driver import BOX_CAPTION, DriveError, Program, digest, fail


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    out = os.path.join(files, "out")
    for folder in (out, os.path.join(files, "x"), os.path.join(files, "y")):
        os.makedirs(folder)
    rng = np.random.default_rng(3)
    marks = np.zeros((30, 40), np.float32)
    marks[5, 4] = 255
    paths = {"map": os.path.join(files, "map.fits"), "open": os.path.join(files, "open.fits"),
             "x": os.path.join(files, "x", "a.fits"), "y": os.path.join(files, "y", "a.fits")}
    fits.PrimaryHDU(marks).writeto(paths["map"])
    for name in ("open", "x", "y"):
        fits.PrimaryHDU(rng.normal(1000, 5, (30, 40)).astype(np.float32)).writeto(paths[name])
    sums = {k: digest(v) for k, v in paths.items()}
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings.update({("Dialog\\PixelMappingBatch", "Result"): "2",
                     ("Dialog\\BatchCommonDarkFlat", "Directory0"): out + "/"})
    p = None
    try:
        p = Program(lumivex, work, [paths["open"]], settings=settings, timeout=150)
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_PIXELMAPPING", "ピクセルマッピング：バッチ",
                                                  "the batch pixel mapping dialog")
        choose(p, dialog, "alt+r", paths["map"], "the map's file dialog", OPEN_FILE)
        add_file(p, dialog, paths["x"])
        add_file(p, dialog, paths["y"])
        focus_list(p, dialog)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch pixel mapping dialog")
        keep(shot, os.path.join(work, "dialog.png"))
        p.keys(dialog, "Return")
        # Either the refusal comes, or (the fault) the run writes and the
        # dialog closes as done.
        p.wait_condition(lambda: p.windows(BOX_CAPTION) or dialog not in p.all_windows(), "the end of the OK press")
        boxes = p.windows(BOX_CAPTION)
        if not boxes:
            fail("OK asked nothing and closed the dialog; the output folder holds %r" % sorted(os.listdir(out)), p)
        box = boxes[-1]
        keep(p.settled_screenshot(box, lambda s: s.std() >= 2, "the refusal"), os.path.join(work, "refusal.png"))
        answer(p, box)
        if p.windows(BOX_CAPTION):
            fail("a second box followed the refusal", p)
        if dialog not in p.all_windows():
            fail("the dialog closed after the refusal", p)
        written = sorted(os.listdir(out))
        p.press_until_gone(dialog, "Escape")
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    if written or os.listdir(out):
        fail("the refused run wrote %r" % sorted(os.listdir(out)))
    changed = [k for k, v in paths.items() if digest(v) != sums[k]]
    if changed:
        fail("files changed: %r" % changed)
    print("ok: two outputs naming out/a.fits refused before anything was written; Escape closed the dialog")


if __name__ == "__main__":
    main()
