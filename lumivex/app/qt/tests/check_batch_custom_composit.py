#!/usr/bin/env python3
"""The custom composite in the real program (the interpreter's commands on):
the sample and two copies of it moved by whole pixels are open, the dialog
is opened through its command ("menu:ID_BTC_CUSTOM"), a small script that
registers two methods in reverse order is opened (after one that raises
while it loads, which is reported and lists nothing) through "開く(&O)...", the
screenshot shows the frame list and the method list, and OK leaves a new
document, which "Save As" writes: its pixels are numpy's mean of the three
frames (they carry no reference points, so none moves), its history adds
the two other frames and divides by 3, every statement parsing as Python.

usage (on a virtual display): check_batch_custom_composit.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import sys

import numpy as np
from astropy.io import fits

from batch_files import ended, ok_and_save_as, open_by_command
from program_driver import DriveError, Program, fail, saved_statements

TITLE = "カスタムコンポジット：バッチ"
MOVES = [(0, 0), (7, 3), (-5, 6)]
SCRIPT = """import lumivex

@lumivex.composit_interface
class zeta:
    pass

@lumivex.composit_interface
class alpha:
    pass
"""


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    target = os.path.join(work, "mean.fits")
    if os.path.exists(target):
        os.remove(target)
    script = os.path.abspath(os.path.join(work, "methods.py"))
    with open(script, "w") as f:
        f.write(SCRIPT)
    broken = os.path.abspath(os.path.join(work, "broken.py"))
    with open(broken, "w") as f:
        f.write("import lumivex\nraise RuntimeError('no methods here')\n")
    data = fits.getdata(sample).astype(np.float32)
    images, frames = [], []
    for i, (dx, dy) in enumerate(MOVES):
        image = os.path.join(work, "..", os.path.basename(work) + "-%d.fits" % i)
        moved = np.roll(data, (dy, dx), axis=(0, 1))
        fits.PrimaryHDU(moved).writeto(image, overwrite=True)
        images.append(image)
        frames.append(moved.astype(np.float64))
    try:
        p = Program(lumivex, os.path.join(work, "run"), images, settings={("Menu", "EnableInterpreter"): "yes"})
    except DriveError as e:
        fail(str(e))
    try:
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_CUSTOM", TITLE, "the custom composite dialog")
        empty = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the custom composite dialog")
        # A script raising while it loads: reported, no method listed.
        before = set(p.all_windows())
        p.keys(dialog, "alt+o")
        d = p.wait_new_window(before, "the script file dialog")
        p.keys(d, "ctrl+a")
        p.type(d, broken)
        before = set(p.all_windows()) - {d}
        p.keys(d, "Return")
        report = p.wait_new_window(before | {d}, "the load error")
        reported = p.settled_screenshot(report, what="the load error")
        p.press_until_gone(report, "Return")
        if not p.alive():
            fail("the program ended after the failing script")
        before = set(p.all_windows())
        p.keys(dialog, "alt+o")
        d = p.wait_new_window(before, "the script file dialog")
        p.keys(d, "ctrl+a")
        p.type(d, script)
        p.press_until_gone(d, "Return")
        shot = p.settled_screenshot(dialog, lambda s: np.any(s != empty), "the method list")
        alive = ok_and_save_as(p, dialog, sender, target, replies)
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image
    Image.fromarray(empty).save(os.path.join(work, "dialog.png"))
    Image.fromarray(shot).save(os.path.join(work, "methods.png"))
    Image.fromarray(reported).save(os.path.join(work, "reported.png"))
    ended(p, alive, replies, "the run", ["menu:ID_BTC_CUSTOM", "menu:ID_FILE_SAVE_AS"])
    if not os.path.exists(target):
        fail("Save As wrote no %s" % target)
    statements = saved_statements(target)
    for s in statements:
        ast.parse(s)
    adds = [s for s in statements if "stack(" in s and "StackingMethod.ADD" in s]
    divides = [s for s in statements if "arithmetic_calculation(" in s and "value=3.0" in s]
    if len(adds) != 2 or len(divides) != 1:
        fail("the saved history does not add two frames and divide by 3: %r" % statements)
    result = fits.getdata(target).astype(np.float64)
    expected = sum(frames) / 3
    worst = float(np.abs(result - expected).max()) / (float(np.abs(expected).max()) or 1.0)
    if worst > 1e-3:
        fail("the result is not the frames' mean: worst relative difference %.4f" % worst)
    print("ok: %d statements, the mean of 3 frames" % len(statements))


if __name__ == "__main__":
    main()
