#!/usr/bin/env python3
"""The self-flat dialog of the real program, opened as a user opens it
("menu:ID_SELF_FLAT", "セルフフラット補正(&S)..."): a radius typed into its
field (reached by its caption's mnemonic) and OK even out the image view,
and the file saved afterwards holds one "self_flat" step with that radius.

usage (on a virtual display): check_self_flat_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np

from program_driver import DriveError, Program, saved_statements

RADIUS = 35


def fail(message, p=None):
    print("FAIL:", message)
    if p:
        print(p.log())
        p.kill()
    sys.exit(1)


def changed(before_shot, after_shot):
    if before_shot.shape != after_shot.shape:
        return 0
    # The flat keeps the sky's mean, so the starfield's dark view moves by a
    # few levels only; a still view does not move at all.
    d = np.abs(after_shot.astype(int) - before_shot.astype(int)).max(axis=2)
    return int(np.count_nonzero(d > 2))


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
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_SELF_FLAT")))
        sender.start()
        dialog = p.wait_new_window(before, "the self-flat dialog")
        if not p.name(dialog).startswith("セルフフラット補正"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the self-flat dialog")
        if shot.std() < 10:
            fail("the self-flat dialog shows no content", p)
        p.focus(dialog)
        p.keys(dialog, "alt+i", "End", "shift+Home")
        p.type(dialog, "%d" % RADIUS)
        p.press_until_gone(dialog, "Return")
        sender.join(30)
        after_shot = p.settled_screenshot(main_window, lambda s: changed(before_shot, s) >= 200, "the view", 30)
        before = set(p.all_windows())
        saver = threading.Thread(target=lambda: replies.append(p.command("menu:ID_FILE_SAVE")))
        saver.start()
        deadline = time.time() + 40
        while time.time() < deadline and os.stat(image).st_mtime_ns == stamp:
            extra = [w for w in p.all_windows() if w not in before]
            if extra:
                p.press_until_gone(extra[0], "Return")
                before = set(p.all_windows())
            time.sleep(0.2)
        saver.join(30)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_SELF_FLAT was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    n = changed(before_shot, after_shot)
    if n < 200:
        fail("the view did not follow the self flat: %d pixels changed" % n)
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    steps = [s for s in saved_statements(image) if "self_flat" in s]
    if len(steps) != 1:
        fail("the saved history holds %d self-flat steps: %r" % (len(steps), steps))
    if "radius=%s" % float(RADIUS) not in steps[0].replace(" ", ""):
        fail("the saved step is %r" % steps[0])
    print("ok: %d view pixels changed; saved %s" % (n, steps[0]))


if __name__ == "__main__":
    main()
