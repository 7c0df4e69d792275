#!/usr/bin/env python3
"""The printer set-up's help in the real program: "プリンタ設定(&U)..."
("menu:ID_FILE_PRINTER_SETUP") shows the set-up, which holds the program's
input; its "ヘルプ(&H)", reached by its mnemonic, opens the guide in a
window of its own beside the set-up ("操作ガイド"), and F1 there shows the
same window. Escape closes the set-up, and its guide window with it.

usage (on a virtual display): check_printer_help.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

from program_driver import DriveError, Program, fail

GUIDE = "操作ガイド"


def main():
    lumivex, sample, work = sys.argv[1:4]
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = os.path.join(work, "image.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        dialog, sender = p.open_by_command("menu:ID_FILE_PRINTER_SETUP", "the printer set-up", replies)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the printer set-up")
        if p.windows(GUIDE):
            fail("a guide window is open before Help was pressed", p)
        p.keys(dialog, "alt+h")
        guide = p.wait_window(GUIDE, "the guide window of the set-up's Help")
        shot = p.settled_screenshot(guide, lambda s: s.std() >= 10, "the guide window")
        # F1 on the set-up asks for the same topic again: the same window.
        p.keys(dialog, "F1")
        p.wait_condition(lambda: len(p.windows(GUIDE)) == 1, "one guide window after F1")
        if dialog not in p.all_windows():
            fail("Help closed the printer set-up", p)
        p.press_until_gone(dialog, "Escape")
        p.wait_condition(lambda: not p.windows(GUIDE), "the guide window gone with the set-up")
        p.join(sender)
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    finally:
        p.kill()
    from PIL import Image

    Image.fromarray(shot).save(os.path.join(work, "guide.png"))
    if replies != [b"1\n"]:
        fail("menu:ID_FILE_PRINTER_SETUP was answered %r" % replies)
    if reply != b"1\n" or status != 0:
        fail("the exit command was answered %r and the program ended with status %d" % (reply, status))
    print("ok: the printer set-up's Help and F1 opened the guide beside it")


if __name__ == "__main__":
    main()
