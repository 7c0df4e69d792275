#!/usr/bin/env python3
"""The hue adjustment dialog of the real program: the grey sample made
colour ("menu:ID_COLOR_MODE", "カラーモード(&M)"), then "色相補正(&K)..."
opened through its command ("menu:ID_HUE_ADJUST"). The dialog shows its
hue bar in saturated colours; a hue and an adjustment typed into their
fields and OK leave the view as the operation leaves a grey picture (its
colours have no hue to move), and the file saved afterwards holds one
"hue_adjustment" step with the typed values and the fresh range.

usage (on a virtual display): check_hue_dialog.py LUMIVEX SAMPLE CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import shutil
import sys
import threading
import time

import numpy as np

from program_driver import DriveError, Program, fail, saved_statements

# Positive: the preview windows take the minus key for the view's zoom.
HUE = 40
ADJUST = 25


def saturated(shot):
    """Pixels whose brightest channel clearly exceeds the darkest."""
    s = shot.astype(int)
    return int(np.count_nonzero(s.max(axis=2) - s.min(axis=2) > 60))


def field_point(shot):
    """A point inside the hue edit: the longest run of dark pixels in the
    upper rows, right of its caption."""
    h, w = shot.shape[:2]
    grey = shot.mean(axis=2)
    best = (0, w // 3, 15)
    for y in range(5, min(h, 40)):
        dark = grey[y, w // 5: w * 4 // 5] < 20
        run = 0
        for x, d in enumerate(dark):
            run = run + 1 if d else 0
            if run > best[0]:
                best = (run, w // 5 + x - run // 2, y)
    return best[1], best[2]


def run_command(p, line, replies):
    t = threading.Thread(target=lambda: replies.append(p.take(line)))
    t.start()
    return t


def main():
    lumivex, sample, check_saved, work = sys.argv[1:5]
    sys.path.insert(0, os.path.dirname(check_saved))
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        main_window = p.main_window()
        p.focus(main_window)
        run_command(p, "menu:ID_COLOR_MODE", replies).join(30)
        before_shot = p.settled_screenshot(main_window, what="the colour view")
        before = set(p.all_windows())
        sender = run_command(p, "menu:ID_HUE_ADJUST", replies)
        dialog = p.wait_new_window(before, "the hue adjustment dialog")
        if not p.name(dialog).startswith("色相補正"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: saturated(s) >= 500, "the hue adjustment dialog")
        if saturated(shot) < 500:
            fail("the dialog shows no hue bar (%d saturated pixels)" % saturated(shot), p)
        # Into the hue edit, the first dark box of the upper rows; the
        # adjustment through its caption's mnemonic.
        p.focus(dialog)
        x, y = field_point(shot)
        p.xdotool("mousemove", "--window", str(dialog), str(x), str(y), "click", "1")
        p.keys(dialog, "End", "shift+Home")
        p.type(dialog, "%d" % HUE)
        p.keys(dialog, "alt+a", "ctrl+a")
        p.type(dialog, "%d" % ADJUST)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, what="the view")
        before = set(p.all_windows())
        saver = run_command(p, "menu:ID_FILE_SAVE", replies)
        deadline = time.time() + p.patience(40)
        while time.time() < deadline and os.stat(image).st_mtime_ns == stamp:
            extra = [w for w in p.all_windows() if w not in before]
            if extra:
                p.press_until_gone(extra[0], "Return")
                before = set(p.all_windows())
            time.sleep(0.2)
        p.join(saver)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if len(replies) < 2 or replies[0] != b"1\n" or replies[1] != b"1\n":
        fail("the commands were answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if before_shot.shape != after_shot.shape:
        fail("the view changed its size")
    moved = int(np.count_nonzero(np.abs(after_shot.astype(int) - before_shot.astype(int)).max(axis=2) > 30))
    if moved > before_shot.shape[0] * before_shot.shape[1] // 100:
        fail("the grey view changed in %d pixels" % moved)
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    steps = [s for s in saved_statements(image) if "hue_adjustment" in s]
    if len(steps) != 1:
        fail("the saved history holds %d hue steps" % len(steps))
    call = ast.parse(steps[0]).body[0].value
    got = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
    if [got.get("hue"), got.get("range"), got.get("adjust")] != [float(HUE), 90.0, float(ADJUST)]:
        fail("the saved step is %r" % steps[0])
    print("ok: %d saturated dialog pixels; saved %s" % (saturated(shot), steps[0]))


if __name__ == "__main__":
    main()
