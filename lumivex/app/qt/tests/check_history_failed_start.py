#!/usr/bin/env python3
"""A replay start that fails after an earlier replay, in the real program as
a person drives it.

A first run stacks three small frames by sigma clipping from the batch
stacking dialog, turns the stack left to right (左右反転) and saves it
(名前を付けて保存). One frame, light02, is then rewritten.

A second run opens the stack with the side bar on its history page; the
list's rows are each frame's opening and levels (light03 first), the
stacking, the mirror and the saved file. The first row is chosen with the
keyboard and "指定行まで" pressed: the image is light03 as its file holds
it. The changed frame's row, two below, is chosen and "指定行まで" pressed:
the program asks whether to run again from a file whose content differs
(「…ファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？」),
Return answers it Yes, and the replay says it cannot start
(「履歴編集の開始に失敗しました。…」, Return). The list then shows the same
rows with the first one chosen, and the image is still light03; "最後まで"
gives the saved stack's pixels; Ctrl+S then leaves the stack's file with
its pixels and its history. The boxes are read from the program's dialog
record, the commands from its command record.

usage (on a virtual display): check_history_failed_start.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from check_history_reopen import stack_mirror_save, write_lights
from check_history_step_after_stack import SETTINGS
from history_panel import click, first_row, has_selected_row, pixels, press, run_buttons, saved_copy, selected_row
from program_driver import BOX_CAPTION, CommandRecord, DriveError, Program, fail, reported_boxes, saved_statements

CHANGED = "ファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？"
FAILED = "履歴編集の開始に失敗しました。"
MB_YESNO = 0x4
SAVE = 57603  # 上書き保存


def first_run(program, work, names, target):
    p = Program(program, os.path.join(work, "first"), names, timeout=280, settings=SETTINGS)
    try:
        stack_mirror_save(p, target)
        p.exit()
    finally:
        p.kill()


def same(got, want):
    return got.shape == want.shape and np.array_equal(got, want, equal_nan=True)


def boxes_after(p, report, seen, handled, count, what):
    """The `count` boxes that come up, one after another, among windows not
    in `handled`, each answered with Return (Yes to a question), as the
    dialog record has them after its first `seen`."""
    handled = set(handled)
    for k in range(count):
        box = p.poll(lambda: [w for w in p.all_windows() if w not in handled and p.name(w) == BOX_CAPTION],
                     patience=60)
        if not box:
            fail("%s showed %d boxes, not %d; the record holds %r" %
                 (what, k, count, [b["text"] for b in reported_boxes(report)[seen:]]), p)
        handled.add(box[-1])
        p.press_until_gone(box[-1], "Return")
    return p.poll(lambda: reported_boxes(report)[seen:] if len(reported_boxes(report)) >= seen + count else [])


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    names = write_lights(sample, files)
    stacked = os.path.join(files, "stacked.fits")
    first_run(program, work, names, stacked)
    light02, light03 = os.path.join(files, "light02.fits"), os.path.join(files, "light03.fits")
    first = pixels(light03)
    # The frame rewritten after the stack was saved.
    fits.PrimaryHDU(pixels(light02) * 2 + 7).writeto(light02, overwrite=True)
    saved = pixels(stacked)
    statements = saved_statements(stacked)
    if not any('"%s"' % light02 in s for s in statements):
        fail("the stack's history does not open %s: %r" % (light02, statements))

    report = os.path.join(work, "dialogs.jsonl")
    commands = CommandRecord(os.path.join(work, "second-commands.txt"))
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    p = Program(program, os.path.join(work, "second"), [stacked], timeout=400, settings=SETTINGS)
    try:
        window = p.main_window()
        # The first row, light03's opening, and the run to it.
        last, chosen = first_row(p, window)
        row = selected_row(chosen)
        to_step, to_end = run_buttons(chosen, row)
        # The list scrolls to its first row: the run shows as that row's
        # mark.
        first_band = (slice(row[0], row[1] + 1), slice(row[2], row[3] + 1))
        press(p, window, to_step, first_band, chosen, "the run to light03's row")
        at_frame = saved_copy(p, os.path.join(files, "at-frame.fits"))

        # The list takes the keyboard with a click on its chosen row; the
        # rows below it as they show now.
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the list at light03's row")
        top, bottom, left, right = selected_row(shot)
        click(p, window, ((left + right) // 2, (top + bottom) // 2))
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the list after the click")
        below = (slice(bottom + 1, last[0].stop), slice(left, right + 1))
        listed = shot[below]
        area = (slice(top, last[0].stop), slice(left, right + 1))
        # A row that cannot run again shows its selection in its own
        # colours: each move shows as a change of the list.
        for k in range(2):
            p.xdotool("key", "Down")
            shot = p.settled_screenshot(
                window, accept=lambda s, was=shot: not np.array_equal(s[area], was[area]),
                what="the row %d below light03's" % (k + 1))

        seen = len(reported_boxes(report))
        handled = set(p.all_windows())
        click(p, window, to_step)
        boxes = boxes_after(p, report, seen, handled, 2, "指定行まで on light02's row")
        if not boxes or CHANGED not in boxes[0]["text"].replace("\n", "") or \
                light02 not in boxes[0]["text"].replace("\n", ""):
            fail("the run to light02's row did not ask about the rewritten file: %r" %
                 [b["text"] for b in boxes], p)
        if boxes[0]["type"] & 0xF != MB_YESNO:
            fail("the question's type is %#x, not Yes/No" % boxes[0]["type"], p)
        if not boxes[1]["text"].startswith(FAILED):
            fail("Yes did not end in the replay's refusal to start: %r" % boxes[1]["text"], p)

        # The list as it was, light03's row chosen; the image light03.
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the list after the boxes")
        if selected_row(shot)[0] != top:
            fail("after the failed start the list shows row %d chosen, not light03's (%d)" %
                 (selected_row(shot)[0], top), p)
        if not np.array_equal(shot[below], listed):
            fail("after the failed start the list's rows are not those it showed before (%d of %d pixels differ)" %
                 (int(np.count_nonzero(shot[below] != listed)), listed.size), p)
        after = saved_copy(p, os.path.join(files, "after-failure.fits"))

        # The run to the end: the saved stack, without a box.
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the list before 最後まで")
        press(p, window, to_end, first_band, shot, "最後まで")
        at_end = saved_copy(p, os.path.join(files, "at-end.fits"))

        # Ctrl+S on the image window: what it writes, if anything, is the
        # stack's pixels and history.
        count = len(commands.taken())
        p.keys(window, "ctrl+s")
        if not p.poll(lambda: SAVE in commands.taken()[count:], patience=60):
            fail("Ctrl+S did not reach the save command (%r)" % commands.taken()[count:], p)
        # The save runs before the program takes the next command.
        after_save = saved_copy(p, os.path.join(files, "after-save.fits"))
        extra = [b["text"] for b in reported_boxes(report)[seen + 2:]]
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    finally:
        p.kill()
    for what, got, want in (("the run to light03's row", at_frame, first),
                            ("the failed start", after, first),
                            ("最後まで", at_end, saved),
                            ("Ctrl+S", after_save, saved)):
        if not same(got, want):
            fail("after %s the image is not %s (%s %s, expected %s %s)" %
                 (what, "light03's" if want is first else "the saved stack's", got.dtype, got.shape, want.dtype,
                  want.shape))
    if extra:
        fail("最後まで or Ctrl+S showed boxes: %r" % extra)
    if not same(pixels(stacked), saved) or saved_statements(stacked) != statements:
        fail("Ctrl+S changed the stack's file: its history is now %r" % saved_statements(stacked))
    print("ok: the failed start over the rewritten frame left the list and light03's image, 最後まで gave the "
          "saved stack and Ctrl+S kept its file: %r" % boxes[1]["text"].split("\n")[0])


if __name__ == "__main__":
    main()
