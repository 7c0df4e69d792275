#!/usr/bin/env python3
"""The minimum/maximum, edge detection, isophote and corona dialogs of the
real program, each opened as a user opens it (its menu command) on the
bundled sample: the window carries its caption and shows its controls,
and Escape closes it with the image file untouched.

usage (on a virtual display): check_spatial_dialogs.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

from program_driver import DriveError, Program, fail

DIALOGS = [("ID_MINMAXFILTER", "ミニマム/マキシマム"), ("ID_EDGE", "輪郭検出"), ("ID_CONTOUR", "等光度曲線"),
           ("ID_ROT_GRADIENT", "コロナ処理")]


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    shots = {}
    replies = []
    try:
        main_window = p.main_window()
        for command, caption in DIALOGS:
            p.focus(main_window)
            before = set(p.all_windows())
            sender = threading.Thread(target=lambda c=command: replies.append((c, p.take("menu:" + c))))
            sender.start()
            dialog = p.wait_new_window(before, caption)
            if not p.name(dialog).startswith(caption):
                fail("%s opened %r" % (command, p.name(dialog)), p)
            shots[command] = p.settled_screenshot(dialog, lambda s: s.std() >= 10, caption)
            p.focus(dialog)
            p.press_until_gone(dialog, "Escape")
            p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialogs")
    from PIL import Image
    for command, picture in shots.items():
        Image.fromarray(picture).save(os.path.join(work, command + ".png"))
        if picture.std() < 10:
            fail("%s shows no content" % command)
    for command, reply in replies:
        if reply != b"1\n":
            fail("menu:%s was answered %r" % (command, reply))
    if os.stat(image).st_mtime_ns != stamp:
        fail("the image file changed")
    print("ok: %d dialogs opened and closed" % len(shots))


if __name__ == "__main__":
    main()
