#!/usr/bin/env python3
""""指定行まで" to a step that follows a saved stack whose file was moved
away. A first run stacks three small frames by sigma clipping from the
batch stacking dialog and saves the stack as FITS. A second run opens the
stack, turns it upside down (上下反転) and left to right (左右反転) and
saves it under a new name. The stack's file is then moved to another
folder.

A third run opens the second file with the side bar on its history page.
The row "左右反転" (the one above the saved file) is selected with the
keyboard and "指定行まで" pressed: a message box opens and names the
stack's file where it was and the stacking step that cannot run again (as
the program's dialog record, LUMIVEX_DIALOG_REPORT, reads the box); Return
closes it and the program goes on.

usage (on a virtual display): check_history_moved_stack.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

from check_history_reopen import write_lights
from check_history_step_after_stack import SETTINGS, stack
from history_panel import run_to_row_above_last
from program_driver import DriveError, Program, fail, reported_boxes


def flip_and_save(program, work, source, target):
    p = Program(program, os.path.join(work, "second"), [source], timeout=240, settings=SETTINGS)
    try:
        for command in ("menu:ID_UPDOWN", "menu:ID_MIRROR"):
            reply = p.take(command)
            if reply != b"1\n":
                fail("%s was answered %r" % (command, reply), p)
        replies = []
        p.save_as(target, replies)
        if not os.path.exists(target):
            fail("Save As wrote no %s" % target, p)
        p.exit()
    finally:
        p.kill()


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(files)
    os.makedirs(elsewhere)
    names = write_lights(sample, files)
    stacked = os.path.join(files, "stacked.fits")
    flipped = os.path.join(files, "flipped.fits")
    report = os.path.join(work, "dialogs.jsonl")
    p = None
    try:
        stack(program, work, names, stacked)
        flip_and_save(program, work, stacked, flipped)
        shutil.move(stacked, os.path.join(elsewhere, "stacked.fits"))

        os.environ["LUMIVEX_DIALOG_REPORT"] = report
        p = Program(program, os.path.join(work, "third"), [flipped], timeout=240, settings=SETTINGS)
        # The mirror is the row above the saved file's; the box opens at
        # once, or nothing happens (the fault this finds).
        boxes = run_to_row_above_last(p, p.main_window(), "the reopened file", patience=60)
        if not boxes:
            fail("the run to the mirror showed no message box", p)
        box = boxes[-1]
        texts = p.poll(lambda: [b["text"] for b in reported_boxes(report)])
        if not texts:
            fail("the dialog record holds no box", p)
        p.press_until_gone(box, "Return")
        if not p.alive():
            fail("the program ended after the box", p)
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    # The box breaks a long line where it must: the text read whole.
    text = texts[-1]
    whole = text.replace("\n", "")
    if stacked not in whole or "「sigma_clipping」" not in whole:
        fail("the box does not name the stack's file %s and the stacking step: %r" % (stacked, text))
    print("ok: the run to a step after the moved stack names what stops it: %r" % text)


if __name__ == "__main__":
    main()
