#!/usr/bin/env python3
"""A stack made by the composite panel keeps its history through the hand-over
to an image window. A first run stacks three light frames from the panel's
control bar ("実行"), hands the result to an image window ("画像ウィンドウで
編集"), adjusts its levels in the level dialog (a minimum typed) and saves it
as FITS. The panel's working folder, which the program removes at its end,
is removed. The saved file holds one history block: the stacking step with
the three lights by their absolute paths, then the levels, and no statement
names a file of the working folder.

A second run, started in another folder, opens the saved file with the side
bar on its history page: the list holds the stacking step, the levels and
the saved file; "最後まで" gives the saved pixels bit for bit without a
message box, and the copy saved from there holds one block again.

With "adjust" after the folder, the result goes to the image-adjustment
panel first ("画像調整パネル", which reads the result's file) and from there
to an image window; the rest is the same.

usage (on a virtual display): check_raw_dev_history.py LUMIVEX IMAGE WORKDIR [adjust]
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from check_raw_dev_run import edit_button, run_label, run_stack, write_lights
from history_panel import click, has_selected_row, levels, pixels, run_buttons, saved_copy, selected_row
from program_driver import BOX_CAPTION, DriveError, Program, fail
from raw_dev_checks import last_band

import check_saved_history  # noqa: E402 (found through program_driver's path)

SETTINGS = {
    ("Dialog\\Sidebar", "InitialFolder"): "ヒストリー",
    ("General", "ThumbnailDialog_Ref"): "no",
    # Frames that lie on each other: stacked without alignment, by average.
    ("PanelRawDevFrame", "RawDevComposit_PosAlign"): "0",
    ("PanelRawDevFrame", "RawDevComposit_Method"): "2",
    ("PanelRawDevFrame", "RawDevDispose_Hot"): "0",
    ("PanelRawDevFrame", "RawDevDispose_Cool"): "0",
}
MINIMUM = 300  # the level dialog's minimum: above the sky
ROWS = 3  # the stacking, the levels and the saved file


def blocks(path):
    with fits.open(path) as f:
        cards = [c.image for c in f[0].header.cards if c.keyword == "HISTORY"]
    return check_saved_history.blocks_of(cards)


def has_bands(shown):
    try:
        last_band(shown)
    except DriveError:
        return False
    return True


def stack(p, lights, composit, adjust=False):
    """The panel's run on the lights; the result written and handed to an
    image window, through the image-adjustment panel with `adjust`."""
    window, _, done, _, at = run_stack(p, lights, composit)
    ex, ey = edit_button(done)
    if adjust:
        # "画像調整パネル", the next button, then that panel's "画像ウィンドウ
        # で編集": the second button below its last band ("保存/編集").
        p.xdotool("mousemove", "--window", str(window), str(ex + 54), str(ey))
        p.xdotool("click", "1")
        panel = p.settled_screenshot(
            window, accept=lambda s: run_label(s, at) < 10 and has_bands(s), what="the image-adjustment panel", patience=20)
        left, top = last_band(panel)
        ex, ey = left + 107, top + 39
    p.xdotool("mousemove", "--window", str(window), str(ex), str(ey))
    p.xdotool("click", "1")

    def gone(s):
        return run_label(s, at) < 10 and not (adjust and has_bands(s))

    shot = p.settled_screenshot(window, accept=gone, what="the image window", patience=20)
    if not gone(shot):
        fail("the panel still shows after the edit in an image window", p)
    return window



def count_rows(p, window):
    """The rows of the history list, walked up with the keyboard from the
    last one (a row that cannot be run again shows its selection in grey,
    so each step counts by the change it makes); the window's screenshot
    back at the last row."""
    shot = p.settled_screenshot(window, accept=has_selected_row, what="the history of the reopened file")
    top, bottom, left, right = selected_row(shot)
    click(p, window, ((left + right) // 2, (top + bottom) // 2))
    shot = p.settled_screenshot(window, accept=has_selected_row, what="the last row")
    rows = 1
    while rows < 20:
        p.xdotool("key", "Up")
        if not p.poll(lambda: not np.array_equal(p.screenshot(window), shot), patience=15):
            break
        rows += 1
        shot = p.settled_screenshot(window, what="the row above")
    p.xdotool("key", "End")
    at_end = p.settled_screenshot(
        window, accept=lambda s: has_selected_row(s) and abs(selected_row(s)[0] - top) <= 1, what="the last row")
    return rows, at_end


def main():
    lumivex, image, work = sys.argv[1:4]
    adjust = sys.argv[4:5] == ["adjust"]
    image = os.path.abspath(image)
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    frames = os.path.join(work, "frames")
    files = os.path.join(work, "files")
    elsewhere = os.path.join(work, "elsewhere")
    for folder in (frames, files, elsewhere):
        os.makedirs(folder)
    lights, _ = write_lights(frames, 3)
    composit = os.path.join(work, "composit")
    target = os.path.join(files, "stacked-levels.fits")
    settings = dict(SETTINGS)
    settings[("General", "CompositBaseDir")] = composit
    p = None
    try:
        p = Program(lumivex, os.path.join(work, "first"), [image], timeout=200, settings=settings)
        stack(p, lights, composit, adjust)
        levels(p, MINIMUM)
        replies = []
        p.save_as(target, replies)
        if not os.path.exists(target):
            fail("Save As wrote no %s" % target, p)
        # The program would ask at its end whether to keep the working folder,
        # and then remove it.
        p.kill()
        shutil.rmtree(composit)
        saved = pixels(target)
        found = blocks(target)
        if len(found) != 1:
            fail("the saved file holds %d history blocks: %r" % (len(found), [b[1][:2] for b in found]))
        text = "\n".join(found[0][1])
        if "easy_stacking" not in text or "set_level" not in text:
            fail("the saved block lacks the stacking or the levels: %r" % found[0][1])
        for light in lights:
            if '"%s"' % light not in text:
                fail("the saved block does not name %s: %r" % (light, found[0][1]))
        if composit in text:
            fail("the saved block names a file of the panel's working folder: %r" % found[0][1])

        started = os.getcwd()
        os.chdir(elsewhere)
        try:
            p = Program(lumivex, os.path.join(work, "second"), [target], timeout=200, settings=SETTINGS)
        finally:
            os.chdir(started)
        window = p.main_window()
        rows, at_end = count_rows(p, window)
        if rows != ROWS:
            fail("the history panel lists %d rows, not the stacking, the levels and the saved file" % rows, p)
        _, to_end = run_buttons(at_end, selected_row(at_end))
        before = set(p.all_windows())
        click(p, window, to_end)
        p.settled_screenshot(window, what="the panel after the run to the end")
        if [w for w in p.all_windows() if w not in before and p.name(w) == BOX_CAPTION]:
            fail("the run to the end showed a message box", p)
        copy = os.path.join(elsewhere, "replayed.fits")
        replayed = saved_copy(p, copy)
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    if replayed.shape != saved.shape or replayed.dtype != saved.dtype or \
            not np.array_equal(replayed, saved, equal_nan=True):
        fail("the run to the end does not give the saved pixels (%s %s, saved %s %s)" %
             (replayed.dtype, replayed.shape, saved.dtype, saved.shape))
    again = blocks(copy)
    if len(again) != 1 or composit in "\n".join(again[0][1]):
        fail("the copy saved after the replay holds %d blocks: %r" % (len(again), [b[1][:2] for b in again]))
    print("ok: one block with the stacking of %d lights and the levels; %d rows listed; the run to the end gave "
          "the saved %s pixels" % (len(lights), rows, saved.shape))


if __name__ == "__main__":
    main()
