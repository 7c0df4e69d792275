#!/usr/bin/env python3
"""The composite dialog of the real program with a selection, driven as a
user drives it: on a 64 x 48 float image "menu:ID_SELECT_SET" and the
fields 左上 (10, 5), 幅 20, 高さ 15 set a rectangle, then "menu:ID_COMPOSIT"
with a 16-bit image as the target, method "加算" and OK. The file saved
afterwards holds, read by astropy, grown pixels inside the rectangle and
the source's own pixels everywhere outside it (the whole-plane kernel computes
a larger tile around a small rectangle; none of it may stay).

usage (on a virtual display): check_composite_selection.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail

W, H = 64, 48
LEFT, TOP, WIDTH, HEIGHT = 10, 5, 20, 15


def write_images(work):
    rng = np.random.default_rng(9)
    source = rng.uniform(100.0, 1000.0, (H, W)).astype(np.float32)
    target = rng.integers(1000, 30000, (H, W)).astype(np.uint16)
    a = os.path.join(work, "source.fits")
    b = os.path.join(work, "target.fits")
    fits.PrimaryHDU(source).writeto(a, overwrite=True)
    fits.PrimaryHDU(target).writeto(b, overwrite=True)
    return a, b, source, target


def set_selection(p):
    """The selection's edit dialog: 左上 takes the focus, the fields follow
    in order (the centre's are disabled while 左上 is chosen)."""
    replies = []
    dialog, sender = p.open_by_command("menu:ID_SELECT_SET", "the selection's edit dialog", replies)
    p.focus(dialog)
    p.keys(dialog, "alt+t", "Tab")
    for value in (LEFT, TOP, WIDTH, HEIGHT):
        p.keys(dialog, "ctrl+a")
        p.type(dialog, str(value))
        p.keys(dialog, "Tab")
    p.press_until_gone(dialog, "Return")
    p.join(sender)
    return replies


def main():
    lumivex, work = sys.argv[1:3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    a, b, source, _ = write_images(work)
    stamp = os.stat(a).st_mtime_ns
    try:
        # The last file opened is the active window.
        p = Program(lumivex, os.path.join(work, "run"), [b, a])
    except DriveError as e:
        fail(str(e))
    try:
        replies = set_selection(p)
        dialog, sender = p.open_by_command("menu:ID_COMPOSIT", "the composite dialog", replies)
        if not p.name(dialog).startswith("コンポジット"):
            fail("the new window is %r" % p.name(dialog), p)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the composite dialog")
        # "合成方法(&C)：" takes the focus to the method list; the row after
        # the first ("加算平均") is "加算".
        p.focus(dialog)
        p.keys(dialog, "alt+c", "Down")
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        p.focus(p.main_window())
        p.save(a, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the run")
    if os.stat(a).st_mtime_ns == stamp:
        fail("the source was not saved; answers %r" % replies)
    saved = fits.getdata(a).astype(np.float64)
    # The saved file keeps the rows in the order the program shows them.
    inside = np.zeros((H, W), dtype=bool)
    inside[TOP:TOP + HEIGHT, LEFT:LEFT + WIDTH] = True
    outside_changed = int(np.count_nonzero(saved[~inside] != source.astype(np.float64)[~inside]))
    if outside_changed:
        rows, cols = np.nonzero((saved != source) & ~inside)
        fail("%d pixels outside the selection changed (rows %d..%d, columns %d..%d)" %
             (outside_changed, rows.min(), rows.max(), cols.min(), cols.max()))
    # The sum runs on the display scale the dialog chose; every target
    # pixel is positive there, so every pixel inside grew.
    grown = int(np.count_nonzero(saved[inside] > source.astype(np.float64)[inside]))
    if grown != int(inside.sum()):
        fail("only %d of the %d pixels inside the selection grew" % (grown, int(inside.sum())))
    print("ok: the %d pixels inside the selection grew, the %d outside it are the source's" %
          (int(inside.sum()), int((~inside).sum())))


if __name__ == "__main__":
    main()
