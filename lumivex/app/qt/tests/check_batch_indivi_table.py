#!/usr/bin/env python3
"""The individual dark/flat batch in the real program, its table filled by
dragging: the dialog is opened through its command
("menu:ID_BTC_INDIVI_DARKFLAT") on a folder holding a light and a dark frame,
with the dark remembered in cell (0, 1) and a spare cell (3, 2) making row 3
current. The light is dragged with the mouse out of the folder file list and
dropped on cell (0, 0), away from the highlighted current cell; the
screenshots show the table before and after, the name appearing in columns 0
and 3 of row 0. OK with "保存せずに開く" opens the calibrated light, which
"Save As" writes: its pixels are the light minus the dark.

usage (on a virtual display): check_batch_indivi_table.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys

import numpy as np
from astropy.io import fits

from batch_files import ended, highlight_box, ok_and_save_as, open_by_command
from program_driver import DriveError, Program, fail, saved_statements

SECTION = "Dialog\\BatchIndiviDarkFlat"
TITLE = "個別ダーク/フラット補正：バッチ"


def black_box(shot):
    """The empty part of the file list (black, left half)."""
    half = shot[:, : shot.shape[1] // 2]
    ys, xs = np.nonzero(np.all(half == 0, axis=2))
    return xs.min(), ys.min(), xs.max(), ys.max()


def inked(shot, box, background):
    """Pixels in the box that differ from the background by more than 40."""
    x0, y0, x1, y1 = box
    part = shot[y0:y1, x0:x1].astype(int)
    return int(np.count_nonzero(np.abs(part - np.array(background)).max(axis=2) > 40))


def redrawn(p, window, shot, what):
    """The window (or the display) once it differs from `shot` and has
    settled: the only sign that the program has taken the pointer's events."""
    return p.settled_screenshot(window, lambda s: s.shape != shot.shape or not np.array_equal(s, shot), what)


def drag(p, dialog, shown, a, b):
    """Presses on a, moves to b in steps and lets go. The press is taken
    once it has selected the file under it, the drag once its picture
    follows the pointer over the screen, and only then is the button let go,
    so that the drop lands where the last step left the pointer."""
    p.xdotool("mousemove", str(a[0]), str(a[1]))
    p.xdotool("mousedown", "1")
    redrawn(p, dialog, shown, "the pressed file")
    screen = p.settled_screenshot(None, what="the display before the drag")
    for t in (0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0):
        p.xdotool("mousemove", str(int(a[0] + (b[0] - a[0]) * t)), str(int(a[1] + (b[1] - a[1]) * t)))
    redrawn(p, None, screen, "the dragged file")
    p.xdotool("mouseup", "1")


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    frames = os.path.abspath(os.path.join(work, "..", os.path.basename(work) + "-frames"))
    os.makedirs(frames, exist_ok=True)
    target = os.path.join(work, "calibrated.fits")
    if os.path.exists(target):
        os.remove(target)
    data = fits.getdata(sample).astype(np.float32)
    rng = np.random.default_rng(7)
    dark = rng.uniform(0, 3, data.shape).astype(np.float32)
    light, darkfile = os.path.join(frames, "light.fits"), os.path.join(frames, "dark.fits")
    fits.PrimaryHDU(data).writeto(light, overwrite=True)
    fits.PrimaryHDU(dark).writeto(darkfile, overwrite=True)
    settings = {(SECTION, "Dir"): frames, (SECTION, "Method"): "2", (SECTION, "DarkProtectedMinusCount"): "no",
                (SECTION, "DarkFlat000"): "000001" + darkfile, (SECTION, "DarkFlat001"): "003002" + darkfile}
    try:
        p = Program(lumivex, os.path.join(work, "run"), [light], settings=settings)
    except DriveError as e:
        fail(str(e))
    try:
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_INDIVI_DARKFLAT", TITLE,
                                                  "the individual dark/flat dialog")
        first = p.settled_screenshot(dialog, lambda s: s.std() >= 10 and highlight_box(s) is not None,
                                     "the individual dark/flat dialog")
        hx0, hy0, hx1, hy1 = highlight_box(first)
        w, h = hx1 - hx0 + 4, hy1 - hy0 + 3  # the cell box lies 2 in from the column, 1 from the rows
        left, top = hx0 - 2, hy0 - 1 - 3 * h  # current cell (3, 0): row 0 is three rows up
        cell00 = (left + 2, top + 1, left + w - 2, top + h - 1)
        cell03 = (left + 3 * w + 2, top + 1, left + 4 * w - 2, top + h - 1)
        background = first[top + 2, left + w // 2].tolist()
        if inked(first, cell00, background) or inked(first, cell03, background):
            fail("row 0 shows a light before the drop", p)
        lx0, ly0, lx1, ly1 = black_box(first)
        X, Y, _, _ = p.geometry(dialog)
        source = (X + lx0 + 30, Y + ly0 - 6)  # the last file, "light.fits", just above the empty part
        drop = (X + left + w // 2, Y + top + h // 2)
        drag(p, dialog, first, source, drop)
        filled = p.settled_screenshot(dialog, lambda s: inked(s, cell00, background) > 0, "the dropped name",
                                      patience=15)
        if not inked(filled, cell00, background) or not inked(filled, cell03, background):
            fail("the dropped light does not show in cells (0, 0) and (0, 3)", p)
        alive = ok_and_save_as(p, dialog, sender, target, replies)
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image
    Image.fromarray(first).save(os.path.join(work, "dialog.png"))
    Image.fromarray(filled).save(os.path.join(work, "dropped.png"))
    ended(p, alive, replies, "the run", ["menu:ID_BTC_INDIVI_DARKFLAT", "menu:ID_FILE_SAVE_AS"])
    if not os.path.exists(target):
        fail("Save As wrote no %s" % target)
    saved = fits.getdata(target).astype(np.float64)
    want = data.astype(np.float64) - dark
    keep = want > 0  # a negative result is not what this check is about
    if saved.shape != want.shape or not np.allclose(saved[keep], want[keep], rtol=1e-4, atol=1e-2):
        fail("the saved pixels are not the light minus the dark")
    steps = [s for s in saved_statements(target) if "dark_calibration(" in s]
    if len(steps) != 1:
        fail("the saved history holds %r" % saved_statements(target))
    print("ok: the dragged light calibrated with its row's dark; saved %s" % steps[0])


if __name__ == "__main__":
    main()
