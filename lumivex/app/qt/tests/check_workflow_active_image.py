#!/usr/bin/env python3
"""A workflow recorded on one image runs on the image that is active when
実行 is pressed. In the real program, by mouse and keyboard: a.fits open,
"設定(S)" → "ワークフロー(W)" shows the bar, 記録開始 is clicked, Ctrl+L
with a minimum of 600 and a maximum of 3000 and Return records a levels
step, 記録終了 ends the recording (its preview stays on, on a.fits); then
b.fits is opened through Ctrl+O and is the active image, and 実行 is
clicked, twice. Each click adds one set_level(min=600, max=3000) to b.fits
(saved after each run, its history read back), and a.fits, behind it,
gets none beyond the one recorded. (新規作成 is greyed in a fresh run, whose
workflow is empty: there is nothing to clear before the recording.)

usage (on a virtual display): check_workflow_active_image.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import re
import shutil
import sys

import numpy as np

from program_driver import DriveError, Program, fail, saved_statements

BAR = "ワークフロー"
LEVEL = "レベル調整"
OPEN_TITLE = "画像ファイルを開く"


def levels(path):
    """The (min, max) of every set_level statement in the file's history."""
    found = []
    for text in saved_statements(path, verify=False):
        if "set_level(" not in text:
            continue
        call = ast.parse(text).body[0].value
        keys = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
        found.append((keys.get("min"), keys.get("max")))
    return found


def run_row(p, bar):
    """The centres of the bar's last row of buttons (記録開始, 実行,
    バッチ実行), in the bar window's coordinates: three buttons of equal
    width across the bar's foot, inside the layout's margins."""
    _, _, width, height = p.geometry(bar)
    inner = width - 20
    y = height - 24
    return [(10 + inner * (2 * i + 1) // 6, y) for i in range(3)]


def click(p, bar, point):
    """A click at the bar window's point, and the pointer away again."""
    x, y, _, _ = p.geometry(bar)
    p.xdotool("mousemove", str(x + point[0]), str(y + point[1]), "click", "1")
    p.xdotool("mousemove", str(x + 3), str(y + 3))


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    a = os.path.join(files, "a.fits")
    b = os.path.join(files, "b.fits")
    shutil.copy(sample, a)
    shutil.copy(sample, b)
    p = None
    try:
        p = Program(program, work, [a], settings={("General", "ThumbnailDialog_Open"): "no"}, timeout=300)
        main_window = p.main_window()
        p.keys(main_window, "alt+s")
        p.xdotool("key", "w")
        bar = p.wait_window(re.escape(BAR), "the workflow bar")
        record, run, _ = run_row(p, bar)

        click(p, bar, record)
        p.wait_window(re.escape(BAR + " - 記録中..."), "the recording title")
        before = set(p.all_windows())
        p.keys(main_window, "ctrl+l")
        dialog = p.wait_new_window(before, "the levels dialog")
        if not p.name(dialog).startswith(LEVEL):
            fail("Ctrl+L showed %r" % p.name(dialog), p)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the levels dialog")
        p.keys(dialog, "alt+i", "End", "shift+Home")
        p.type(dialog, "600")
        p.keys(dialog, "alt+x", "End", "shift+Home")
        p.type(dialog, "3000")
        p.press_until_gone(dialog, "Return")
        click(p, bar, record)
        p.wait_window(re.escape(BAR + " - * workflow1"), "the title after recording")

        # b.fits opened through Ctrl+O: the active image, on top.
        shown = p.settled_screenshot(main_window, what="the first image")
        before = set(p.all_windows())
        p.keys(main_window, "ctrl+o")
        chooser = p.wait_new_window(before, "the open dialog")
        if p.name(chooser) != OPEN_TITLE:
            fail("Ctrl+O showed %r" % p.name(chooser), p)
        p.type(chooser, b)
        p.keys(chooser, "Return")
        p.wait_gone(chooser)
        p.settled_screenshot(main_window, lambda s: np.count_nonzero(np.any(s != shown, axis=2)) > 2000,
                             "the window of b.fits")

        replies = []
        for presses in (1, 2):
            _, run, _ = run_row(p, bar)
            click(p, bar, run)
            # Saved once the run has ended (the save is refused meanwhile).
            stamp = os.stat(b).st_mtime_ns
            p.save(b, stamp, replies, retry_refused=True)
            got = levels(b)
            if got != [(600.0, 3000.0)] * presses:
                fail("after %d presses of 実行 b.fits holds the levels %r" % (presses, got), p)
        # a.fits, behind: brought to the front and saved, no second level.
        p.keys(main_window, "ctrl+Tab")
        stamp = os.stat(a).st_mtime_ns
        p.save(a, stamp, replies, retry_refused=True)
        if os.stat(a).st_mtime_ns == stamp:
            fail("a.fits was not saved", p)
        got = levels(a)
        if len(got) > 1:
            fail("the recording image got the run's levels as well: %r" % got, p)
        p.kill()
        print("ok: recorded on a.fits, run twice on the active b.fits (%r); a.fits holds %r" % (levels(b), got))
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
