#!/usr/bin/env python3
"""The first Ctrl+Z after a workflow run undoes it. In the real program: two
copies of the sample open, the workflow bar shown through "設定(S)" →
"ワークフロー(W)", a left-right mirror recorded on the active image and the
recording's preview switched off; then the other image is made active with
Ctrl+Tab and the bar's 実行 clicked. Once the run has ended the ribbon
offers its undo (its band differs from the one before the run by that one
button); one Ctrl+Z on the main window gives the view from before the run
back, and the image saved then holds the sample's pixels exactly.

usage (on a virtual display): check_workflow_run_undo.py LUMIVEX SAMPLE WORKDIR
"""
import os
import re
import shutil
import sys

import numpy as np
from astropy.io import fits

from check_command_states import Ribbon
from check_workflow_active_image import click, run_row
from program_driver import DriveError, Program, fail

BAR = "ワークフロー"


def pixels(path):
    with fits.open(path) as f:
        return np.asarray(f[0].data, dtype=np.float64)


def one_button(before, after):
    """The band differs from before in one button's width at most (the undo
    button enabled), not in the commands a running workflow holds back."""
    if before.shape != after.shape:
        return False
    columns = np.nonzero((np.abs(after.astype(int) - before).max(axis=2) > 10).any(axis=0))[0]
    return 0 < len(columns) and columns[-1] - columns[0] < 120


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    first = os.path.join(files, "first.fits")
    second = os.path.join(files, "second.fits")
    shutil.copy(sample, first)
    shutil.copy(sample, second)
    original = pixels(sample)
    p = None
    try:
        p = Program(program, work, [second, first], settings={("General", "ThumbnailDialog_Open"): "no"},
                    timeout=240)
        main_window = p.main_window()
        p.xdotool("mousemove", "5", "5")
        # The ribbon's buttons are found before the bar covers some of them.
        ribbon = Ribbon(p)
        p.keys(main_window, "alt+s")
        p.xdotool("key", "w")
        p.wait_window(re.escape(BAR), "the workflow bar")
        for command, title in (("menu:ID_WKF_BTN_REC", BAR + " - 記録中..."), ("menu:ID_MIRROR", None),
                               ("menu:ID_WKF_BTN_REC", BAR + " - * workflow1")):
            reply = p.take(command)
            if reply != b"1\n":
                fail("%s was answered %r" % (command, reply), p)
            if title:
                bar = p.wait_window(re.escape(title), title)
        # The recording left its preview on; the bar's check box ends it.
        p.keys(bar, "alt+p")

        # The other image active; the view of the left third of the window,
        # clear of the bar, as it is before the run.
        shown = p.settled_screenshot(main_window, what="the view")
        p.keys(main_window, "ctrl+Tab")
        p.settled_screenshot(main_window, lambda s: not np.array_equal(s, shown), "the other image's view")
        p.xdotool("mousemove", "5", "5")
        opened, before = ribbon.band(what="the ribbon before the run")
        view = (slice(ribbon.rows.stop + 10, before.shape[0] - 40), slice(0, before.shape[1] // 3))

        _, run, _ = run_row(p, bar)
        click(p, bar, run)
        p.xdotool("mousemove", "5", "5")
        ran, after = ribbon.band(accept=lambda b: one_button(opened, b), what="the ribbon after the run")
        if not one_button(opened, ran):
            fail("after the run the ribbon does not offer its undo", p)
        if np.array_equal(after[view], before[view]):
            fail("the run did not change the view", p)

        p.keys(main_window, "ctrl+z")
        undone = p.settled_screenshot(main_window, accept=lambda s: np.array_equal(s[view], before[view]),
                                      what="the view after one Ctrl+Z", patience=30)
        if not np.array_equal(undone[view], before[view]):
            fail("the first Ctrl+Z after the run did not undo it", p)
        stamp = os.stat(second).st_mtime_ns
        replies = []
        p.save(second, stamp, replies, retry_refused=True)
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    if replies != [b"1\n"]:
        fail("the save was answered %r" % replies)
    saved = pixels(second)
    if saved.shape != original.shape or not np.array_equal(saved, original):
        fail("the image saved after the undo does not hold the sample's pixels")
    print("ok: the first Ctrl+Z after the run gave the image back as it was")


if __name__ == "__main__":
    main()
