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

import numpy as np
import tifffile

from program_driver import CommandRecord, DriveError, Program, fail
from save_back_checks import answer_no, closed_unsaved_and_kept, flip_and_save


def open_tiff(program, work, path):
    """The program on `path` (its dialogs and commands recorded in `work`):
    (program, main window, dialog record, command record)."""
    report = os.path.join(work, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    commands = CommandRecord(os.path.join(work, "commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    p = Program(program, os.path.join(work, "run"), [path])
    return p, p.main_window(), report, commands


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
        before = flip_and_save(p, window, commands, "TIFF")

        def changed():
            with open(path, "rb") as f:
                return f.read() != original

        texts = [b["text"] for b in answer_no(p, before, main, report, changed, "TIFF", "float TIFF")]
        if not texts or "32 ビット浮動小数点のデータ (8 ビット整数で保存されます)" not in texts[-1] or \
                path not in texts[-1].replace("\n", ""):
            fail("the question does not name the float data and the file: %r" % texts, p)
        closed_unsaved_and_kept(p, window, report, len(texts), changed, "No at the question changed the float TIFF")
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    print("ok: the save back asked %r, and Return (No) kept the float TIFF byte for byte" % texts[-1])


if __name__ == "__main__":
    main()
