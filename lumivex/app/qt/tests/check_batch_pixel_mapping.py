#!/usr/bin/env python3
"""The batch pixel mapping in the real program: "ピクセルマッピング(&X)..." of
the batch menu ("menu:ID_BTC_PIXELMAPPING") opened with one dark frame open
(so listed), a map written here chosen through "ファイルから参照(&R)...", and
two files listed through "ファイルから追加(&M)...": one of the map's size and
one a line shorter. OK in output mode 2 ("別のフォルダに保存") writes the
first file into the output folder and maps the open image in place; the
shorter one is not written and the end summary names it. Each mapped image
equals, by numpy, the median of each marked pixel and its four edge
neighbours inside the image (the upper middle of an even count), every
other pixel unchanged.

usage (on a virtual display): check_batch_pixel_mapping.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import (OPEN_FILE, PLAIN_REFERENCE_DIALOG, add_file, choose, ended, focus_list, keep, median5,
                         open_by_command, run)
from program_driver import BOX_CAPTION, DriveError, Program, fail, saved_statements

W, H = 40, 30
MARKED = [(5, 4), (20, 15), (0, 12), (39, 29)]  # (x, y), edges included


def frame(rng, h):
    data = rng.normal(1000, 5, (h, W)).astype(np.float32)
    for x, y in MARKED:
        if y < h:
            data[y, x] = 6000
    return data


def mapped(data, marks):
    return np.where(marks > 0, median5(data, "inside"), data)


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    out = os.path.join(files, "out")
    os.makedirs(out)
    rng = np.random.default_rng(7)
    marks = np.zeros((H, W), np.float32)
    for x, y in MARKED:
        marks[y, x] = 255
    paths = {}
    for name, data in (("map", marks), ("open", frame(rng, H)), ("listed", frame(rng, H)),
                       ("short", frame(rng, H - 1))):
        paths[name] = os.path.join(files, name + ".fits")
        fits.PrimaryHDU(data).writeto(paths[name])
    inputs = {k: fits.getdata(v).astype(np.float32) for k, v in paths.items()}
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings.update({("Dialog\\PixelMappingBatch", "Result"): "2",
                     ("Dialog\\BatchCommonDarkFlat", "Directory0"): out + "/"})
    stamp = os.stat(paths["open"]).st_mtime_ns
    written = os.path.join(out, "listed.fits")
    p = None
    try:
        p = Program(lumivex, work, [paths["open"]], settings=settings, timeout=150)
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_PIXELMAPPING", "ピクセルマッピング：バッチ",
                                                  "the batch pixel mapping dialog")
        choose(p, dialog, "alt+r", paths["map"], "the map's file dialog", OPEN_FILE)
        add_file(p, dialog, paths["listed"])
        add_file(p, dialog, paths["short"])
        focus_list(p, dialog)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch pixel mapping dialog")
        keep(shot, os.path.join(work, "dialog.png"))
        answered = run(p, dialog, lambda: os.path.exists(written), "the batch pixel mapping")
        p.join(sender)
        p.save(paths["open"], stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    ended(p, alive, replies, "the batch", ["menu:ID_BTC_PIXELMAPPING"])
    for i, (title, picture) in enumerate(answered):
        keep(picture, os.path.join(work, "answered%d.png" % i))
    if [t for t, _ in answered] != [BOX_CAPTION]:
        fail("the run showed %r, not one summary box" % [t for t, _ in answered])
    if sorted(os.listdir(out)) != ["listed.fits"]:
        fail("the output folder holds %r" % sorted(os.listdir(out)))
    for name, path in (("listed", written), ("open", paths["open"])):
        if not any("pixel_mapping" in s for s in saved_statements(path)):
            fail("the history of %s names no pixel mapping" % path)
        got = fits.getdata(path).astype(np.float32)
        want = mapped(inputs[name], marks)
        if got.shape != want.shape or not np.array_equal(got, want):
            fail("%s is not the mapping of its source (%d pixels differ)" %
                 (path, np.count_nonzero(got != want) if got.shape == want.shape else -1))
        if np.array_equal(got, inputs[name]):
            fail("%s is unchanged" % path)
    if not np.array_equal(fits.getdata(paths["short"]), inputs["short"]):
        fail("the shorter file changed")
    print("ok: the listed file and the open image mapped; the shorter file skipped and reported")


if __name__ == "__main__":
    main()
