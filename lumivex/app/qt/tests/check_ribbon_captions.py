#!/usr/bin/env python3
"""Starts the real program on a virtual display, reads the docked ribbon's
home page from the window's screenshot and checks that its captions are
drawn whole: in every button the caption ends inside the 4-pixel clip
margins, and the first button's caption ("コンポジット") shows its full row of
pixels, as wide as the installed CJK face draws the text.

usage: check_ribbon_captions.py LUMIVEX SAMPLE.fits WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools", "sample"))
from drive_headless import RunError, run_headless  # noqa: E402

NOTO = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
FIRST_CAPTION = "コンポジット"
# The page font: 9 points at 96 dots per inch.
PIXELS = 12
# The captions' colour is (196, 196, 196); the buttons' own greys stay at or
# below 0x42 and the outline is black.
INK = 90


def fail(message, log=None):
    print("FAIL:", message)
    if log:
        print(log)
    sys.exit(1)


def buttons(shot, limit_y):
    """The dark buttons in the top limit_y rows: rectangles (l, t, r, b),
    right and bottom exclusive, whose black outline with corners cut by
    three pixels runs round all four sides."""
    black = np.all(shot[:limit_y] == 0, axis=2)
    found = []
    for t in range(limit_y - 8):
        row = black[t]
        x = 0
        w = row.shape[0]
        while x < w:
            if not row[x]:
                x += 1
                continue
            start = x
            while x < w and row[x]:
                x += 1
            # The top edge runs from l + 3 to r - 4.
            l, r = start - 3, x + 3
            if r - l < 20 or l < 0 or r > w:
                continue
            # The left edge runs from t + 3 to b - 4.
            ys = np.nonzero(~black[t + 3:, l])[0]
            if len(ys) == 0:
                continue
            b = t + 3 + int(ys[0]) + 3
            if b - t < 16 or b > limit_y:
                continue
            if not (black[t + 3:b - 3, r - 1].all() and black[b - 1, l + 3:r - 3].all()):
                continue
            found.append((l, t, r, b))
    return found


def ribbon_bottom(shot):
    """The first row below the docked ribbon's buttons, 0 without a ribbon:
    the checks of a view leave the rows above it out, since the buttons
    follow the commands' states as a step or a dialog changes them."""
    found = buttons(shot, min(shot.shape[0], 320))
    return max(f[3] for f in found) if found else 0


def ink_box(shot, l, t, r, b):
    """The bounding box (l, t, r, b) of the caption-coloured pixels in a
    rectangle, in screenshot coordinates, or None."""
    part = shot[t:b, l:r].astype(int)
    ink = (part.min(axis=2) >= INK) & (part.max(axis=2) - part.min(axis=2) <= 24)
    ys, xs = np.nonzero(ink)
    if len(xs) == 0:
        return None
    return l + int(xs.min()), t + int(ys.min()), l + int(xs.max()) + 1, t + int(ys.max()) + 1


def reference_ink(text):
    """The width and height of the text's ink as the installed CJK face
    renders it at the page font's size, with the coverage that the
    screenshot's threshold stands for on the buttons' grey."""
    face = ImageFont.truetype(NOTO, PIXELS, index=0)
    picture = Image.new("L", (PIXELS * (len(text) + 4), PIXELS * 3), 0)
    ImageDraw.Draw(picture).text((PIXELS, PIXELS), text, font=face, fill=255)
    ys, xs = np.nonzero(np.asarray(picture) >= 56)
    return int(xs.max()) + 1 - int(xs.min()), int(ys.max()) + 1 - int(ys.min())


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ)
    env.update({
        "LUMIVEX_SETTINGS_USER": os.path.join(work, "user.reg"),
        "LUMIVEX_SETTINGS_MACHINE": os.path.join(work, "machine.reg"),
        "XDG_CONFIG_HOME": os.path.join(work, "config"),
        "XDG_CACHE_HOME": os.path.join(work, "cache"),
        "XDG_DATA_HOME": os.path.join(work, "data"),
        "XDG_RUNTIME_DIR": runtime,
        "LC_ALL": "C.UTF-8",
    })
    shot_path = os.path.join(work, "window.png")
    seen = {}

    def look(path):
        seen["shot"] = np.asarray(Image.open(path).convert("RGB"))

    try:
        status, output, _ = run_headless(program, [sample], env, shot_path, on_screenshot=look)
    except RunError as e:
        fail(str(e))
    if status != 0:
        fail("exit status %d" % status, output)
    shot = seen["shot"]
    found = buttons(shot, min(shot.shape[0], 320))
    if len(found) < 12:
        fail("%d ribbon buttons found in the screenshot %s" % (len(found), shot_path))

    # Nothing of a caption reaches the last column inside the clip on the
    # right, where a caption too wide for its button is cut.
    for l, t, r, b in found:
        edge = shot[t + 4:b - 4, r - 5].astype(int)
        cut = (edge.min(axis=1) >= INK) & (edge.max(axis=1) - edge.min(axis=1) <= 24)
        if cut.any():
            fail("the caption of the button at %r is cut at its right clip edge (%s)" % ((l, t, r, b), shot_path))

    # The first button of the page, top left: its caption's full row.
    l, t, r, b = min(found, key=lambda f: (f[0], f[1]))
    # Right of the icon cell and its gap.
    box = ink_box(shot, l + 4 + 16 + 2, t + 1, r - 1, b - 1)
    if box is None:
        fail("no caption in the first button %r (%s)" % ((l, t, r, b), shot_path))
    want_w, want_h = reference_ink(FIRST_CAPTION)
    got_w, got_h = box[2] - box[0], box[3] - box[1]
    if got_w < want_w - 2 or got_h < want_h - 2:
        fail("the first caption shows %dx%d pixels of the %dx%d that \"%s\" takes (%s)" %
             (got_w, got_h, want_w, want_h, FIRST_CAPTION, shot_path))
    if not (box[0] >= l + 4 and box[2] <= r - 5 and box[1] >= t + 4 and box[3] <= b - 4):
        fail("the first caption %r leaves its button %r (%s)" % (box, (l, t, r, b), shot_path))
    print("ok: %d buttons, first caption %dx%d at %r in %r" % (len(found), got_w, got_h, box, (l, t, r, b)))


if __name__ == "__main__":
    main()
