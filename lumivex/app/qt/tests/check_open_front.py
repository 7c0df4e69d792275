#!/usr/bin/env python3
"""The program's open command goes through the open-file front: with the
thumbnail browser turned off it shows the front's plain image dialog (its
title "画像ファイルを開く", not the toolkit's own "開く"); a FITS path typed
into it and Enter open the image, which the screenshot then shows.

usage (on a virtual display): check_open_front.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys

from astropy.io import fits

from check_program_run import find_pattern, pattern
from program_driver import DriveError, Program, fail

TITLE = "画像ファイルを開く"


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        # The browser is the front's other dialog, turned off here.
        p = Program(program, work, [sample], settings={("General", "ThumbnailDialog_Open"): "no"})
        picture, data = pattern()
        target = os.path.join(work, "opened.fits")
        fits.PrimaryHDU(data).writeto(target, overwrite=True)

        p.focus(p.main_window())
        before = set(p.all_windows())
        reply = p.take("menu:ID_FILE_OPEN")
        if reply != b"1\n":
            fail("the open command was answered %r" % reply, p)
        dialog = p.wait_new_window(before, "the open dialog")
        if p.name(dialog) != TITLE:
            fail("the open command showed %r, not the front's image dialog" % p.name(dialog), p)
        p.type(dialog, target)
        p.keys(dialog, "Return")
        p.wait_gone(dialog)

        # The main window may be unmapped for a moment while the new
        # document's frame is made.
        hits = p.poll(lambda: p.all_windows() and find_pattern(p.screenshot(p.main_window()), picture), 0.2) or []
        if not p.alive():
            fail("the program ended after the open dialog", p)
        if len(hits) != 1:
            fail("the opened image was found %d times in the screenshot" % len(hits), p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: the front's dialog opened the image, shown at %r" % (hits[0],))
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
