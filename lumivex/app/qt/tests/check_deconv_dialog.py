#!/usr/bin/env python3
"""The image restoration dialog of the real program, opened as a user opens
it ("menu:ID_DECONV", "画像復元(&D)...") with the Wiener filter stored: a PSF
radius typed into its field and OK restore the image view, and the file
saved afterwards holds the "deconvolution_wiener" step with that radius.

usage (on a virtual display): check_deconv_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import shutil
import sys
import threading
import time

import numpy as np

from program_driver import DriveError, Program, saved_statements

RADIUS = "2.5"
SECTION = "Dialog\\Deconv"
SETTINGS = {(SECTION, "Method"): "0", (SECTION, "Gamma"): "0.01", (SECTION, "AutoLevel"): "no"}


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
    return int(np.count_nonzero(diff > 10))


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
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_DECONV")))
        sender.start()
        dialog = p.wait_new_window(before, "the restoration dialog")
        if not p.name(dialog).startswith("画像復元"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the restoration dialog")
        # The method list holds the focus; the radius field comes next.
        p.focus(dialog)
        p.keys(dialog, "Tab", "End", "shift+Home")
        p.type(dialog, RADIUS)
        p.press_until_gone(dialog, "Return")
        sender.join(30)
        after_shot = p.settled_screenshot(main_window, lambda s: changed(before_shot, s) >= 5, "the view", 30)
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
        fail("menu:ID_DECONV was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if shot.std() < 10:
        fail("the restoration dialog shows no content")
    n = changed(before_shot, after_shot)
    if n < 5:
        fail("the view did not follow the restoration: %d pixels changed" % n)
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    statements = saved_statements(image)
    for s in statements:
        ast.parse(s)
    steps = [s for s in statements if "deconvolution_wiener" in s]
    if len(steps) != 1:
        fail("the saved history holds %d restoration steps: %r" % (len(steps), statements))
    call = ast.parse(steps[0]).body[0].value
    got = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
    if got.get("radius") != float(RADIUS) or got.get("gamma") != 0.01 or "auto_level" in got:
        fail("the saved step is %r" % steps[0])
    print("ok: %d view pixels changed; saved %s" % (n, steps[0]))


if __name__ == "__main__":
    main()
