#!/usr/bin/env python3
"""ESC while the wavelet dialog's preview computes, on the real program:
the multi-band wavelet dialog ("menu:ID_WAVELET") on a 3000 x 3000 frame
starts its preview at once; ESC on the dialog then cancels the preview's
operation and the dialog as its Cancel button does: the dialog closes, with
no message that the processing was cancelled, and the command ends.

The program's progress record (LUMIVEX_PROGRESS_REPORT) says when the
preview's decomposition starts, when an ESC is taken while it runs and
whether it ended on the cancel; its hold (LUMIVEX_PROGRESS_HOLD) keeps the
decomposition at its start until the ESC has been taken, so that the key
comes while the preview computes on a fast machine as on a loaded one.

usage (on a virtual display): check_wavelet_escape.py LUMIVEX WORKDIR
"""
import os
import sys
import threading

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail, progress_events

N = 3000
# The caption of the preview's first operation, the decomposition.
DECOMPOSE = "多重解像度サブバンド分解中..."


def main():
    lumivex, work = sys.argv[1:3]
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    fits.PrimaryHDU(np.random.default_rng(5).uniform(100, 200, (N, N)).astype(np.float32)).writeto(image,
                                                                                                   overwrite=True)
    record = os.path.join(work, "progress.jsonl")
    hold = os.path.join(work, "hold")
    for path in (record, hold):
        if os.path.exists(path):
            os.remove(path)
    os.environ["LUMIVEX_PROGRESS_REPORT"] = record
    os.environ["LUMIVEX_PROGRESS_HOLD"] = hold
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=120)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        # Only the preview's decomposition is held: the open's own progress
        # is over once the image shows.
        with open(hold, "w", encoding="utf-8") as f:
            f.write(DECOMPOSE)
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_WAVELET")))
        sender.start()
        dialog = p.wait_new_window(before, "the wavelet dialog")
        if not p.name(dialog).startswith("マルチバンド・ウェーブレット"):
            fail("the new window is %r" % p.name(dialog), p)
        p.wait_condition(lambda: {"event": "held", "caption": DECOMPOSE} in progress_events(record),
                         "the preview's decomposition started")
        held = len(progress_events(record))
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the wavelet dialog")
        Image.fromarray(shot).save(os.path.join(work, "computing.png"))
        before = set(p.all_windows())
        # A key that reached no window yet (the dialog just mapped) is
        # pressed again; the program takes every ESC while it is busy, and
        # the decomposition waits until it is let go.
        while not any(e["event"] == "escape" for e in progress_events(record)[held:]):
            p.keys(dialog, "Escape")
            p.poll(lambda: any(e["event"] == "escape" for e in progress_events(record)[held:]), patience=10)
            p._check_time("no ESC taken while the preview computed")
        os.remove(hold)
        # Gone, or a new window (the message) in its place.
        p.wait_condition(lambda: dialog not in p.all_windows() or any(w not in before for w in p.all_windows()),
                         "the dialog's answer to ESC")
        new = [p.name(w) for w in p.all_windows() if w not in before]
        after = p.screenshot()
        Image.fromarray(after).save(os.path.join(work, "after.png"))
        open_after = dialog in p.all_windows()
        if not open_after:
            p.join(sender)
        alive = p.alive()
        taken = progress_events(record)
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended")
    if shot.std() < 10:
        fail("the wavelet dialog shows no content")
    if new:
        fail("ESC opened %r" % new)
    if open_after:
        fail("the dialog stayed open after ESC")
    if not replies:
        fail("menu:ID_WAVELET was not answered: its dialog did not end")
    # The decomposition's start, its hold, the ESC, its release and its end,
    # in that order, the end on the cancel.
    names = [e["event"] for e in taken]
    start = taken.index({"event": "begin", "caption": DECOMPOSE})
    if names[start + 1:start + 2] != ["held"] or "escape" not in names[start + 2:]:
        fail("no ESC while the decomposition ran: %r" % taken)
    released = names.index("released", start)
    if names.index("escape", start) > released:
        fail("the ESC came after the decomposition went on: %r" % taken)
    ends = [e for e in taken[released:] if e["event"] == "end"]
    if not ends or ends[0].get("cancelled") is not True:
        fail("the decomposition was not cancelled: %r" % taken)
    print("ok: ESC during the preview's decomposition cancelled it and closed the dialog; answered %r; %r" %
          (replies, names))


if __name__ == "__main__":
    main()
