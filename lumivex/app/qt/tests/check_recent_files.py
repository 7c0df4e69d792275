#!/usr/bin/env python3
"""The File menu's recent files across runs of the real program. The first
run opens one file from the command line and a second through the open
dialog; after its exit the settings list both, newest first. The second run
starts on a third file, after the second has been deleted: in the File
menu (Alt+F) the deleted file's number key 2 shows a message and takes its
entry out of the list; the first run's first file, now the second entry,
opens with the key 2, the screenshot then shows it, and it moves to the top
of the stored list.

usage (on a virtual display): check_recent_files.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys
import time

import numpy as np
from astropy.io import fits

from check_program_run import find_pattern, pattern
from program_driver import DriveError, Program, fail, read_settings

SECTION = "Recent File List"
SETTINGS = {("General", "ThumbnailDialog_Open"): "no"}  # the plain open dialog


def stored(work):
    values = read_settings(os.path.join(work, "user.reg"))
    return [values[(SECTION, "File%d" % i)] for i in range(1, 11) if (SECTION, "File%d" % i) in values]


def shows(p, picture):
    """Whether the main window shows the picture, waited for."""
    deadline = time.time() + p.patience(60)
    while time.time() < deadline:
        if p.all_windows() and find_pattern(p.screenshot(p.main_window()), picture):
            return True
        if not p.alive():
            return False
        time.sleep(0.2)
    return False


def open_menu(p, shot):
    """Opens the File menu with its key and waits until it shows over the
    window as the screenshot had it."""
    p.focus(p.main_window())
    p.xdotool("key", "alt+f")
    p.settled_screenshot(accept=lambda s: s.shape != shot.shape or np.any(s != shot, axis=2).sum() > 5000,
                         what="the File menu")


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        os.makedirs(work, exist_ok=True)
        files = os.path.join(os.path.dirname(work), os.path.basename(work) + "-files")
        os.makedirs(files, exist_ok=True)
        picture, data = pattern()
        first = os.path.join(files, "first.fits")
        fits.PrimaryHDU(data).writeto(first, overwrite=True)
        second = os.path.join(files, "second.fits")
        fits.PrimaryHDU(data[:, ::-1, :]).writeto(second, overwrite=True)

        p = Program(program, work, [first], settings=SETTINGS, timeout=150)
        p.focus(p.main_window())
        before = set(p.all_windows())
        if p.take("menu:ID_FILE_OPEN") != b"1\n":
            fail("the open command was refused", p)
        dialog = p.wait_new_window(before, "the open dialog")
        p.type(dialog, second)
        p.keys(dialog, "Return")
        p.wait_gone(dialog)
        deadline = time.time() + p.patience(60)
        while len(stored(work)) < 2 and time.time() < deadline and p.alive():
            time.sleep(0.2)
        reply, status = p.exit()
        if status != 0:
            fail("the first run ended with status %d" % status)
        listed = stored(work)
        if listed != [second, first]:
            fail("after the first run the settings list %r, not the two files newest first" % listed)

        # A listed file that has gone since.
        os.remove(second)
        third = os.path.join(files, "third.fits")
        fits.PrimaryHDU(data[:, :, ::-1]).writeto(third, overwrite=True)
        p = Program(program, work, [third], settings=None, keep=True, timeout=150)
        p.xdotool("mousemove", "5", "5")  # no menu item under the pointer
        p.focus(p.main_window())
        shot = p.settled_screenshot(what="the window on the third file")
        if find_pattern(shot, picture):
            fail("the first file shows before it was chosen", p)
        open_menu(p, shot)
        before = set(p.all_windows())
        p.xdotool("key", "2")
        box = p.wait_new_window(before, "the message about the file that has gone")
        p.press_until_gone(box, "Return")
        deadline = time.time() + p.patience(60)
        while stored(work) != [third, first] and time.time() < deadline and p.alive():
            time.sleep(0.2)
        if stored(work) != [third, first]:
            fail("the entry of the file that has gone is still listed: %r" % stored(work), p)
        # The first file is the second entry now.
        open_menu(p, shot)
        p.xdotool("key", "2")
        if not shows(p, picture):
            fail("the recent file %s did not open from the File menu; the settings list %r" % (first, stored(work)), p)
        reply, status = p.exit()
        if status != 0:
            fail("the second run ended with status %d" % status)
        listed = stored(work)
        if listed != [first, third]:
            fail("after the second run the settings list %r" % listed)
        print("ok: the recent files %r" % listed)
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
