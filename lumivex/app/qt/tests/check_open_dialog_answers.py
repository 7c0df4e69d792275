#!/usr/bin/env python3
"""Files picked in the open dialog by clicks, each in a folder of its own
("menu:ID_FILE_OPEN", the thumbnail dialog: the folder typed, a double
click on the file's slide):

- a truncated FITS file: the box "ファイルの読み込みに失敗しました。"
  closes on a click on its OK button;
- a synthetic DNG: its load question takes its answers ("RAW現像" chosen by
  keys, Return for OK) and the DNG opens: saved as FITS, the active image
  has the DNG's size.

The exit command then ends the program with status 0.

usage (on a virtual display): check_open_dialog_answers.py LUMIVEX SAMPLE MAKE_DNG_FIXTURES WORKDIR
"""
import importlib.util
import os
import pathlib
import shutil
import sys

import numpy as np
from astropy.io import fits

from program_driver import BOX_CAPTION, DriveError, Program, fail

DIALOG = "画像ファイルを開く"


def slides(shot):
    """(left, top, right, bottom) of the light closed outlines at least 60
    by 30 pixels: the outlines of the dialog's thumbnails (a file without a
    thumbnail shows a framed note in its place)."""
    light = shot.min(axis=2) > 180
    found = []
    h = light.shape[0]
    for y in range(h):
        runs = np.flatnonzero(np.diff(np.concatenate(([0], light[y].astype(np.int8), [0]))))
        for x0, x1 in zip(runs[::2], runs[1::2]):
            if x1 - x0 < 60 or any(l <= x0 < r and t <= y <= b for (l, t, r, b) in found):
                continue
            for y1 in range(y + 30, min(h, y + 300)):
                if light[y1, x0:x1].mean() > 0.9 and light[y:y1, x0].mean() > 0.9 and light[y:y1, x1 - 1].mean() > 0.9:
                    found.append((x0, y, x1, y1))
                    break
    return found


def pick(p, folder):
    """Opens the dialog and double-clicks the one file of the folder."""
    p.focus(p.main_window())
    before = set(p.all_windows())
    reply = p.take("menu:ID_FILE_OPEN")
    if reply != b"1\n":
        fail("the open command was answered %r" % reply, p)
    dialog = p.wait_new_window(before, "the open dialog")
    if p.name(dialog) != DIALOG:
        fail("the open command showed %r" % p.name(dialog), p)
    p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the open dialog")
    p.keys(dialog, "alt+d", "ctrl+a")
    p.type(dialog, folder)
    p.keys(dialog, "Return")
    shot = p.settled_screenshot(dialog, lambda s: len(slides(s)) == 1, "the folder's one slide")
    (l, t, r, b), = slides(shot)
    x, y, _, _ = p.geometry(dialog)
    p.xdotool("mousemove", str(x + (l + r) // 2), str(y + (t + b) // 2))
    p.xdotool("click", "--repeat", "2", "--delay", "80", "1")
    p.wait_gone(dialog)


def click_ok(p, box):
    """Clicks the box's button: the light caption in the lower third of the
    box (the message lies above it), until the box closes."""
    while box in p.all_windows():
        shot = p.settled_screenshot(box, what="the box")
        h = shot.shape[0]
        ys, xs = np.nonzero(shot[2 * h // 3:].min(axis=2) > 150)
        if len(xs) < 5:
            fail("no button caption in the lower part of the box", p)
        x, y, _, _ = p.geometry(box)
        p.xdotool("mousemove", str(x + int(xs.mean())), str(y + 2 * h // 3 + int(ys.mean())))
        p.xdotool("click", "1")
        p.wait_condition(lambda: box not in p.all_windows() or not p.alive(), "the box closed by its button")


def main():
    program, sample, make_fixtures, work = sys.argv[1], sys.argv[2], sys.argv[3], os.path.abspath(sys.argv[4])
    shutil.rmtree(work, ignore_errors=True)
    p = None
    try:
        p = Program(program, os.path.join(work, "run"), [sample])
        broken = os.path.join(work, "broken")
        os.makedirs(broken)
        fits.PrimaryHDU(np.ones((48, 64), np.float32)).writeto(os.path.join(broken, "truncated.fits"))
        with open(os.path.join(broken, "truncated.fits"), "r+b") as f:
            f.truncate(2880 + 1440)
        raw = os.path.join(work, "raw")
        os.makedirs(raw)
        spec = importlib.util.spec_from_file_location("make_fixtures", make_fixtures)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        pathlib.Path(raw, "IMG_0001.dng").write_bytes(module.dng("RGGB"))

        pick(p, broken)
        click_ok(p, p.wait_window(BOX_CAPTION, "the box of the truncated file"))

        pick(p, raw)
        question = p.wait_window("DNG形式・読み込み設定 \\[ IMG_0001.dng \\]", "the DNG load question")
        # The image group's mnemonic reaches "ベイヤー配列"; the arrow moves
        # to "RAW現像"; Return is OK.
        p.keys(question, "alt+i", "Right")
        p.press_until_gone(question, "Return")

        # The DNG is the active image: saved as FITS, it has the DNG's size.
        target = os.path.join(work, "developed.fits")
        replies = []
        p.save_as(target, replies)
        with fits.open(target) as f:
            shape = f[0].data.shape
        if shape[-2:] != (module.H, module.W):
            fail("the active image saved after the DNG's open is %r, not the DNG's %d x %d" %
                 (shape, module.W, module.H), p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: the box closed on its button, the DNG's question took its answers, the DNG opened %r" % (shape,))
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
