#!/usr/bin/env python3
"""A save back keeps a FITS file's extensions. A FITS file of a 16-bit
primary image, an image extension WEIGHT, an unnamed 8-bit image and a
binary table STARS (as stacking and reduction tools write them) is opened,
mirrored through the menu as a person does (Alt+I, 左右反転) and saved over
itself with Ctrl+S, Return on the FITS save options as offered: no question,
and the file holds numpy's mirror as its primary (in the type the options
offered), every extension unchanged (header and data bytes, as astropy reads
them) and passes fitsverify.

usage (on a virtual display): check_save_back_extensions.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

from program_driver import ID_MIRROR, CommandRecord, DriveError, Program, fail, menu, reported_boxes, save_in_place

# The fixture's maker and checker, shared with the library's tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
import fits_extensions  # noqa: E402


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    path = os.path.join(files, "reduced.fits")
    fits_extensions.make("whole", path)
    commands = CommandRecord(os.path.join(files, "commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    report = os.path.join(files, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    p = None
    try:
        p = Program(program, work, [path])
        menu(p, commands, ["alt+i", "i"], ID_MIRROR)
        save_in_place(p, path)
        asked = [b["text"] for b in reported_boxes(report)]
        if asked:
            raise DriveError("the save back asked %r" % asked)
        reply, status = p.exit()
        if status != 0:
            fail("the program ended with status %d" % status)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    try:
        fits_extensions.check(path, same_dtype=False)
    except SystemExit:
        fail("the saved file does not hold the mirror followed by the file's extensions")
    print("ok: mirrored and saved in place by Ctrl+S; WEIGHT, the unnamed image and STARS kept byte for byte")


if __name__ == "__main__":
    main()
