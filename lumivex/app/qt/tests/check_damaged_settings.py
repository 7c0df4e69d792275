#!/usr/bin/env python3
"""A settings file that cannot be parsed: the real program starts from the
defaults and says so once in its window, with a box that names the copy the
damaged file was kept as; the copy holds the damaged text, the program goes
on to its first image, and a second start on the new settings asks nothing.

usage (on a virtual display): check_damaged_settings.py LUMIVEX WORKDIR
"""
import glob
import os
import shutil
import sys

from astropy.io import fits

from check_program_run import pattern
from program_driver import BOX_CAPTION, DriveError, Program, fail

DAMAGED = "[Software\\Orlenwick]\n\"Important\"=sz:\"unterminated\n"


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = os.path.join(work, "image.fits")
    fits.PrimaryHDU(pattern()[1]).writeto(image)
    run = os.path.join(work, "run")
    p = None
    try:
        p = Program(program, run, [image], settings=DAMAGED, wait_image=False)
        box = p.wait_window(BOX_CAPTION, "the word on the damaged settings")
        kept = glob.glob(os.path.join(run, "user.reg.damaged-*"))
        if len(kept) != 1:
            fail("the damaged file was kept as %r" % kept, p)
        with open(kept[0], encoding="utf-8") as f:
            if f.read() != DAMAGED:
                fail("the kept copy does not hold the damaged text", p)
        p.settled_screenshot(box, lambda s: s.std() >= 10, "the box's text")
        p.press_until_gone(box, "Return")
        p.wait_image()
        reply, status = p.exit()
        if status != 0:
            fail("the run ended with status %d" % status, p)

        # The settings written since are sound: nothing to say.
        # The box would be up when the first image shows: it comes before
        # the start returns to its event loop.
        p = Program(program, run, [image], keep=True)
        if p.windows(BOX_CAPTION):
            fail("the second start spoke of damaged settings again", p)
        reply, status = p.exit()
        if status != 0:
            fail("the second run ended with status %d" % status, p)
    except DriveError as e:
        fail(str(e), p)
    print("ok: the damaged settings were told once, naming %s" % os.path.basename(kept[0]))


if __name__ == "__main__":
    main()
