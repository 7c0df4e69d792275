#!/usr/bin/env python3
"""With an image open, the pixel-mapping library command opens the library
dialog to manage the list: its one way out closes it as OK, after which the
list file "PixelMappinglib.txt" is written in the user data folder (an empty
library writes an empty list). The screenshot is kept for the reviewer.

usage (on a virtual display): check_pixel_mapping_library.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys

from PIL import Image

from program_driver import DriveError, Program, fail

TITLE = "ピクセルマッピングライブラリ"


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        p = Program(program, work, [sample])
        listing = os.path.join(work, "data", "Orlenwick", "lumivex10", "PixelMappinglib.txt")
        if os.path.exists(listing):
            os.remove(listing)
        p.focus(p.main_window())
        before = set(p.all_windows())
        reply = p.take("menu:ID_PIXELMAPPINGLIBRARY")
        if reply != b"1\n":
            fail("the pixel-mapping library command was answered %r" % reply, p)
        dialog = p.wait_new_window(before, "the pixel-mapping library dialog")
        if p.name(dialog) != TITLE:
            fail("the command showed %r, not the pixel-mapping library dialog" % p.name(dialog), p)
        drawn = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the pixel-mapping library dialog", 30)
        shot = os.path.join(work, "pixel-mapping-library.png")
        Image.fromarray(drawn).save(shot)
        if os.path.exists(listing):
            fail("the list was written before the dialog closed", p)
        # The default button is the managing dialog's close, which is OK.
        p.press_until_gone(dialog, "Return")
        if not p.poll(lambda: os.path.exists(listing)):
            fail("no %s after the dialog closed" % listing, p)
        with open(listing, encoding="utf-8") as f:
            lines = [line for line in f.read().splitlines() if line.strip()]
        if lines:
            fail("an empty library wrote %r" % lines, p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: the pixel-mapping library closed as OK and wrote %s (screenshot %s)" % (listing, shot))
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
