#!/usr/bin/env python3
""""編集..." of a middle step, then a "最後まで" that cannot reach the end, in
the real program as a person drives it.

A first run opens a dark frame written here and a copy of the sample,
blurs the sample through the blur dialog (radius 2.5), turns it left to
right (左右反転), subtracts the dark in the dark/flat dialog and saves the
result under a new name. The dark is then removed.

A second run opens the saved file with the side bar on its history page;
its rows are the sample's opening (with the steps the open adds), the
blur, the mirror, the dark subtraction and the saved file. The blur's row,
three above the last, is chosen with the keyboard and "編集..." clicked: the blur
dialog opens on the step's parameters, 1.5 is typed for its radius and
Return closes it ("元に戻す" lights up). "最後まで" then cannot run the
dark subtraction again: a box names the dark, which cannot be found
(「…画像ファイルが見つかりません」), and Return closes it. The list shows the
rows it showed when the file opened (the blur's row not marked edited,
nothing to undo), and Ctrl+S writes the file: astropy reads back the
file's own pixels with the file's own history, the blur's radius 2.5 in
it.

A third run stacks small frames from the batch stacking dialog, turns the
stack left to right and saves it (名前を付けて保存), then runs to the first
frame's row ("指定行まで") and presses "最後まで", which cannot run the
stacking again: one box says so (Return). The image is the saved stack's
again and still its file's: Ctrl+S writes that file, and astropy reads
back the stack's pixels with the history it was saved with.

The boxes are read from the program's dialog record.

usage (on a virtual display): check_history_failed_end.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from check_history_reopen import stack_mirror_save, write_lights
from check_history_step_after_stack import SETTINGS
from history_panel import (button_rows, click, edit_button, has_selected_row, pixels, press, run_buttons, selected_row,
                           unreproducible_selection)
from program_driver import BOX_CAPTION, DriveError, Program, fail, reported_boxes, save_in_place, saved_statements

BLUR = {("Dialog\\Blur", "Filter"): "3", ("Dialog\\Blur", "WeightRGB"): "4", ("Dialog\\Blur", "Channel"): "0"}
DARK = "Dialog\\DarkFlat"
GONE = "画像ファイルが見つかりません"


def blur_subtract_save(program, work, dark, source, target):
    settings = dict(BLUR)
    settings.update({(DARK, "DarkFileCheck"): "1", (DARK, "FlatFileCheck"): "0",
                     (DARK, "DarkProtectedMinusCountCheck"): "0", (DARK, "DarkLibrary"): "0",
                     ("DarkFlat", "DarkFile"): os.path.basename(dark)})
    p = Program(program, os.path.join(work, "first"), [dark, source], timeout=240, settings=settings)
    try:
        window = p.main_window()
        for command, what, typed in (("menu:ID_BLUR", "the blur dialog", "2.5"), ("menu:ID_MIRROR", None, None),
                                     ("menu:ID_DARKFLAT2", "the dark/flat dialog", None)):
            p.focus(window)
            if not what:
                reply = p.take(command)
                if reply != b"1\n":
                    fail("%s was answered %r" % (command, reply), p)
                continue
            before = set(p.all_windows())
            replies = []
            sender = threading.Thread(target=lambda c=command: replies.append(p.take(c)))
            sender.start()
            dialog = p.wait_new_window(before, what)
            p.settled_screenshot(dialog, lambda s: s.std() >= 10, what)
            if typed:
                p.type(dialog, typed)  # the radius field holds the focus
            p.press_until_gone(dialog, "Return")
            sender.join(max(1.0, p.deadline - time.time()))
            if replies != [b"1\n"]:
                fail("%s was answered %r" % (command, replies), p)
        p.save_as(target, [])
        p.exit()
    finally:
        p.kill()


def box_after(p, report, click_at, window, what):
    """The texts of the boxes that a click at the point brings up, the first
    box answered with Return."""
    seen = len(reported_boxes(report))
    before = set(p.all_windows())
    click(p, window, click_at)
    box = p.poll(lambda: [w for w in p.all_windows() if w not in before and p.name(w) == BOX_CAPTION],
                 patience=120)
    if not box:
        fail("%s showed no box" % what, p)
    texts = p.poll(lambda: [b["text"] for b in reported_boxes(report)[seen:]])
    p.press_until_gone(box[-1], "Return")
    return texts


def saved_stack(program, sample, work, report):
    """The third run: a stack saved, a run to a frame's row, then 最後まで;
    the failure's box texts, the saved pixels and statements, and those
    Ctrl+S wrote afterwards."""
    files = os.path.join(work, "stack")
    os.makedirs(files)
    names = write_lights(sample, files)
    stacked = os.path.join(files, "stacked.fits")
    p = Program(program, os.path.join(work, "third"), names, timeout=400, settings=SETTINGS)
    try:
        stack_mirror_save(p, stacked)
        saved, statements = pixels(stacked), saved_statements(stacked)
        window = p.main_window()
        # The last row, the mirror after the stacking, cannot run again: it
        # shows its own grey when selected. The list takes the keyboard with
        # a click on it, and Home chooses the first frame's row.
        def chosen_last(shot):
            return bool((unreproducible_selection(shot).sum(axis=1) > 50).any())

        shot = p.settled_screenshot(window, accept=chosen_last, what="the history of the saved stack")
        last = selected_row(shot, unreproducible_selection(shot))
        click(p, window, ((last[2] + last[3]) // 2, (last[0] + last[1]) // 2))
        p.xdotool("key", "Home")
        chosen = p.settled_screenshot(window, accept=has_selected_row, what="the first frame's row")
        row = selected_row(chosen)
        to_step, to_end = run_buttons(chosen, row)
        press(p, window, to_step, (slice(row[0], row[1] + 1), slice(row[2], row[3] + 1)), chosen,
              "the run to the first frame's row")
        texts = box_after(p, report, to_end, window, "最後まで after the run to a frame's row")
        p.settled_screenshot(window, accept=lambda s: chosen_last(s) and not has_selected_row(s),
                             what="the list after 最後まで")
        save_in_place(p, stacked)
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    finally:
        p.kill()
    return texts, (saved, statements), (pixels(stacked), saved_statements(stacked))


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    source, dark = os.path.join(files, "root.fits"), os.path.join(files, "dark.fits")
    shutil.copyfile(sample, source)
    data = fits.getdata(sample).astype(np.float32)
    # A dark well inside the sample's values.
    rng = np.random.default_rng(5)
    fits.PrimaryHDU((np.full(data.shape, max(float(data.min()), 0.0) * 0.5, np.float32) +
                     rng.uniform(0, 2, data.shape).astype(np.float32))).writeto(dark)
    target = os.path.join(files, "calibrated.fits")
    blur_subtract_save(program, work, dark, source, target)
    saved = pixels(target)
    statements = saved_statements(target)
    blurs = [s for s in statements if "gaussian_filter(" in s]
    if len(blurs) != 1 or "radius=2.5" not in blurs[0] or not any("dark_calibration(" in s for s in statements):
        fail("the saved history is not the blur and the dark subtraction: %r" % statements)
    os.remove(dark)

    report = os.path.join(work, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    p = Program(program, os.path.join(work, "second"), [target], timeout=400, settings=SETTINGS)
    try:
        window = p.main_window()
        opened = p.settled_screenshot(window, accept=has_selected_row, what="the history of the saved file")
        last_row = selected_row(opened)
        # The list takes the keyboard with a click on its last row (the
        # saved file); the blur's row is three above it, over the mirror's
        # and the dark subtraction's (which cannot run again, and so keeps
        # its own colours when chosen): each move shows as a change of the
        # list.
        click(p, window, ((last_row[2] + last_row[3]) // 2, (last_row[0] + last_row[1]) // 2))
        shot = p.settled_screenshot(window, what="the list after the click")
        listing = (slice(0, last_row[1] + 1), slice(last_row[2], last_row[3] + 1))
        for row in ("the dark subtraction's row", "the mirror's row", "the blur's row"):
            p.xdotool("key", "Up")
            shot = p.settled_screenshot(window, accept=lambda s, was=shot: not np.array_equal(s[listing], was[listing]),
                                        what=row)
        if not has_selected_row(shot) or selected_row(shot)[1] >= last_row[0]:
            fail("the row three above the last is not chosen", p)
        blur_row = selected_row(shot)
        to_end = run_buttons(shot, blur_row)[1]
        edit = edit_button(shot, blur_row)
        # "元に戻す" and "全て元に戻す", the second row of buttons, are
        # enabled only while a step is edited.
        first, last = button_rows(shot, blur_row)[0][1]
        undo = (slice(first, last + 1), slice(blur_row[2], blur_row[3] + 1))

        # 編集...: the blur dialog on the step's radius, 1.5 typed over it.
        before = set(p.all_windows())
        click(p, window, edit)
        dialog = p.wait_new_window(before, "the blur dialog of 編集...")
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the blur dialog of 編集...")
        p.keys(dialog, "ctrl+a")
        p.type(dialog, "1.5")
        p.press_until_gone(dialog, "Return")
        p.settled_screenshot(window, accept=lambda s: not np.array_equal(s[undo], shot[undo]),
                             what="the undo buttons of the edited step")

        # 最後まで: the box that names the dark, answered with Return.
        seen = len(reported_boxes(report))
        texts = box_after(p, report, to_end, window, "最後まで")
        after = p.settled_screenshot(window, accept=lambda s: has_selected_row(s) and
                                     selected_row(s)[0] == last_row[0], what="the list after 最後まで")
        rows = (slice(0, last_row[0]), slice(last_row[2], last_row[3] + 1))  # the list above its last row
        listed = np.array_equal(after[rows], opened[rows])
        differing = int(np.count_nonzero(np.any(after[rows] != opened[rows], axis=2)))
        undone = np.array_equal(after[undo], opened[undo])

        save_in_place(p, target)
        extra = [b["text"] for b in reported_boxes(report)[seen + 1:]]
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    finally:
        p.kill()
    text = texts[0].replace("\n", "") if texts else ""
    if GONE not in text or dark not in text:
        fail("the box of 最後まで does not name the dark that is gone: %r" % texts)
    if not listed:
        fail("after the failed 最後まで the list's rows are not those the file opened with (%d pixels differ)" %
             differing)
    if not undone:
        fail("after the failed 最後まで the undo buttons are still enabled: a step still counts as edited")
    got = pixels(target)
    if got.shape != saved.shape or not np.array_equal(got, saved, equal_nan=True):
        fail("Ctrl+S wrote other pixels than the file's (%s %s, expected %s %s)" %
             (got.dtype, got.shape, saved.dtype, saved.shape))
    if saved_statements(target) != statements:
        fail("Ctrl+S wrote another history than the file's: %r" % saved_statements(target))
    if extra:
        fail("the save showed boxes: %r" % extra)

    texts, (saved, statements), (written, rewritten) = saved_stack(program, sample, work, report)
    if len(texts) != 1 or "「sigma_clipping」" not in texts[0].replace("\n", ""):
        fail("最後まで after the run to a frame's row did not say that the stacking cannot run again: %r" % texts)
    if written.shape != saved.shape or not np.array_equal(written, saved, equal_nan=True):
        fail("Ctrl+S after the failed 最後まで wrote other pixels than the saved stack's")
    if rewritten != statements:
        fail("Ctrl+S after the failed 最後まで wrote another history than the saved stack's: %r" % rewritten)
    print("ok: the failed 最後まで left the file's rows, and Ctrl+S wrote the file's pixels with its history: %r; "
          "after a saved stack's failed 最後まで, Ctrl+S wrote the stack's file again" % blurs[0])


if __name__ == "__main__":
    main()
