#!/usr/bin/env python3
"""Stacking by average from the batch stacking dialog in the real program:
the sample and two copies of it moved by whole pixels are open, the dialog
is opened through its command ("menu:ID_BTC_STACK") with the average as its
stored method, the frames aligned by their centroids and stacked with the
composite button's mnemonic. The screen then shows the dialog's list with
the reference star beside the new document; after Close the new document is
saved through "Save As", and its history holds one `average_stack` step
naming the three frames, every statement parsing as Python.

usage (on a virtual display): check_batch_stack_average.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import sys
import time

import numpy as np
from astropy.io import fits

from dialog_check import changed
from program_driver import DriveError, Program, fail, saved_statements

TITLE = "コンポジット：バッチ"
MOVES = [(0, 0), (7, 3), (-5, 6)]  # (dx, dy) in whole pixels
SETTINGS = {("Dialog\\BatchStack", "Method"): "1"}  # the average


def list_area(shot):
    """The list of the dialog: its upper part."""
    return shot[: shot.shape[0] * 2 // 5]


def new_question(p, before, deadline):
    while time.time() < deadline:
        new = [w for w in p.all_windows() if w not in before and p.name(w) not in ("", "lumivex")]
        if new:
            return new[0]
        time.sleep(0.1)
    return None


def changed_shot(p, window, shot, what):
    """The window once it has redrawn after the keys sent since `shot` and
    settled: the keys' reaction shows only on the screen."""
    return p.settled_screenshot(window, lambda s: s.shape != shot.shape or not np.array_equal(s, shot), what)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    target = os.path.join(work, "stacked.fits")
    if os.path.exists(target):
        os.remove(target)
    data = fits.getdata(sample).astype(np.float32)
    images = []
    for i, (dx, dy) in enumerate(MOVES):
        image = os.path.join(work, "..", os.path.basename(work) + "-%d.fits" % i)
        fits.PrimaryHDU(np.roll(data, (dy, dx), axis=(0, 1))).writeto(image, overwrite=True)
        images.append(image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), images, settings=SETTINGS)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        dialog, sender = p.open_by_command("menu:ID_BTC_STACK", "the batch stacking dialog", replies)
        if not p.name(dialog).startswith(TITLE):
            fail("the new window is %r" % p.name(dialog), p)
        start = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch stacking dialog")
        # The centroid method is two down from the reference points.
        # Each Down moves the combo to its next entry and redraws it.
        p.keys(dialog, "alt+m", "Down")
        shot = changed_shot(p, dialog, start, "the second method")
        p.keys(dialog, "Down")
        changed_shot(p, dialog, shot, "the centroid method")
        p.keys(dialog, "alt+e")
        p.settled_screenshot(
            dialog, lambda s: changed(list_area(start), list_area(s), 40) >= 20, "the aligned list", patience=30)
        screen_before = p.settled_screenshot(None, what="the screen before stacking")
        p.keys(dialog, "alt+c")
        # The new document's window opens behind the dialog: the screen
        # changes outside the dialog's list.
        stacked = p.settled_screenshot(
            None, lambda s: changed(screen_before, s, 40) >= 200, "the stacked document", patience=40)
        before = set(p.all_windows())
        p.keys(dialog, "Escape")
        question = new_question(p, before, time.time() + p.patience(30))
        if question is None:
            fail("no question after Close", p)
        p.press_until_gone(question, "Return")
        p.wait_gone(dialog)
        p.join(sender)

        # The new document is the active one once the working window has gone.
        p.save_as(target, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    from PIL import Image
    Image.fromarray(stacked).save(os.path.join(work, "stacked.png"))
    if not alive:
        fail("the program ended during the run")
    if len(replies) < 2 or replies[0] != b"1\n" or replies[1] != b"1\n":
        fail("the commands were answered %r" % replies)
    n = changed(screen_before, stacked, 40)
    if n < 200:
        fail("the screen did not change after stacking (%d pixels)" % n)
    if not os.path.exists(target):
        fail("Save As wrote no %s" % target)
    statements = saved_statements(target)
    for s in statements:
        ast.parse(s)
    # One chain: the stack's call with one add per source.
    steps = [s for s in statements if "lumivex.stacking.average_stack()" in s]
    if len(steps) != 1:
        fail("the saved history holds %d average_stack steps: %r" % (len(steps), statements))
    text = "\n".join(statements)
    for image in images:
        if os.path.basename(image) not in text:
            fail("the saved history does not name %s: %r" % (os.path.basename(image), statements))
    if steps[0].count(".add(") != len(images):
        fail("the stack step does not add every frame once: %r" % steps[0])
    # An average keeps the frames' level (a sum would triple it); the
    # moved copies hold the same values as the sample.
    result = fits.getdata(target).astype(np.float64)
    if result.shape != data.shape:
        fail("the stacked image is %r, not %r" % (result.shape, data.shape))
    inner = (slice(12, -12), slice(12, -12))
    ratio = float(np.median(result[inner])) / float(np.median(data[inner]))
    if abs(ratio - 1) > 0.05:
        fail("the stacked image's median is %.3f times the frames'" % ratio)
    print("ok: %d screen pixels changed; saved %s" % (n, steps[0][:120]))


if __name__ == "__main__":
    main()
