#!/usr/bin/env python3
"""The custom filter dialog of the real program, opened as a user opens it
("menu:ID_CUSTOMFILTER", "カスタム(&C)..."): a weight typed into the kernel's
centre cell (which holds the focus) and OK brighten the image view, and the
file saved afterwards holds the "custom_filter" step with that one weight as
its reduced kernel.

usage (on a virtual display): check_custom_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import shutil
import sys
import threading
import time

import numpy as np

from program_driver import DriveError, Program, saved_statements

WEIGHT = "3"
SECTION = "Dialog\\Custom"
SETTINGS = {(SECTION, "Channel"): "0"}


def fail(message, p=None):
    print("FAIL:", message)
    if p:
        print(p.log())
        p.kill()
    sys.exit(1)


def changed(before_shot, after_shot):
    if before_shot.shape != after_shot.shape:
        return 0
    diff = np.abs(after_shot.astype(int) - before_shot.astype(int)).max(axis=2)
    return int(np.count_nonzero(diff > 30))


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings=SETTINGS)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_CUSTOMFILTER")))
        sender.start()
        dialog = p.wait_new_window(before, "the custom filter dialog")
        if not p.name(dialog).startswith("カスタム"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the custom filter dialog")
        # The centre cell holds the focus when the dialog opens.
        p.focus(dialog)
        p.keys(dialog, "End", "shift+Home")
        p.type(dialog, WEIGHT)
        p.press_until_gone(dialog, "Return")
        sender.join(30)
        after_shot = p.settled_screenshot(main_window, lambda s: changed(before_shot, s) >= 20, "the view", 30)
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
        fail("menu:ID_CUSTOMFILTER was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if shot.std() < 10:
        fail("the custom filter dialog shows no content")
    n = changed(before_shot, after_shot)
    if n < 20:
        fail("the view did not follow the filter: %d pixels changed" % n)
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    statements = saved_statements(image)
    for s in statements:
        ast.parse(s)
    steps = [s for s in statements if "custom_filter" in s]
    if len(steps) != 1:
        fail("the saved history holds %d custom filter steps: %r" % (len(steps), statements))
    call = ast.parse(steps[0]).body[0].value
    got = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
    if got.get("radius") != 0 or got.get("filter") != [float(WEIGHT)] or "scale" in got:
        fail("the saved step is %r" % steps[0])
    print("ok: %d view pixels changed; saved %s" % (n, steps[0]))


if __name__ == "__main__":
    main()
