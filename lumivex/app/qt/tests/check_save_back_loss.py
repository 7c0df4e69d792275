#!/usr/bin/env python3
"""A save back that would replace a float TIFF with integers asks first, and
No (the default) keeps the file. The 32-bit float TIFF (values -1234.5 ...
1e6) opened and flipped (左右反転); Ctrl+S, Return on the TIFF options (8
ビット is offered), Return on the question that names the float data: the
file keeps its bytes, and the image is still changed (Ctrl+W asks to save;
N closes it unsaved).

usage (on a virtual display): check_save_back_loss.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np
import tifffile

from program_driver import BOX_CAPTION, ID_MIRROR, CommandRecord, DriveError, Program, fail, menu, reported_boxes


def open_tiff(program, work, path):
    """The program on `path` (its dialogs and commands recorded in `work`):
    (program, main window, dialog record, command record)."""
    report = os.path.join(work, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    commands = CommandRecord(os.path.join(work, "commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    p = Program(program, os.path.join(work, "run"), [path])
    return p, p.main_window(), report, commands


def flip_and_save(p, window, commands):
    """左右反転 through the image menu, Ctrl+S and Return on the TIFF save
    options as offered; the windows there were before the save's next one."""
    menu(p, commands, ["alt+i", "i"], ID_MIRROR)
    # The flip may still be at work and the key go unheeded: pressed
    # again after a while, as a person would (a press that reaches the
    # options once they are up does nothing there).
    before = set(p.all_windows())
    main = p.name(window)
    options = None
    while not options:
        p.keys(window, "ctrl+s")
        shown = p.poll(lambda: [w for w in p.all_windows() if w not in before and p.name(w) != main],
                       patience=10)
        options = shown[-1] if shown else None
        if time.time() > p.deadline:
            fail("Ctrl+S opened no window", p)
    if p.name(options) != "TIFF保存設定":
        fail("Ctrl+S opened %r, not the TIFF save options" % p.name(options), p)
    before = set(p.all_windows()) - {options}
    p.press_until_gone(options, "Return")
    return before


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    path = os.path.join(files, "float.tif")
    tifffile.imwrite(path, np.linspace(-1234.5, 1e6, 24 * 32, dtype=np.float32).reshape(24, 32))
    with open(path, "rb") as f:
        original = f.read()
    p = None
    try:
        p, window, report, commands = open_tiff(program, work, path)
        main = p.name(window)
        before = flip_and_save(p, window, commands)

        def changed():
            with open(path, "rb") as f:
                return f.read() != original

        # The question, or the file replaced without one.
        shown = p.poll(lambda: changed() or [w for w in p.all_windows() if w not in before and p.name(w) != main])
        if shown is True:
            fail("the float TIFF was replaced without a question", p)
        if not shown:
            fail("no question after the TIFF options", p)
        box = shown[-1]
        if p.name(box) != BOX_CAPTION:
            fail("the TIFF options' Return showed %r, not the question" % p.name(box), p)
        texts = p.poll(lambda: [b["text"] for b in reported_boxes(report)])
        p.press_until_gone(box, "Return")
        if not texts or "32 ビット浮動小数点のデータ (8 ビット整数で保存されます)" not in texts[-1] or \
                path not in texts[-1].replace("\n", ""):
            fail("the question does not name the float data and the file: %r" % texts, p)

        # The save has ended when the close asks about the image still changed.
        p.keys(window, "ctrl+w")
        question = p.wait_window(BOX_CAPTION, "the save question of the close")
        shown = p.poll(lambda: [b["text"] for b in reported_boxes(report)][len(texts):])
        # The box breaks a long line (a deep work folder's path) where it likes.
        if not shown or "への変更を保存しますか" not in shown[-1].replace("\n", ""):
            fail("Ctrl+W after No did not ask to save the changed image: %r" % shown, p)
        p.press_until_gone(question, "n")
        if changed():
            fail("No at the question changed the float TIFF", p)
        reply, status = p.exit()
        if status != 0:
            fail("the run ended with status %d" % status, p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    print("ok: the save back asked %r, and Return (No) kept the float TIFF byte for byte" % texts[-1])


if __name__ == "__main__":
    main()
