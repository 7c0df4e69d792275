#!/usr/bin/env python3
"""A file on the command line that cannot be read does not end the program:
started on a truncated FITS file (and a good one after it), the program
shows "ファイルの読み込みに失敗しました。"; once the box is answered the
start goes on: the good file opens and its picture shows, or, with no other file, the
start-mode question of an empty start comes. The exit command then ends
the program with status 0.

usage (on a virtual display): check_unreadable_argument.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from check_program_run import find_pattern, pattern
from program_driver import BOX_CAPTION, DriveError, Program, fail

START_MODE = "起動モード選択"


def truncated_fits(path):
    """A FITS file whose data stop halfway through their first block."""
    fits.PrimaryHDU(np.arange(64 * 48, dtype=np.float32).reshape(48, 64)).writeto(path, overwrite=True)
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:2880 + 1440])


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    broken = os.path.join(work, "truncated.fits")
    truncated_fits(broken)
    good = os.path.join(work, "good.fits")
    picture, data = pattern()
    fits.PrimaryHDU(data).writeto(good)
    for files in ([broken, good], [broken]):
        p = None
        try:
            # The box comes before the first image: the program is followed
            # by its windows until then.
            p = Program(program, os.path.join(work, "run-%d" % len(files)), files, wait_image=False)
            box = p.wait_window(BOX_CAPTION, "the box of the unreadable file")
            p.press_until_gone(box, "Return")
            if len(files) == 2:
                p.wait_image()
                shot = p.settled_screenshot(p.main_window(), lambda s: len(find_pattern(s, picture)) == 1,
                                            "the good file's picture", patience=60)
                if len(find_pattern(shot, picture)) != 1:
                    fail("after the box the good file's picture is not shown once", p)
            else:
                # The empty start's question: the start went on.
                p.press_until_gone(p.wait_window(START_MODE, "the start-mode question"), "Escape")
            reply, status = p.exit()
            if status != 0:
                fail("%d files: exit status %d" % (len(files), status), p)
        except DriveError as e:
            fail("%d files: %s" % (len(files), e), p)
    print("ok: the box answered, the start went on with the good file and without one")


if __name__ == "__main__":
    main()
