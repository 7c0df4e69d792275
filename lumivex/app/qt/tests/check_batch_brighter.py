#!/usr/bin/env python3
"""The lighten batch composite in the real program: the sample and two
copies of it moved by whole pixels are open, the dialog is opened through
its command ("menu:ID_BTC_BRIGHTER"), its screenshot shows the list, and OK
runs the lighten composite into a new document, which "Save As" writes; its
history holds one `brighter_stack` step naming the two frames added to the
base, every statement parsing as Python, and its pixels are numpy's maximum
of the three frames (the frames carry no reference points, so none moves).

usage (on a virtual display): check_batch_brighter.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import sys

import numpy as np
from astropy.io import fits

from batch_files import ended, open_by_command
from program_driver import DriveError, Program, fail, saved_statements

TITLE = "比較明コンポジット：バッチ"
MOVES = [(0, 0), (7, 3), (-5, 6)]


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    target = os.path.join(work, "lighten.fits")
    if os.path.exists(target):
        os.remove(target)
    data = fits.getdata(sample).astype(np.float32)
    images, frames = [], []
    for i, (dx, dy) in enumerate(MOVES):
        image = os.path.join(work, "..", os.path.basename(work) + "-%d.fits" % i)
        moved = np.roll(data, (dy, dx), axis=(0, 1))
        fits.PrimaryHDU(moved).writeto(image, overwrite=True)
        images.append(image)
        frames.append(moved.astype(np.float64))
    try:
        p = Program(lumivex, os.path.join(work, "run"), images)
    except DriveError as e:
        fail(str(e))
    try:
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_BRIGHTER", TITLE, "the lighten composite dialog")
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the lighten composite dialog")
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after = p.settled_screenshot(None, what="the result")

        p.save_as(target, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image
    Image.fromarray(shot).save(os.path.join(work, "dialog.png"))
    Image.fromarray(after).save(os.path.join(work, "after.png"))
    ended(p, alive, replies, "the run", ["menu:ID_BTC_BRIGHTER", "menu:ID_FILE_SAVE_AS"])
    if shot.std() < 10:
        fail("the dialog shows no content")
    if not os.path.exists(target):
        fail("Save As wrote no %s" % target)
    statements = saved_statements(target)
    for s in statements:
        ast.parse(s)
    steps = [s for s in statements if "brighter_stack(" in s]
    if len(steps) != 1:
        fail("the saved history holds %d brighter_stack steps: %r" % (len(steps), statements))
    if steps[0].count(".add(") != 2:
        fail("the lighten step does not add the two other frames: %r" % steps[0])
    result = fits.getdata(target).astype(np.float64)
    expected = np.maximum.reduce(frames)
    worst = float(np.abs(result - expected).max()) / (float(np.abs(expected).max()) or 1.0)
    if worst > 1e-3:
        fail("the result is not the frames' maximum: worst relative difference %.4f" % worst)
    print("ok: saved %s" % steps[0][:120])


if __name__ == "__main__":
    main()
