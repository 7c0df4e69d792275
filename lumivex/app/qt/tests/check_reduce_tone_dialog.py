#!/usr/bin/env python3
"""The tone reduction dialog of the real program, opened as a user opens it
("menu:ID_REDUCE_TONE", "階調減(&E)..."): a tone count typed into its edit
and OK leave the image view with that many grey levels, and the file saved
afterwards holds the "posterize" step with that "step" and no more distinct
values than tones.

usage (on a virtual display): check_reduce_tone_dialog.py LUMIVEX SAMPLE CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import shutil
import sys
import threading

import numpy as np
from astropy.io import fits

from check_ribbon_captions import ribbon_bottom
from program_driver import DriveError, Program, fail

TONES = 4


def field_point(shot):
    """A point inside the tone edit: the longest run of dark pixels in the
    upper rows."""
    h, w = shot.shape[:2]
    grey = shot.mean(axis=2)
    best = (0, w // 2, 15)
    for y in range(5, min(h, 45)):
        run = 0
        for x, d in enumerate(grey[y] < 20):
            run = run + 1 if d else 0
            if run > best[0]:
                best = (run, x - run // 2, y)
    return best[1], best[2]


def history_statements(path):
    sys.path.insert(0, os.path.dirname(CHECK_SAVED))
    import check_saved_history
    cards = [c.image for c in fits.getheader(path).cards if c.keyword == "HISTORY"]
    return [s for _, block in check_saved_history.blocks_of(cards) for s in block]


# The first row below the ribbon, read from the first view.
RIBBON = [0]


def view_part(shot):
    """The main window below the ribbon, whose buttons follow the commands'
    states, and left of the side bar, whose channel palette shows the new
    levels in its own colours."""
    return shot[RIBBON[0]:, :shot.shape[1] * 2 // 3]


def grey_levels(before_shot, after_shot):
    """The grey values the changed pixels of the view now show, each with its
    share of them, and how many values they showed before."""
    before_grey = view_part(before_shot).astype(int).max(axis=2)
    after_grey = view_part(after_shot).astype(int).max(axis=2)
    changed = before_grey != after_grey
    if np.count_nonzero(changed) < 200:
        return {}, 0
    values, counts = np.unique(after_grey[changed], return_counts=True)
    share = counts / counts.sum()
    return dict(zip(values.tolist(), share.tolist())), len(np.unique(before_grey[changed]))


def follows(before_shot, after_shot):
    levels, earlier = grey_levels(before_shot, after_shot)
    main = sum(s for s in levels.values() if s >= 0.005)
    return before_shot.shape == after_shot.shape and levels and main >= 0.98 and earlier > 2 * TONES


def main():
    global CHECK_SAVED
    lumivex, sample, CHECK_SAVED, work = sys.argv[1:5]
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
        RIBBON[0] = ribbon_bottom(before_shot)
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_REDUCE_TONE")))
        sender.start()
        dialog = p.wait_new_window(before, "the tone reduction dialog")
        if not p.name(dialog).startswith("階調減"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the tone reduction dialog")
        if shot.std() < 10:
            fail("the tone reduction dialog shows no content", p)
        p.focus(dialog)
        x, y = field_point(shot)
        p.xdotool("mousemove", "--window", str(dialog), str(x), str(y), "click", "1")
        p.keys(dialog, "End", "shift+Home")
        p.type(dialog, "%d" % TONES)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, lambda s: follows(before_shot, s), "the view", 30)
        # Save in place; a FITS options question, when asked, is answered OK.
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_REDUCE_TONE was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    levels, earlier = grey_levels(before_shot, after_shot)
    shown = sorted(v for v, s in levels.items() if s >= 0.005)
    if not follows(before_shot, after_shot) or len(shown) > TONES:
        fail("the view shows %r (before: %d values) for %d tones" % (levels, earlier, TONES))
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    data = fits.getdata(image)
    distinct = len(np.unique(data))
    if distinct > TONES or distinct < 2:
        fail("the saved image holds %d distinct values for %d tones" % (distinct, TONES))
    steps = [s for s in history_statements(image) if "posterize" in s]
    if len(steps) != 1:
        fail("the saved history holds %d posterize steps" % len(steps))
    call = ast.parse(steps[0]).body[0].value
    got = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
    if got.get("step") != TONES:
        fail("the saved step is %r" % steps[0])
    print("ok: %d tones show the greys %r; the file holds %d values; saved %s" % (TONES, shown, distinct, steps[0]))


if __name__ == "__main__":
    main()
