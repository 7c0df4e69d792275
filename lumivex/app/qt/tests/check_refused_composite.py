#!/usr/bin/env python3
"""A refused command of the real program leaves nothing behind. With only the
monochrome sample open, "menu:ID_LRGB" shows "カラー画像が開かれていないため、
LRGB合成を行えません。"; OK (Return, as a person presses it) dismisses it, no
"-lrgb" window was made and no LRGB dialog opens. The levels dialog then
opens ("menu:ID_IMG_LVL"), which a dialog left running would refuse, and it
lies wholly on the screen (the run's screen is smaller than the dialogs'
natural height would need where that matters). Escape closes it and the
exit command ends the program with status 0.

usage (on a virtual display): check_refused_composite.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

from program_driver import DriveError, Program, fail

LRGB_TITLE = "LRGB/WCMY合成"
LEVEL_TITLE = "レベル調整"


def screen_size(p):
    r = p.xdotool("getdisplaygeometry")
    width, height = r.stdout.split()
    return int(width), int(height)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-mono.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        main_window = p.main_window()
        box, sender = p.open_by_command("menu:ID_LRGB", "the refusal", replies)
        if p.name(box).startswith(LRGB_TITLE):
            fail("the LRGB dialog opened before its refusal", p)
        if "-lrgb" in p.name(main_window):
            fail("a composite window was made before the refusal: %r" % p.name(main_window), p)
        p.press_until_gone(box, "Return")
        p.join(sender)
        # A dialog left over from the refused command would hold the
        # processing commands: the levels dialog is the proof it is not.
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_IMG_LVL")))
        sender.start()
        dialog = p.wait_new_window(before, "the levels dialog")
        if p.windows(LRGB_TITLE + ".*"):
            fail("the refused LRGB dialog opened after all", p)
        if not p.name(dialog).startswith(LEVEL_TITLE):
            fail("the window after the refusal is %r, not the levels dialog" % p.name(dialog), p)
        if "-lrgb" in p.name(main_window):
            fail("the refused composite left its window: %r" % p.name(main_window), p)
        x, y, width, height = p.geometry(dialog)
        screen_w, screen_h = screen_size(p)
        if x < 0 or y < 0 or x + width > screen_w or y + height > screen_h:
            fail("the levels dialog lies at %d,%d size %dx%d on a %dx%d screen" %
                 (x, y, width, height, screen_w, screen_h), p)
        p.press_until_gone(dialog, "Escape")
        p.join(sender)
        answer, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if replies[:2] != [b"1\n", b"1\n"]:
        fail("the commands were answered %r" % replies)
    if answer != b"1\n" or status != 0:
        fail("the exit was answered %r and ended with status %r" % (answer, status))
    print("ok: refused, nothing left; the levels dialog at %d,%d size %dx%d on %dx%d" %
          (x, y, width, height, screen_w, screen_h))


if __name__ == "__main__":
    main()
