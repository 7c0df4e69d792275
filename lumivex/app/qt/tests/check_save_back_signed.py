#!/usr/bin/env python3
"""A save back keeps a signed TIFF signed with its values. The 16-bit TIFF
of signed samples (SampleFormat 2, values -1430 ... 1380) opened and flipped
(左右反転); Ctrl+S, Return on the TIFF options (16 ビット is offered): no
question, and the file holds numpy's mirror of its samples, int16 as
tifffile reads it.

usage (on a virtual display): check_save_back_signed.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np
import tifffile

from program_driver import ID_MIRROR, CommandRecord, DriveError, Program, fail, menu, reported_boxes


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    path = os.path.join(files, "signed.tif")
    rng = np.random.default_rng(11)
    data = rng.integers(-1430, 1381, (24, 32)).astype(np.int16)
    data[0, 0], data[-1, -1] = -1430, 1380
    tifffile.imwrite(path, data, photometric="minisblack")
    with open(path, "rb") as f:
        original = f.read()
    report = os.path.join(work, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    commands = CommandRecord(os.path.join(work, "commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    p = None
    try:
        p = Program(program, os.path.join(work, "run"), [path])
        window = p.main_window()
        menu(p, commands, ["alt+i", "i"], ID_MIRROR)

        # As in check_save_back_loss: Ctrl+S again after a while when the
        # flip kept the first press from the options.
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

        def changed():
            with open(path, "rb") as f:
                return f.read() != original

        # The file replaced, or a window (a question) in its place.
        shown = p.poll(lambda: changed() or [w for w in p.all_windows() if w not in before and p.name(w) != main])
        if shown is not True:
            texts = [b["text"] for b in reported_boxes(report)]
            fail("the save back showed a window in place of the save: %r" % texts, p)
        # The replace is one rename: the file read now is the whole save.
        reply, status = p.exit()
        if status != 0:
            fail("the run ended with status %d" % status, p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    saved = tifffile.imread(path)
    page = tifffile.TiffFile(path).pages[0]
    if saved.dtype != np.int16 or page.tags["SampleFormat"].value != 2:
        fail("the file became %s (SampleFormat %r), not signed 16-bit" % (saved.dtype, page.tags["SampleFormat"].value))
    if not np.array_equal(saved, data[:, ::-1]):
        fail("the saved samples are not the mirror: %d of %d differ" % (np.count_nonzero(saved != data[:, ::-1]),
                                                                           data.size))
    print("ok: the signed TIFF came back signed 16-bit holding the mirror of its samples")


if __name__ == "__main__":
    main()
