#!/usr/bin/env python3
"""The environment settings dialog of the real program, opened as a user
opens it ("menu:ID_ENVIRONMENT"), shows the FITS bottom-up setting that the
settings hold in their section IO: the dialog of a run with it on and the
dialog of a run with it off differ among the check boxes only in a small box
(the check mark), and
OK in the run with it on writes it back to IO, never to General. In that
run the user also ticks "サムネイル表示のダイアログでファイルを選択" of
"画像を開く(&O)：" by its mnemonic: the tick shows in the
dialog and OK stores General\ThumbnailDialog_Open.

usage (on a virtual display): check_environment.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np

from program_driver import DriveError, Program, fail, read_settings


def open_dialog(p):
    p.focus(p.main_window())
    before = set(p.all_windows())
    reply = p.take("menu:ID_ENVIRONMENT")
    if reply != b"1\n":
        fail("menu:ID_ENVIRONMENT was answered %r" % reply, p)
    return p.wait_new_window(before, "the environment dialog")


def small_change(before, after, what, p=None, level=0):
    """The bounding box of the pixels that differ by more than level; a
    failure unless they are some and lie within a check box's size."""
    if before.shape != after.shape:
        fail("%s: the dialog changed its size" % what, p)
    rows, cols = np.nonzero(np.abs(after.astype(int) - before.astype(int)).max(axis=2) > level)
    if len(rows) < 10:
        fail("%s: the dialog looks the same" % what, p)
    box = (rows.max() - rows.min() + 1, cols.max() - cols.min() + 1)
    if box[0] > 40 or box[1] > 40:
        fail("%s: the dialogs differ over %dx%d pixels, more than a check mark" % ((what,) + box), p)
    return box


def run(lumivex, image, work, on, key):
    settings = {("IO", "FitsBottomUp"): "yes" if on else "no", ("General", "ThumbnailDialog_Open"): "no"}
    try:
        p = Program(lumivex, work, [image], settings=settings)
    except DriveError as e:
        fail(str(e))
    try:
        dialog = open_dialog(p)
        shot = p.settled_screenshot(dialog, what="the environment dialog")
        if on:
            # The mnemonic clicks the check box beside its caption; the
            # tick is drawn in white.
            p.keys(dialog, "alt+o")
            ticked = p.settled_screenshot(
                dialog, lambda s: s.shape == shot.shape and (np.abs(s.astype(int) - shot).max(axis=2) > 150).sum() > 10,
                "the ticked thumbnail box")
            # The focus frame moves too, in a dimmer colour.
            box = small_change(shot, ticked, "ticking the thumbnail box", p, 150)
            print("the thumbnail box ticked (%dx%d pixels)" % box)
        p.press_until_gone(dialog, key)
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    if reply != b"1\n" or status != 0:
        fail("the exit command was answered %r and the program ended with status %d" % (reply, status))
    return shot


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    # One work folder for both runs, so that the folders the dialog shows
    # are the same.
    run_dir = os.path.join(work, "run")
    off = run(lumivex, image, run_dir, False, "Escape")
    on = run(lumivex, image, run_dir, True, "Return")
    if off.shape != on.shape:
        fail("the dialog is %s with the setting off and %s with it on" % (off.shape, on.shape))
    if off.shape[0] < 200 or off.shape[1] < 300 or off.std() < 10:
        fail("the dialog shows no content (%s, deviation %.1f)" % (off.shape, off.std()))
    # The check boxes fill the dialog's top left; the virtual memory's free
    # space at its right and the thumbnail box below are not compared.
    top = off.shape[0] * 2 // 5
    differ = np.any(off[:top, :off.shape[1] // 2] != on[:top, :on.shape[1] // 2], axis=2)
    rows, cols = np.nonzero(differ)
    if len(rows) < 10:
        fail("the dialog looks the same with the setting on and off")
    box = (rows.max() - rows.min() + 1, cols.max() - cols.min() + 1)
    if box[0] > 40 or box[1] > 40:
        fail("the dialogs differ over %dx%d pixels, more than a check mark" % box)
    values = read_settings(os.path.join(run_dir, "user.reg"))
    if values.get(("IO", "FitsBottomUp")) != "yes":
        fail("OK left IO\\FitsBottomUp at %r" % values.get(("IO", "FitsBottomUp")))
    if ("General", "FitsBottomUp") in values:
        fail("the setting was also written to General")
    if values.get(("General", "ThumbnailDialog_Open")) != "yes":
        fail("OK left General\\ThumbnailDialog_Open at %r" % values.get(("General", "ThumbnailDialog_Open")))
    print("ok: the dialog shows the IO setting (a %dx%d mark) and OK writes it to IO" % box)


if __name__ == "__main__":
    main()
