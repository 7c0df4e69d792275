#!/usr/bin/env python3
"""A dialog's Help button in the real program: the blur dialog, opened as a
user opens it ("menu:ID_BLUR"), runs beside the main window (its preview
keeps the window usable), so its "ヘルプ(&H)", reached by its mnemonic,
brings the side bar's guide page ("操作ガイド") to view in place of the
history panel the side bar started on; the help contents command is answered
afterwards. (Over a modal dialog the guide opens in a window of the dialog:
the guide page's offscreen test covers that.)

usage (on a virtual display): check_help_button.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

from program_driver import DriveError, Program, fail



def page_share(shot):
    """The share of the side bar's strip (the window's right fifth) drawn in
    the guide page's white."""
    strip = shot[:, shot.shape[1] * 4 // 5 :]
    return float((strip.min(axis=2) >= 240).mean())


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings={("Dialog\\Sidebar", "InitialFolder"): "ヒストリー"})
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        main_window = p.main_window()
        dialog, sender = p.open_by_command("menu:ID_BLUR", "the blur dialog", replies)
        if not p.name(dialog).startswith("ぼかし"):
            fail("the new window is %r" % p.name(dialog), p)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the blur dialog")
        first = page_share(p.screenshot(main_window))
        if first > 0.1:
            fail("the side bar shows a white page (%.2f) before Help was pressed" % first, p)
        p.keys(dialog, "alt+h")
        shot = p.settled_screenshot(main_window, lambda s: page_share(s) >= 0.3, "the side bar's guide page")
        share = page_share(shot)
        if share < 0.3:
            fail("the side bar's strip is %.2f guide page after Help" % share, p)
        p.press_until_gone(dialog, "Escape")
        p.join(sender)
        contents = p.take("menu:ID_HELP_CONTENTS")
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image

    Image.fromarray(shot).save(os.path.join(work, "guide.png"))
    if len(replies) != 1 or not replies[0].endswith(b"\n"):
        fail("menu:ID_BLUR was answered %r" % replies)
    if contents != b"1\n":
        fail("menu:ID_HELP_CONTENTS was answered %r" % contents)
    if reply != b"1\n" or status != 0:
        fail("the exit command was answered %r and the program ended with status %d" % (reply, status))
    print("ok: Help in the blur dialog brought the guide page to the side bar (%.2f of its strip, %.2f before)"
          % (share, first))


if __name__ == "__main__":
    main()
