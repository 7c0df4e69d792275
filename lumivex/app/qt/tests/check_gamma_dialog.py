#!/usr/bin/env python3
"""The monitor gamma dialog of the real program, opened as a user opens it
("menu:ID_GAMMA", "モニタ補正(&M)..."): the dialog shows its controls; the
correction switched on with ALT+M and a grey gamma of 100 typed (gamma 0.5)
brighten the image view while the dialog is open; OK keeps the view bright
and the settings store holds the "Gamma" section with "Gray" 0.5 and the
switch on.

usage (on a virtual display): check_gamma_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

import numpy as np

from program_driver import DriveError, Program, fail, read_settings


def brighter(before_shot, shot):
    """The pixels that changed are, on the whole, brighter (a part of the
    main window that the dialog covers reads black and is left out)."""
    if before_shot.shape != shot.shape:
        return False
    b = before_shot.astype(int).max(axis=2)
    a = shot.astype(int).max(axis=2)
    changed = (a != b) & (a > 0)
    return np.count_nonzero(changed) >= 200 and a[changed].mean() > b[changed].mean() + 10


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    try:
        # The correction starts off, as on a fresh installation.
        p = Program(lumivex, os.path.join(work, "run"), [image], settings={("Gamma", "ON"): "no"})
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_GAMMA")))
        sender.start()
        dialog = p.wait_new_window(before, "the monitor gamma dialog")
        if not p.name(dialog).startswith("モニタ補正"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the monitor gamma dialog")
        p.keys(dialog, "alt+m")
        # The values are enabled once the switch is on, as the dialog shows.
        p.settled_screenshot(dialog, lambda s: s.shape != shot.shape or not np.array_equal(s, shot),
                             "the values enabled by the switch")
        p.keys(dialog, "alt+g", "End", "shift+Home")
        p.type(dialog, "100")
        during = p.settled_screenshot(main_window, lambda s: brighter(before_shot, s), "the brightened view", 30)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after = p.settled_screenshot(main_window, lambda s: brighter(before_shot, s), "the view after OK", 30)
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("during", during), ("after", after)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if shot.std() < 10:
        fail("the monitor gamma dialog shows no content")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_GAMMA was answered %r" % replies)
    if not brighter(before_shot, during) or not brighter(before_shot, after):
        fail("the view did not brighten with the gamma")
    stored = read_settings(os.path.join(work, "run", "user.reg"))
    gray, on = stored.get(("Gamma", "Gray")), stored.get(("Gamma", "ON"))
    if gray is None or abs(float(gray) - 0.5) > 1e-12:
        fail("the stored grey gamma is %r" % gray)
    if (on or "").lower() not in ("yes", "1", "true", "on"):
        fail("the stored switch is %r" % on)
    print("ok: the view brightened with gamma 0.5 and kept it after OK; stored Gray=%s ON=%s" % (gray.strip(), on))


if __name__ == "__main__":
    main()
