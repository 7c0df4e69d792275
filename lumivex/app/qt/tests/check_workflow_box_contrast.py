#!/usr/bin/env python3
"""A box shown over the floating workflow bar, from fresh settings (no
colour scheme written): the bar's "新規作成" pressed with the keyboard as a
user does (Alt+F moves to it, Space presses it) asks
"ワークフローをすべてクリアします。" in a box parented on the bar's window.
The box's text must stand out of its background by the readable contrast
(4.5:1 or better, as relative luminances count it); the text drawn in the
light palette on the dark face gave 1.4:1. The box's screenshot is kept for
the reviewer.

usage (on a virtual display): check_workflow_box_contrast.py LUMIVEX SAMPLE WORKDIR
"""
import os
import re
import sys
import time

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail

BAR = "ワークフロー"
QUESTION = "ワークフローをすべてクリアします。"


def run(p, name):
    while True:
        if p.take("menu:" + name) == b"1\n":
            return
        if time.time() > p.deadline:
            fail("%s was refused" % name, p)
        time.sleep(0.2)


def luminance(rgb):
    c = np.asarray(rgb, dtype=np.float64) / 255.0
    c = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return c[..., 0] * 0.2126 + c[..., 1] * 0.7152 + c[..., 2] * 0.0722


def text_contrast(shot):
    """The contrast of the text against the box's face: the face is the
    commonest colour, the text the pixel farthest from it in the band of the
    message, right of the icon and above the buttons (the glyphs' cores,
    past their smoothed edges)."""
    height, width = shot.shape[:2]
    band = shot[:int(height * 0.55), int(width * 0.2):].reshape(-1, 3)
    colours, counts = np.unique(shot.reshape(-1, 3), axis=0, return_counts=True)
    face = luminance(colours[np.argmax(counts)])
    text = luminance(band)
    far = text[np.argmax(np.abs(text - face))]
    return (max(far, face) + 0.05) / (min(far, face) + 0.05)


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        p = Program(program, work, [sample], timeout=200)
        main_window = p.main_window()
        p.focus(main_window)
        run(p, "ID_WORKFLOW")
        p.wait_window(re.escape(BAR), "the workflow bar")
        # A recorded step, for the bar's "新規作成" to have something to clear.
        run(p, "ID_WKF_BTN_REC")
        run(p, "ID_MIRROR")
        run(p, "ID_WKF_BTN_REC")
        bar = p.wait_window(re.escape(BAR + " - * workflow1"), "the title after recording")

        before = set(p.all_windows())
        p.keys(bar, "alt+f", "space")
        box = p.wait_new_window(before, "the clear question")
        shot = p.settled_screenshot(box, what="the clear question")
        Image.fromarray(shot).save(os.path.join(work, "workflow-clear-box.png"))
        ratio = text_contrast(shot)
        if ratio < 4.5:
            fail("the box asking %r over the bar draws its text at %.2f:1 against its face" % (QUESTION, ratio), p)
        p.press_until_gone(box, "Return")
        p.wait_window(re.escape(BAR), "the title after clearing")
        reply, status = p.exit()
        if status != 0:
            fail("the program ended with status %d" % status, p)
    except DriveError as e:
        fail(str(e), p)
    print("ok: the clear question over the floating bar draws its text at %.2f:1 (screenshot %s)" %
          (ratio, os.path.join(work, "workflow-clear-box.png")))


if __name__ == "__main__":
    main()
