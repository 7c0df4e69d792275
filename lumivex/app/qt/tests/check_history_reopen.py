#!/usr/bin/env python3
"""A stacked image's history read back in a new run. A first run, started in
the folder of three small frames named by relative paths, stacks them by
average from the batch stacking dialog (aligned by their centroids), adjusts
the levels ("proc:auto_level_adjustment"), sharpens the result through the
sharpen dialog and saves it as FITS: the saved history names every frame by
its absolute path.

A second run opens the saved file with the side bar on its history page:
the list holds the frames' own steps, the stacking step, the two steps
after it and the saved file (a stacking step cannot be run again, so the
saved file stands for the last step's result), not only the opening of the
file. "最後まで" then gives
the saved pixels bit for bit (the image duplicated and saved as FITS).

usage (on a virtual display): check_history_reopen.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np
from astropy.io import fits

from dialog_check import changed
from history_panel import click, has_selected_row, pixels, run_buttons, run_dialog, saved_copy, selected_row
from program_driver import BOX_CAPTION, DriveError, Program, fail, saved_statements

MOVES = [(0, 0), (4, 2), (-3, 5)]  # (dx, dy) in whole pixels
SIZE = 160  # the frames' side: small files
SETTINGS = {
    ("Dialog\\Sidebar", "InitialFolder"): "ヒストリー",
    ("Dialog\\BatchStack", "Method"): "1",  # the average
    ("Dialog\\Sharp", "Filter"): "2",
    ("Dialog\\Sharp", "SizeRGB"): "2.0",
    ("Dialog\\Sharp", "WeightRGB"): "1.5",
}
# Each frame's opening and levels, the stacking, the levels, the sharpen and
# the saved file.
ROWS = 3 * 2 + 1 + 2 + 1


def new_question(p, before, deadline):
    while time.time() < deadline:
        new = [w for w in p.all_windows() if w not in before and p.name(w) not in ("", "lumivex")]
        if new:
            return new[0]
        time.sleep(0.1)
    return None


def stack_frames(p, replies):
    """The open frames stacked from the batch stacking dialog (aligned by
    their centroids, by the settings' method) into a new document."""
    dialog, sender = p.open_by_command("menu:ID_BTC_STACK", "the batch stacking dialog", replies)
    start = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch stacking dialog")
    top = lambda s: s[: s.shape[0] * 2 // 5]  # the dialog's list
    # The centroid method is two down from the reference points.
    p.keys(dialog, "alt+m", "Down")
    shot = p.settled_screenshot(dialog, lambda s: not np.array_equal(s, start), "the second method")
    p.keys(dialog, "Down")
    p.settled_screenshot(dialog, lambda s: not np.array_equal(s, shot), "the centroid method")
    p.keys(dialog, "alt+e")
    p.settled_screenshot(dialog, lambda s: changed(top(start), top(s), 40) >= 20, "the aligned list",
                         patience=30)
    screen_before = p.settled_screenshot(None, what="the screen before stacking")
    p.keys(dialog, "alt+c")
    p.settled_screenshot(None, lambda s: changed(screen_before, s, 40) >= 200, "the stacked document",
                         patience=40)
    before = set(p.all_windows())
    p.keys(dialog, "Escape")
    question = new_question(p, before, time.time() + p.patience(30))
    if question is None:
        fail("no question after Close", p)
    p.press_until_gone(question, "Return")
    p.wait_gone(dialog)
    p.join(sender)


def stack_mirror_save(p, target):
    """The open frames stacked (stack_frames), the stack turned left to right
    (左右反転) and saved as `target` through 名前を付けて保存."""
    replies = []
    stack_frames(p, replies)
    reply = p.take("menu:ID_MIRROR")
    if reply != b"1\n":
        fail("menu:ID_MIRROR was answered %r" % reply, p)
    p.save_as(target, replies)
    if not os.path.exists(target):
        fail("Save As wrote no %s" % target, p)


def stack_and_adjust(program, work, names, target):
    p = Program(program, os.path.join(work, "first"), names, timeout=280, settings=SETTINGS)
    try:
        replies = []
        stack_frames(p, replies)
        if p.take("proc:auto_level_adjustment") != b"1\n":
            fail("the automatic levels were refused", p)
        if run_dialog(p, "proc:unsharp_masking") != b"1\n":
            fail("the sharpen was refused", p)
        p.save_as(target, replies)
        if not os.path.exists(target):
            fail("Save As wrote no %s" % target, p)
        p.exit()
    finally:
        p.kill()


def write_lights(sample, folder):
    """The sample's centre SIZE x SIZE, moved by each of MOVES, as the light
    frames light01.fits ... in `folder`; their paths."""
    data = fits.getdata(sample).astype(np.float32)
    cy, cx = data.shape[0] // 2, data.shape[1] // 2
    data = data[cy - SIZE // 2:cy + SIZE // 2, cx - SIZE // 2:cx + SIZE // 2]
    paths = []
    for i, (dx, dy) in enumerate(MOVES):
        paths.append(os.path.join(folder, "light%02d.fits" % (i + 1)))
        fits.PrimaryHDU(np.roll(data, (dy, dx), axis=(0, 1))).writeto(paths[-1])
    return paths


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    names = [os.path.basename(path) for path in write_lights(sample, files)]
    target = os.path.join(files, "stacked.fits")
    p = None
    try:
        # The frames named as typed in their folder.
        started = os.getcwd()
        os.chdir(files)
        try:
            stack_and_adjust(program, work, names, target)
        finally:
            os.chdir(started)
        statements = saved_statements(target)
        text = "\n".join(statements)
        stack = [s for s in statements if "lumivex.stacking.average_stack" in s]
        if len(stack) != 1:
            fail("the saved history holds %d stacking steps: %r" % (len(stack), statements))
        if stack[0].count(".add(") != len(names):
            fail("the stacking step does not add every frame once: %r" % stack[0])
        for name in names:
            if '"%s"' % os.path.join(files, name) not in text:
                fail("the saved history does not name %s by its absolute path: %r" % (name, statements))
        if "auto_level_adjustment" not in text or "unsharp_masking" not in text:
            fail("the saved history lacks the two steps: %r" % statements)
        saved = pixels(target)

        p = Program(program, os.path.join(work, "second"), [target], timeout=240, settings=SETTINGS)
        window = p.main_window()
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the history of the reopened file")
        top, bottom, left, right = selected_row(shot)
        # The list takes the keyboard with a click on its (last) row; Home
        # selects its first row, and each Down the next one, until the last
        # row leaves the picture as it is.
        click(p, window, ((left + right) // 2, (top + bottom) // 2))
        p.xdotool("key", "Home")
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the first row")
        rows = 1
        while rows < 40:
            p.xdotool("key", "Down")
            if not p.poll(lambda: not np.array_equal(p.screenshot(window), shot), patience=15):
                break
            rows += 1
            # Rows that cannot be run again show their selection in grey.
            shot = p.settled_screenshot(window, what="the next row")
        if rows != ROWS:
            fail("the history panel lists %d rows, not the %d of the frames' steps, the stacking, its two steps "
                 "and the file" % (rows, ROWS), p)
        p.xdotool("key", "End")
        at_end = p.settled_screenshot(
            window, accept=lambda s: has_selected_row(s) and abs(selected_row(s)[0] - top) <= 1, what="the last row")
        _, to_end = run_buttons(at_end, selected_row(at_end))
        before_windows = set(p.all_windows())
        click(p, window, to_end)
        p.settled_screenshot(window, what="the panel after the run to the end")
        boxes = [w for w in p.all_windows() if w not in before_windows and p.name(w) == BOX_CAPTION]
        if boxes:
            fail("the run to the end showed a message box", p)
        replayed = saved_copy(p, os.path.join(files, "replayed-end.fits"))
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    if replayed.shape != saved.shape or replayed.dtype != saved.dtype or \
            not np.array_equal(replayed, saved, equal_nan=True):
        fail("the run to the end does not give the saved pixels (%s %s, saved %s %s)" %
             (replayed.dtype, replayed.shape, saved.dtype, saved.shape))
    print("ok: %d rows listed; the run to the end gave the saved %s pixels; %s" % (rows, saved.shape, stack[0][:100]))


if __name__ == "__main__":
    main()
