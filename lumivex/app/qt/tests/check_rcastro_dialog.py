#!/usr/bin/env python3
"""The BlurXTerminator dialog of the real program, opened through its
command ("menu:ID_BLURXTERMINATOR") with "RC-Astro\\Command" set to the
bridge's stand-in program: OK shows the progress window while the
stand-in holds its run, then the view follows the stand-in's transform,
and the saved file's history holds the "rc_astro_bxt" step with its
RC-Astro comment. A second run stopped by ESC in the progress window
leaves the view as it was.

usage (on a virtual display): check_rcastro_dialog.py LUMIVEX SAMPLE STANDIN WORKDIR
"""
import ast
import os
import shutil
import sys
import threading
import time

import numpy as np

from check_ribbon_captions import ribbon_bottom
from program_driver import DriveError, Program, fail, saved_statements


# The first row below the ribbon, read from the first view: the buttons
# above it follow the commands' states, not the view.
RIBBON = [0]


def changed(before_shot, after_shot):
    if before_shot.shape != after_shot.shape:
        return 0
    diff = np.abs(after_shot.astype(int) - before_shot.astype(int)).max(axis=2)
    return int(np.count_nonzero(diff[RIBBON[0]:] > 30))


def main():
    lumivex, sample, standin, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    stamp = os.stat(image).st_mtime_ns
    hold = os.path.join(work, "release")
    log = os.path.join(work, "standin.log")
    for path in (hold, log):
        if os.path.exists(path):
            os.remove(path)
    os.environ.update({"STANDIN_HOLD": hold, "STANDIN_LOG": log})
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings={("RC-Astro", "Command"): standin})
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        RIBBON[0] = ribbon_bottom(before_shot)
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BLURXTERMINATOR")))
        sender.start()
        dialog = p.wait_new_window(before, "the BlurXTerminator dialog")
        if not p.name(dialog).startswith("ぼけ除去(BlurXTerminator)"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the BlurXTerminator dialog")
        before = set(p.all_windows())
        p.focus(dialog)
        # The dialog stays open under the progress window until the run ends.
        p.keys(dialog, "Return")
        progress = p.wait_new_window(before, "the progress window")
        if p.name(progress) != "BlurXTerminator":
            fail("the progress window is %r" % p.name(progress), p)
        progress_shot = p.settled_screenshot(progress, lambda s: s.std() >= 10, "the progress window")
        with open(hold, "w"):
            pass
        p.wait_gone(progress)
        p.wait_gone(dialog)
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, lambda s: changed(before_shot, s) >= 20, "the view", 30)
        p.save(image, stamp, replies)
        # A second run stopped with ESC in the progress window: the view
        # goes back to what it showed before.
        os.remove(hold)
        before = set(p.all_windows())
        again = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BLURXTERMINATOR")))
        again.start()
        dialog = p.wait_new_window(before, "the BlurXTerminator dialog again")
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the BlurXTerminator dialog again")
        before = set(p.all_windows())
        p.keys(dialog, "Return")
        progress = p.wait_new_window(before, "the second progress window")
        p.settled_screenshot(progress, lambda s: s.std() >= 10, "the second progress window")
        p.keys(progress, "Escape")
        p.wait_gone(progress)
        while dialog in p.all_windows():
            # The message of the stopped run; the windows Qt maps under the
            # program's file name are no boxes.
            for w in [w for w in p.all_windows() if w not in before and p.name(w) != "lumivex"]:
                p.press_until_gone(w, "Return")
            time.sleep(0.2)
        p.join(again)
        cancelled_shot = p.settled_screenshot(main_window, lambda s: changed(after_shot, s) < 20, "the view", 30)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the run")
    if changed(after_shot, cancelled_shot) >= 20:
        fail("the view kept the stopped run")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_BLURXTERMINATOR was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("progress", progress_shot),
                          ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if progress_shot.std() < 10:
        fail("the progress window shows no content")
    n = changed(before_shot, after_shot)
    if n < 20:
        fail("the view did not follow the stand-in's transform: %d pixels changed" % n)
    with open(log, encoding="utf-8") as f:
        arguments = f.read().split("\n")
    if "bxt" not in arguments or "--ss" not in arguments or "--correct-only" in arguments:
        fail("the stand-in was run with %r" % arguments)
    statements = saved_statements(image)
    for s in statements:
        ast.parse(s)
    steps = [s for s in statements if "rc_astro_bxt" in s]
    if len(steps) != 1 or "# RC-Astro" not in steps[0]:
        fail("the saved history holds %r" % statements)
    print("ok: %d view pixels changed; saved %s" % (n, steps[0]))


if __name__ == "__main__":
    main()
