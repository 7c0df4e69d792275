#!/usr/bin/env python3
"""The pseudo-colour dialog of the real program, opened as a user opens it
("menu:ID_FALSE_COLOR", "疑似カラー(&P)...") on the grey sample: the palette
changed to "黒体輻射" from the keyboard and OK colour the image view with
that palette's reds and yellows, and the file saved afterwards holds one
"pseudo_color" step with the black-body palette.

usage (on a virtual display): check_false_color_dialog.py LUMIVEX SAMPLE CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import shutil
import sys
import threading

import numpy as np

from program_driver import DriveError, Program, fail, saved_statements


def warm(shot):
    """Pixels of the black-body palette: red clearly above blue."""
    s = shot.astype(int)
    return int(np.count_nonzero((s[..., 0] - s[..., 2] > 40) & (s[..., 0] >= s[..., 1])))


def cold(shot):
    """Pixels only the rainbow's blue and cyan end would give."""
    s = shot.astype(int)
    return int(np.count_nonzero(s[..., 2] - s[..., 0] > 40))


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
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_FALSE_COLOR")))
        sender.start()
        dialog = p.wait_new_window(before, "the pseudo-colour dialog")
        if not p.name(dialog).startswith("疑似カラー"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the pseudo-colour dialog")
        if shot.std() < 10:
            fail("the pseudo-colour dialog shows no content", p)
        # The palette's mnemonic, then its last entry ("黒体輻射").
        p.focus(dialog)
        p.keys(dialog, "alt+t", "End")
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, lambda s: warm(s) - warm(before_shot) >= 100, "the view", 30)
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_FALSE_COLOR was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    # The window's own colours are in both pictures; the view's new ones
    # are the difference.
    warmer = warm(after_shot) - warm(before_shot)
    colder = cold(after_shot) - cold(before_shot)
    if warmer < 100 or colder > warmer // 10:
        fail("the view does not show the black-body palette: %d more warm, %d more cold pixels" % (warmer, colder))
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    steps = [s for s in saved_statements(image) if "pseudo_color" in s]
    if len(steps) != 1:
        fail("the saved history holds %d pseudo-colour steps" % len(steps))
    call = ast.parse(steps[0]).body[0].value
    got = {k.arg: ast.unparse(k.value) for k in call.keywords}
    if not got.get("palette", "").endswith("PseudoColorPalette.BLACK_BODY") or got.get("repeat") != "1":
        fail("the saved step is %r" % steps[0])
    print("ok: %d more warm view pixels; saved %s" % (warmer, steps[0]))


if __name__ == "__main__":
    main()
