#!/usr/bin/env python3
"""The pinpoint tone-curve dialog of the real program, opened as a user
opens it ("menu:ID_PINPOINT_TONE_CURVE", "ピンポイント・トーンカーブ調整(&R)..."):
a strength typed into its field (ALT+D) and OK stretch the image view; the
file saved afterwards holds exactly one "pinpoint_tone_curve_adjustment"
step with that strength, and its pixels are those of the same line replayed
by dlgreplay on the original pixels under the same display levels (the
operation's own curve).

usage (on a virtual display): check_pinpoint_dialog.py LUMIVEX DLGREPLAY SAMPLE WORKDIR
"""
import ast
import os
import shutil
import subprocess
import sys
import threading

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail, saved_statements

STRENGTH = 3


def changed(before_shot, after_shot):
    if before_shot.shape != after_shot.shape:
        return 0
    diff = np.abs(after_shot.astype(int) - before_shot.astype(int)).max(axis=2)
    return int(np.count_nonzero(diff > 30))


def main():
    lumivex, dlgreplay, sample, work = sys.argv[1:5]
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
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_PINPOINT_TONE_CURVE")))
        sender.start()
        dialog = p.wait_new_window(before, "the pinpoint tone-curve dialog")
        if not p.name(dialog).startswith("ピンポイント・トーンカーブ調整"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the pinpoint tone-curve dialog")
        if shot.std() < 10:
            fail("the pinpoint tone-curve dialog shows no content", p)
        p.focus(dialog)
        p.keys(dialog, "alt+d", "End", "shift+Home")
        p.type(dialog, "%d" % STRENGTH)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, lambda s: changed(before_shot, s) >= 200, "the view", 30)
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_PINPOINT_TONE_CURVE was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    moved = changed(before_shot, after_shot)
    if moved < 200:
        fail("the view did not follow strength %d: %d pixels changed" % (STRENGTH, moved))
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    steps = [s for s in saved_statements(image) if "pinpoint_tone_curve_adjustment" in s]
    if len(steps) != 1:
        fail("the saved history holds %d pinpoint steps" % len(steps))
    call = ast.parse(steps[0]).body[0].value
    got = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
    if got.get("strength") != float(STRENGTH) or got.get("local_contrast") != 0.0:
        fail("the saved step is %r" % steps[0])
    line = "PinpointToneCurve PinpointD=%r PinpointB=%r PinpointSP=%r PinpointLP=%r PinpointHP=%r" % (
        got["strength"], got["local_contrast"], got["stretch_point"], got["shadow"], got["highlight"])
    # The curve is normalised by the display levels the step ran under (the
    # program levelled the image on opening); the saved file carries them.
    levelled = os.path.join(work, "levelled.fits")
    saved_header = fits.getheader(image)
    hdu = fits.PrimaryHDU(fits.getdata(sample).astype(np.float32))
    for key in ("QO-MTYPE", "QO-LMIN1", "QO-LMAX1", "QO-LGMM1"):
        hdu.header[key] = saved_header[key]
    hdu.writeto(levelled, overwrite=True)
    replayed = os.path.join(work, "replayed.fits")
    run = subprocess.run([dlgreplay, levelled, line, replayed], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        fail("dlgreplay failed: %s %s" % (run.stdout, run.stderr))
    saved = fits.getdata(image).astype(np.float64)
    want = fits.getdata(replayed).astype(np.float64)
    original = fits.getdata(sample).astype(np.float64)
    if saved.shape != want.shape or not np.allclose(saved, want, atol=1.0, rtol=1e-5):
        fail("the saved pixels differ from the replayed line by up to %g" % np.abs(saved - want).max())
    if np.allclose(saved, original):
        fail("the saved pixels did not change")
    print("ok: strength %d changed %d view pixels; saved %s" % (STRENGTH, moved, steps[0]))


if __name__ == "__main__":
    main()
