#!/usr/bin/env python3
"""The object chooser and the field-of-view calculator on a virtual X
display: the dialog tests run there and leave each dialog's picture, which
must show the dialog whole (its size, drawn content, no blank area).

usage (on a virtual display): check_shift_shots.py TEST_PROGRAM WORKDIR
"""
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main():
    program, work = sys.argv[1:3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", LUMIVEX_SHOT_DIR=work)
    r = subprocess.run([program], env=env, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        fail("the dialog tests failed on the display:\n" + r.stdout + r.stderr)
    for name, min_w, min_h in (("shift-object", 380, 300), ("calc-angle", 380, 420)):
        path = os.path.join(work, name + ".png")
        if not os.path.exists(path):
            fail("no picture of %s" % name)
        shot = np.asarray(Image.open(path).convert("RGB")).astype(int)
        h, w = shot.shape[:2]
        if w < min_w or h < min_h:
            fail("%s is only %dx%d" % (name, w, h))
        # The background is the commonest colour; text, frames and lists
        # draw in others, spread over the whole dialog.
        flat = shot.reshape(-1, 3)
        colours, counts = np.unique(flat, axis=0, return_counts=True)
        background = colours[counts.argmax()]
        drawn = np.any(shot != background, axis=2)
        if drawn.mean() < 0.03:
            fail("%s draws on only %.1f %% of its area" % (name, 100 * drawn.mean()))
        for part, rows in (("top", drawn[: h // 3]), ("middle", drawn[h // 3: 2 * h // 3]),
                           ("bottom", drawn[2 * h // 3:])):
            if rows.mean() < 0.005:
                fail("the %s of %s is blank" % (part, name))
        print("ok: %s %dx%d, %.1f %% drawn" % (name, w, h, 100 * drawn.mean()))


if __name__ == "__main__":
    main()
