#!/usr/bin/env python3
""""指定行まで" straight to a step that follows a saved stack. A first run
stacks three small frames by sigma clipping from the batch stacking dialog
and saves the stack as FITS. A second run opens the stack, adjusts its
levels in the level dialog (a minimum typed; the image, duplicated, is saved
aside), bends its tone curve in the tone-curve dialog and saves it under a
new name.

A third run opens that file with the side bar on its history page. The row
"トーンカーブ調整" (the one above the saved file) is selected with the
keyboard and "指定行まで" pressed: no message box opens and the image holds
the saved pixels; then the row "レベル調整" above it: the image holds the
pixels the levels gave, bit for bit.

usage (on a virtual display): check_history_step_after_stack.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np

from check_history_reopen import stack_frames, write_lights
from check_tone_curve_replay import curve_square, drag
from history_panel import click, has_selected_row, levels, pixels, run_buttons, saved_copy, selected_row
from program_driver import BOX_CAPTION, DriveError, Program, fail

SETTINGS = {
    ("Dialog\\Sidebar", "InitialFolder"): "ヒストリー",
    ("Dialog\\BatchStack", "Method"): "2",  # sigma clipping
}
MINIMUM = 400  # the level dialog's minimum


def stack(program, work, names, target):
    p = Program(program, os.path.join(work, "first"), names, timeout=280, settings=SETTINGS)
    try:
        replies = []
        stack_frames(p, replies)
        p.save_as(target, replies)
        if not os.path.exists(target):
            fail("Save As wrote no %s" % target, p)
        p.exit()
    finally:
        p.kill()



def tone_curve(p):
    replies = []
    dialog, sender = p.open_by_command("menu:ID_TONE_CURVE", "the tone-curve dialog", replies)
    shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the tone-curve dialog")
    drag(p, dialog, shot, curve_square(shot), 0.5, 0.7)
    p.settled_screenshot(dialog, lambda s, was=shot: not np.array_equal(s, was), "the curve after the drag")
    p.press_until_gone(dialog, "Return")
    p.join(sender)
    if replies != [b"1\n"]:
        fail("menu:ID_TONE_CURVE was answered %r" % replies, p)


def adjust(program, work, source, at_levels, target):
    p = Program(program, os.path.join(work, "second"), [source], timeout=240, settings=SETTINGS)
    try:
        levels(p, MINIMUM)
        kept = saved_copy(p, at_levels)
        tone_curve(p)
        replies = []
        p.save_as(target, replies)
        if not os.path.exists(target):
            fail("Save As wrote no %s" % target, p)
        p.exit()
    finally:
        p.kill()
    return kept


def run_to(p, window, what):
    """"指定行まで" on the selected row; fails on a message box."""
    shot = p.settled_screenshot(window, accept=has_selected_row, what=what)
    to_step, _ = run_buttons(shot, selected_row(shot))
    before = set(p.all_windows())
    click(p, window, to_step)
    p.settled_screenshot(window, what="the panel after the run to " + what)
    boxes = [w for w in p.all_windows() if w not in before and p.name(w) == BOX_CAPTION]
    if boxes:
        fail("the run to %s showed a message box" % what, p)


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    names = write_lights(sample, files)
    stacked = os.path.join(files, "stacked.fits")
    at_levels = os.path.join(files, "at-levels.fits")
    adjusted = os.path.join(files, "adjusted.fits")
    p = None
    try:
        stack(program, work, names, stacked)
        leveled = adjust(program, work, stacked, at_levels, adjusted)
        saved = pixels(adjusted)
        if np.array_equal(saved, leveled, equal_nan=True):
            fail("the tone curve left the pixels as the levels gave them")

        p = Program(program, os.path.join(work, "third"), [adjusted], timeout=240, settings=SETTINGS)
        window = p.main_window()
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the history of the reopened file")
        top, bottom, left, right = selected_row(shot)
        # The list takes the keyboard with a click on its last row (the saved
        # file); the tone curve is the row above it, the levels above that.
        click(p, window, ((left + right) // 2, (top + bottom) // 2))
        p.xdotool("key", "Up")
        p.settled_screenshot(window, accept=lambda s: has_selected_row(s) and selected_row(s)[0] < top,
                             what="the tone-curve row")
        run_to(p, window, "the tone-curve row")
        at_curve = saved_copy(p, os.path.join(work, "at-curve.fits"))
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the tone-curve row again")
        row = selected_row(shot)[0]
        click(p, window, ((left + right) // 2, (row + row + bottom - top) // 2))
        p.xdotool("key", "Up")
        p.settled_screenshot(window, accept=lambda s: has_selected_row(s) and selected_row(s)[0] < row,
                             what="the levels row")
        run_to(p, window, "the levels row")
        at_level_row = saved_copy(p, os.path.join(work, "at-level-row.fits"))
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    for got, want, what in ((at_curve, saved, "the tone curve"), (at_level_row, leveled, "the levels")):
        if got.shape != want.shape or got.dtype != want.dtype or not np.array_equal(got, want, equal_nan=True):
            fail("the run to %s does not give its pixels (%s %s, expected %s %s)" %
                 (what, got.dtype, got.shape, want.dtype, want.shape))
    print("ok: the runs to the tone curve and to the levels after a sigma-clipped stack gave their %s pixels" %
          (saved.shape,))


if __name__ == "__main__":
    main()
