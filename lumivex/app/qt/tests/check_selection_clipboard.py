#!/usr/bin/env python3
"""The selection on the real program: "menu:ID_SELECT_ALL" through the
endpoint draws the outline on the image's edges (the pixels of a dotted
frame turn into their complements, nothing else changes), and
"menu:ID_SELECT_COPY" puts the selection's record on the X clipboard, which
xclip reads back and Python's struct decodes as the whole image; then
"menu:ID_SELECT_SET" opens the selection's edit dialog, drawn (not blank)
with a title of its own, which Escape closes.

usage (on a virtual display): check_selection_clipboard.py LUMIVEX IMAGE WORKDIR
"""
import struct
import subprocess
import sys
import time

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail

MIME = "application/x-lumivex7-selection"


def changed_pixels(p, before):
    """The screen pixels that differ from the first picture, once some do."""
    for _ in range(50):
        after = p.screenshot()
        diff = np.any(after != before, axis=2)
        if diff.any():
            return after, diff
        time.sleep(0.1)
    return after, diff


def main():
    lumivex, image, work = sys.argv[1:4]
    height, width = fits.getdata(image).shape[-2:]
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        # The view draws in bands when idle: the picture before the command
        # is the one it has finished.
        before = p.settled_screenshot()
        reply = p.take("menu:ID_SELECT_ALL")
        if reply.strip() != b"1":
            fail("select all answered %r" % reply, p)
        after, diff = changed_pixels(p, before)
        ys, xs = np.nonzero(diff)
        if len(xs) == 0:
            fail("select all changed nothing on the screen", p)
        left, right, top, bottom = xs.min(), xs.max(), ys.min(), ys.max()
        # The sample opens at 100 %: the frame runs on the image's first and
        # last columns and rows.
        box_w, box_h = right - left + 1, bottom - top + 1
        if (box_w, box_h) != (width, height):
            fail("the outline is %d x %d, the image %d x %d" % (box_w, box_h, width, height), p)
        on_frame = (xs == left) | (xs == right) | (ys == top) | (ys == bottom)
        if not on_frame.all():
            fail("%d changed pixels lie inside the outline" % int((~on_frame).sum()), p)
        changed = after[diff].astype(int)
        if not np.array_equal(changed, 255 - before[diff].astype(int)):
            fail("the outline's pixels are not the complements of the image's", p)
        # A dotted frame: about every other pixel of each edge.
        for name, count, length in (("top", int((ys == top).sum()), box_w), ("bottom", int((ys == bottom).sum()), box_w),
                                    ("left", int((xs == left).sum()), box_h), ("right", int((xs == right).sum()), box_h)):
            if not 0.35 * length <= count <= 0.65 * length:
                fail("the %s edge has %d of %d pixels drawn" % (name, count, length), p)

        reply = p.take("menu:ID_SELECT_COPY")
        if reply.strip() != b"1":
            fail("copy answered %r" % reply, p)
        record = None
        for _ in range(30):
            r = subprocess.run(["xclip", "-selection", "clipboard", "-t", MIME, "-o"], capture_output=True,
                               timeout=10, env=p.env)
            if r.returncode == 0 and r.stdout:
                record = r.stdout
                break
            time.sleep(0.1)
        if record is None:
            fail("xclip read nothing under %s" % MIME, p)
        if len(record) != 32:
            fail("the record has %d bytes" % len(record), p)
        fields = struct.unpack("<6id", record)
        if fields != (0, 0, width, height, 0, 0, -1.0):
            fail("the record reads %r" % (fields,), p)
        dialog = edit_dialog(p)
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    print("ok: outline %d x %d at (%d, %d), record %r, %s" % (box_w, box_h, left, top, fields, dialog))


def edit_dialog(p):
    """Opens the edit dialog from its command, checks its picture and closes
    it; the command's answer comes once the dialog is closed."""
    before = set(p.all_windows())
    with p.connect() as s:
        s.sendall(b"menu:ID_SELECT_SET\n")
        box = p.wait_new_window(before, "the selection's edit dialog")
        # A window just mapped may not be drawn yet; a picture still blank
        # after a while is reported below.
        shot = p.settled_screenshot(box, accept=lambda s: len(np.unique(s.reshape(-1, 3), axis=0)) >= 8,
                                    what="the edit dialog", patience=30)
        title = p.name(box)
        h, w = shot.shape[:2]
        if w < 120 or h < 80:
            fail("the edit dialog is only %d x %d" % (w, h), p)
        flat = shot.reshape(-1, 3)
        colours, counts = np.unique(flat, axis=0, return_counts=True)
        drawn = 1.0 - counts.max() / len(flat)
        if len(colours) < 8 or drawn < 0.02:
            fail("the edit dialog looks blank (%d colours, %.3f drawn)" % (len(colours), drawn), p)
        p.press_until_gone(box, "Escape")
    return "edit dialog %r %d x %d, %d colours" % (title, w, h, len(colours))


if __name__ == "__main__":
    main()
