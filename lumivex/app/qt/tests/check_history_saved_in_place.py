#!/usr/bin/env python3
"""A history replayed from a file saved over its own source, in the real
program as a person drives it.

A first run opens a copy of the sample and works on it through the menus,
saving over the copy with Ctrl+S (上書き保存, Return on every question) after
each step it names:
  - "sharpened": 階調 → 自動レベル調整, Ctrl+S, フィルタ → シャープ (Return
    on its dialog), Ctrl+S;
  - "blurred": フィルタ → ぼかし (Return on its dialog), Ctrl+S.
The file then holds the last step's image and a history whose open step
names the file itself, with the digest the original had.

A second run opens the file with the side bar on its history page. The
image as opened is duplicated and saved (the reference). The row of the
first step after the opening of the file is chosen with the keyboard and
"指定行まで" pressed: the program refuses, naming no file it could start
from (「画像処理の元ファイルが存在しないなどの理由で再処理できません。」).
The first row, the open step, is chosen and "指定行まで" pressed: the
program asks whether to run again from a file whose content differs
(「…ファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？」,
Yes and No); Return answers it Yes, and the replay then says it cannot
start (a second box, Return). The image, duplicated and saved again, holds
the reference's pixels bit for bit after each: the changed file never
stood for the original. The boxes are read from the program's dialog
record.

usage (on a virtual display): check_history_saved_in_place.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np

from history_panel import click, has_selected_row, run_buttons, saved_copy, selected_row
from program_driver import (BOX_CAPTION, CommandRecord, DriveError, Program, digest, fail, menu, reported_boxes,
                            saved_statements, walk_to_command)

SETTINGS = {
    ("Dialog\\Sidebar", "InitialFolder"): "ヒストリー",
    ("Dialog\\Sharp", "Filter"): "2",
    ("Dialog\\Sharp", "SizeRGB"): "2.0",
    ("Dialog\\Sharp", "WeightRGB"): "1.5",
}
AUTO_LEVEL = (["alt+o", "a"], 22832, False)  # 階調 → 自動レベル調整
SHARPEN = (["alt+l", "s"], 23004, True)  # フィルタ → シャープ..., a dialog
BLUR = (["alt+l", "l"], 23001, True)  # フィルタ → ぼかし..., a dialog
SAVE = None
# name: the steps of the first run; how many rows above the last the
# reopened history lists the step chosen first (the levels, the blur) and
# the open step. The sharpened image is saved as it is, and the file stands
# for the sharpen: the rows are the open, the conversion to float, the
# levels, the sharpen and the file. The blurred one, back in the file's own
# 16-bit integers, is read with a conversion after the file: the open, the
# conversion, the automatic levels of the open, the blur, the conversion
# of the save, the file and the conversion of the read.
CASES = [
    ("sharpened", [AUTO_LEVEL, SAVE, SHARPEN, SAVE], 2, 4),
    ("blurred", [BLUR, SAVE], 3, 6),
]
REFUSED = "画像処理の元ファイルが存在しないなどの理由で再処理できません。"
CHANGED = "ファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？"
MB_YESNO = 0x4


def step(p, commands, keys, command, dialog):
    """A menu command through its access keys, each pressed once the menu
    it is meant for shows; a dialog it opens accepted with Return once the
    record names the command."""
    if not dialog:
        menu(p, commands, keys, command)
        return
    p.focus(p.main_window())
    before = set(p.all_windows())
    count = len(commands.taken())
    walk_to_command(p, commands, keys, command, count)
    p.press_until_gone(p.wait_new_window(before, "the dialog of command %d" % command), "Return")


def save_back(p, path):
    """Ctrl+S on the image window, Return on every window the save opens,
    until the file is written. The step before may still be at work and
    the key go unheeded: pressed again after a while, as a person would."""
    main = p.main_window()
    name = p.name(main)
    stamp = os.stat(path).st_mtime_ns
    before = set(p.all_windows())
    while True:
        p.keys(main, "ctrl+s")
        if p.poll(lambda: os.stat(path).st_mtime_ns != stamp or
                  [w for w in p.all_windows() if w not in before and p.name(w) != name], patience=10):
            break
        if time.time() > p.deadline:
            raise DriveError("Ctrl+S did not save %s" % path)
    p.answer_until_written(path, stamp, before, name)
    if os.stat(path).st_mtime_ns == stamp:
        raise DriveError("Ctrl+S did not write %s" % path)
    p.wait_file(path)


def work_on(program, work, name, path, steps):
    commands = CommandRecord(os.path.join(work, name + "-first-commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    p = Program(program, os.path.join(work, name + "-first"), [path], timeout=240, settings=SETTINGS)
    try:
        for s in steps:
            if s is SAVE:
                save_back(p, path)
            else:
                step(p, commands, *s)
        reply, status = p.exit()
        if status != 0:
            fail("%s: the first run ended with status %d" % (name, status), p)
    finally:
        p.kill()


def choose_row(p, window, ups):
    """The history list's keyboard taken with a click on its last row (the
    file, which stands for the last step), then Up pressed `ups` times, each
    once the list has taken the last; returns the centre of "指定行まで".
    A row that cannot run again shows its selection in its own colours, so
    each move shows as a change of the list, not as the blue band."""
    shot = p.settled_screenshot(window, accept=has_selected_row, what="the history of the reopened file")
    row = selected_row(shot)
    to_step, _ = run_buttons(shot, row)
    top, bottom, left, right = row
    click(p, window, ((left + right) // 2, (top + bottom) // 2))
    shot = p.settled_screenshot(window, what="the list after the click")
    list_area = (slice(0, bottom + 1), slice(left, right + 1))
    for k in range(ups):
        p.xdotool("key", "Up")
        shot = p.settled_screenshot(
            window, accept=lambda s, before=shot: not np.array_equal(s[list_area], before[list_area]),
            what="the row %d above the last" % (k + 1))
    return to_step


def run_to_row(p, window, report, ups, count, what):
    """指定行まで on the row `ups` above the last; the `count` boxes it
    brings up, one after another, each answered with Return (Yes to a
    question), as the dialog record has them."""
    to_step = choose_row(p, window, ups)
    seen = len(reported_boxes(report))
    handled = set(p.all_windows())
    click(p, window, to_step)
    for k in range(count):
        box = p.poll(lambda: [w for w in p.all_windows() if w not in handled and p.name(w) == BOX_CAPTION],
                     patience=60)
        if not box:
            fail("%s: 指定行まで showed %d boxes, not %d; the record holds %r" %
                 (what, k, count, [b["text"] for b in reported_boxes(report)[seen:]]), p)
        handled.add(box[-1])
        p.press_until_gone(box[-1], "Return")
    boxes = p.poll(lambda: reported_boxes(report)[seen:] if len(reported_boxes(report)) >= seen + count else [])
    p.settled_screenshot(window, what="the window after the boxes of %s" % what)
    return boxes


def replay(program, work, name, path, ups, open_ups):
    report = os.path.join(work, name + "-second-dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    os.environ["LUMIVEX_COMMAND_REPORT"] = os.path.join(work, name + "-second-commands.txt")
    p = Program(program, os.path.join(work, name + "-second"), [path], timeout=280, settings=SETTINGS)
    try:
        window = p.main_window()
        files = os.path.dirname(path)
        reference = saved_copy(p, os.path.join(files, name + "-as-opened.fits"))
        refused = run_to_row(p, window, report, ups, 1, "%s: the first step after the open" % name)
        if not refused or REFUSED not in refused[0]["text"]:
            fail("%s: the step after the open step over the rewritten file was not refused: %r" %
                 (name, [b["text"] for b in refused]), p)
        after_refusal = saved_copy(p, os.path.join(files, name + "-after-refusal.fits"))
        # Yes, then the replay's own refusal to start from the changed file.
        asked = run_to_row(p, window, report, open_ups, 2, "%s: the open step" % name)
        if not asked or CHANGED not in asked[0]["text"].replace("\n", "") or \
                path not in asked[0]["text"].replace("\n", ""):
            fail("%s: the open step over the rewritten file did not ask about it: %r" %
                 (name, [b["text"] for b in asked]), p)
        if asked[0]["type"] & 0xF != MB_YESNO:
            fail("%s: the question's type is %#x, not Yes/No" % (name, asked[0]["type"]), p)
        after_question = saved_copy(p, os.path.join(files, name + "-after-question.fits"))
        p.kill()
    except DriveError as e:
        fail("%s: %s" % (name, e), p)
    finally:
        p.kill()
    for what, got in (("the refusal", after_refusal), ("the question", after_question)):
        if got.shape != reference.shape or not np.array_equal(got, reference, equal_nan=True):
            fail("%s: after %s the image is not the file's as opened (%d of %d pixels differ)" %
                 (name, what, int(np.count_nonzero(got != reference)) if got.shape == reference.shape else -1,
                  reference.size))
    return ["%s: %s" % (name, next((line for line in b["text"].split("\n") if line.strip()), ""))
            for b in refused + asked[1:]]


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    said = []
    for name, steps, ups, open_ups in CASES:
        path = os.path.join(files, name + ".fits")
        shutil.copyfile(sample, path)
        original = digest(path)
        work_on(program, work, name, path, steps)
        # What makes the case: the file, valid FITS, holds a history whose
        # open step names the file itself with the digest it had before.
        statements = saved_statements(path)
        if not statements or '"%s"' % path not in statements[0] or \
                not statements[0].endswith("# sha1:" + original):
            fail("%s: the saved history does not open the file itself as it was: %r" % (name, statements))
        said += replay(program, work, name, path, ups, open_ups)
    print("ok: the steps over each rewritten copy were refused and its open step asked about, Yes refused by the "
          "replay, and the image stayed the file's: %r" % said)


if __name__ == "__main__":
    main()
