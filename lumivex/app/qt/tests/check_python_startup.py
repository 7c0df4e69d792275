#!/usr/bin/env python3
"""The real program starts its Python at start-up: the user site folder
Python/python311/site-packages of the user data folder exists once the first
image shows, no message box reports a failed start, the window shows the
image, and the exit command still ends the program cleanly.

usage (on a virtual display): check_python_startup.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

from program_driver import BOX_CAPTION, DriveError, Program, fail


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        shot = p.settled_screenshot(main_window, lambda s: s.std() >= 10, "the first view")
        if shot.std() < 10:
            fail("the main window shows no content", p)
        site = os.path.join(p.work, "data", "Orlenwick", "lumivex10", "Python", "python311", "site-packages")
        if not os.path.isdir(site):
            fail("no user site folder %s" % site, p)
        if p.windows(BOX_CAPTION):
            fail("a message box is up after the start", p)
        if "lumivex: Python:" in p.log():
            fail("the start of Python failed", p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d (%r)" % (status, reply), p)
    except DriveError as e:
        fail(str(e), p)
    print("ok")


if __name__ == "__main__":
    main()
