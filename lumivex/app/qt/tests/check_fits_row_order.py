#!/usr/bin/env python3
"""A FITS file with a plate solution opened and saved with no step between
keeps its rows and the sky position of every pixel in the real program with
"FITS ボトムアップ" on (IO\\FitsBottomUp): opened by the program and saved
by 名前を付けて保存 (the FITS options taken with Return), and opened and
saved by a statement in the Python console ("menu:ID_INTERPRETER") through
lumivex.io.open_fits, which reads top-down, and lumivex.io.open, which reads
by the setting. astropy reads every file (the catalogue tests' oracle).

usage (on a virtual display): check_fits_row_order.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

from program_driver import DriveError, Program, fail

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorspi", "tests"))
import fits_rows_oracle  # noqa: E402 - found through the path above


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    source = os.path.join(files, "solved.fits")
    fits_rows_oracle.make(source)
    by_menu = os.path.join(files, "by-menu.fits")
    by_open_fits = os.path.join(files, "by-open-fits.fits")
    by_open = os.path.join(files, "by-open.fits")
    settings = {("IO", "FitsBottomUp"): "yes", ("Menu", "EnableInterpreter"): "yes"}
    p = None
    try:
        p = Program(program, os.path.join(work, "run"), [source], settings=settings)
        replies = []
        p.save_as(by_menu, replies)

        console, sender = p.open_by_command("menu:ID_INTERPRETER", "the Python console", replies)
        if p.name(console) != "Python":
            fail("the new window is %r, not the console" % p.name(console), p)
        p.type(console, "from lumivex import io;io.save(io.open_fits(%r),%r);io.save(io.open(%r),%r)" %
               (source, by_open_fits, source, by_open))
        p.keys(console, "Return")
        p.wait_file(by_open_fits)
        p.wait_file(by_open)
        p.press_until_gone(console, "alt+c")
        p.join(sender)
        reply, status = p.exit()
        if status != 0:
            fail("the program ended with status %d (%r)" % (status, reply))
    except DriveError as e:
        fail(str(e), p)
    for what, path in (("名前を付けて保存", by_menu), ("io.open_fits and io.save", by_open_fits),
                       ("io.open and io.save", by_open)):
        rows, off = fits_rows_oracle.compare(source, path)
        if rows != 1:
            fail("%s: the saved file holds the rows in another order" % what)
        # A reversed row order puts pixels up to 31" off.
        if not off < 0.01:
            fail("%s: pixels %.3f\" off the file's solution" % (what, off))
    print("ok: the menu's save and both script opens keep the rows and the solution")


if __name__ == "__main__":
    main()
