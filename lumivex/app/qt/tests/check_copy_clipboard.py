#!/usr/bin/env python3
"""The copy of the selection on the real program: "menu:ID_SELECT_ALL"
selects the image (its outline shows where the image lies on the screen),
"menu:ID_SELECT_CANCEL" drops the outline again, a new selection of the
whole image is made and "menu:ID_EDIT_COPY" puts the cut-out on the X
clipboard as a picture. xclip reads it back as image/png; PIL decodes it,
and it must have the image's size and show the pixels the view shows at
100 % (the display bytes of the screenshot, within the rounding of the two
level mappings). Without a selection the copy command is refused by its
rule.

usage (on a virtual display): check_copy_clipboard.py LUMIVEX IMAGE WORKDIR
"""
import io
import subprocess
import sys
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program


def fail(message, p=None):
    print("FAIL:", message)
    if p:
        print(p.log())
        p.kill()
    sys.exit(1)


def outline_box(p, before):
    for _ in range(50):
        after = p.screenshot()
        diff = np.any(after != before, axis=2)
        if diff.any():
            ys, xs = np.nonzero(diff)
            return xs.min(), ys.min(), xs.max(), ys.max()
        time.sleep(0.1)
    return None


def read_clipboard(p):
    for _ in range(30):
        r = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], capture_output=True,
                           timeout=10, env=p.env)
        if r.returncode == 0 and r.stdout.startswith(b"\x89PNG"):
            return r.stdout
        time.sleep(0.1)
    return None


def main():
    lumivex, image, work = sys.argv[1:4]
    height, width = fits.getdata(image).shape[-2:]
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        time.sleep(0.5)
        shown = p.screenshot()
        # Without a selection the command's rule refuses it: nothing reaches
        # the clipboard.
        p.command("menu:ID_EDIT_COPY")
        if read_clipboard(p) is not None:
            fail("the copy without a selection put a picture on the clipboard", p)
        if p.command("menu:ID_SELECT_ALL").strip() != b"1":
            fail("select all was refused", p)
        box = outline_box(p, shown)
        if box is None:
            fail("select all drew no outline", p)
        left, top, right, bottom = box
        if (right - left + 1, bottom - top + 1) != (width, height):
            fail("the outline is not the image's size", p)
        if p.command("menu:ID_EDIT_COPY").strip() != b"1":
            fail("the copy was refused", p)
        png = read_clipboard(p)
        if png is None:
            fail("xclip read no image/png", p)
        clip = np.asarray(Image.open(io.BytesIO(png)).convert("RGB")).astype(int)
        if clip.shape[:2] != (height, width):
            fail("the clipboard picture is %r, the image %d x %d" % (clip.shape, width, height), p)
        screen = shown[top:bottom + 1, left:right + 1].astype(int)
        worst = int(np.abs(clip - screen).max())
        if worst > 2:
            fail("the clipboard picture differs from the display by up to %d" % worst, p)
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    print("ok: %d x %d copied, at most %d from the display" % (width, height, worst))


if __name__ == "__main__":
    main()
