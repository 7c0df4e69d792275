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

Then "矩形選択" is chosen from the cursor popup of the hand's right-button
menu, a box is dragged over the image with xdotool, its outline must lie on
the pressed and the released pixel, and "menu:ID_EDIT_COPY" must put exactly
the box's pixels on the clipboard.

usage (on a virtual display): check_copy_clipboard.py LUMIVEX IMAGE WORKDIR
"""
import io
import subprocess
import sys
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail


def outline_box(p, before, area=None):
    """The bounds of what changed on the screen; with an area (left, top,
    right, bottom), of what changed in it (the status bar changes too)."""
    until = time.time() + p.patience(60)
    while time.time() < until and p.alive():
        after = p.screenshot()
        diff = np.any(after != before, axis=2)
        if area is not None:
            inside = np.zeros_like(diff)
            inside[area[1]:area[3] + 1, area[0]:area[2] + 1] = True
            diff &= inside
        if diff.any():
            ys, xs = np.nonzero(diff)
            return xs.min(), ys.min(), xs.max(), ys.max()
        time.sleep(0.1)
    return None


def read_clipboard(p, size=None):
    """The clipboard's PNG; with a size (width, height), only a picture of
    that size (an earlier copy may still be there for a moment)."""
    until = time.time() + p.patience(30)
    while time.time() < until:
        r = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], capture_output=True,
                           timeout=10, env=p.env)
        if r.returncode == 0 and r.stdout.startswith(b"\x89PNG"):
            if size is None or Image.open(io.BytesIO(r.stdout)).size == size:
                return r.stdout
        time.sleep(0.1)
    return None


def settled(p):
    """A screenshot once two in a row agree (the redraw done)."""
    return p.settled_screenshot(patience=60)


def drag(p, a, b, clean, area):
    """Drags from a to b in four steps; each step goes once the outline in
    the area has moved on the screen, the release once the outline reaches
    b."""
    p.xdotool("mousemove", "--sync", str(a[0]), str(a[1]))
    p.xdotool("mousedown", "1")
    shot = clean
    for t in (0.25, 0.5, 0.75, 1.0):
        p.xdotool("mousemove", "--sync", str(int(a[0] + (b[0] - a[0]) * t)), str(int(a[1] + (b[1] - a[1]) * t)))
        shot = p.changed_screenshot(shot, area, "the outline's move", patience=30)
    p.xdotool("mouseup", "1")
    # The outline of the last step stands; the release may redraw it.
    def reached():
        box = outline_box(p, clean, area)
        return box is not None and box[2:] == tuple(b)
    p.poll(lambda: reached() and settled(p) is not None and reached(), patience=30)


def choose_box_selection(p, at, before):
    """A right click in the starting hand mode shows the hand's menu: its
    corner commands (the centring one greyed while the whole image shows),
    then the cursor popup last, whose first entry is the rectangle
    selection. Up from no current entry reaches the last one, Right opens it
    with its first entry current."""
    p.xdotool("mousemove", "--sync", str(at[0]), str(at[1]))
    before = settled(p)
    p.xdotool("click", "3")
    # The menu opens with a corner at the pointer (to any side of it).
    area = (max(0, at[0] - 30), max(0, at[1] - 30), at[0] + 30, at[1] + 30)
    shot = p.settled_change(before, area, "the hand's menu", patience=60)
    if np.array_equal(shot, before):
        fail("the right click showed no menu", p)
    # Each key moves the current entry, opens the submenu or closes the
    # menus: the next goes once the screen shows the last one taken.
    for k in ["Up", "Right", "Return"]:
        p.xdotool("key", k)
        shot = p.settled_change(shot, what="the menu's answer to %s" % k)
    settled(p)


def copy_dragged_box(p, shown, image):
    """Chooses the rectangle selection, drags a box over the image and
    compares the copied picture with the box's display pixels."""
    if p.take("menu:ID_SELECT_CANCEL").strip() != b"1":
        fail("the selection's cancel was refused", p)
    clean = settled(p)
    if not np.array_equal(clean, shown):
        fail("the outline stayed after the cancel", p)
    left, top, right, bottom = image
    # A box well inside the image, its sides apart from the image's.
    a = (left + (right - left) // 6, top + (bottom - top) // 6)
    b = (right - (right - left) // 4, bottom - (bottom - top) // 4)
    choose_box_selection(p, ((left + right) // 2, (top + bottom) // 2), clean)
    clean = settled(p)
    drag(p, a, b, clean, image)
    box = outline_box(p, clean, image)
    if box is None:
        fail("the drag drew no selection outline", p)
    # The box runs from the pressed pixel to the released one, both in.
    if box != (a[0], a[1], b[0], b[1]):
        fail("the outline %r is not the dragged box %r-%r" % (box, a, b), p)
    # The box's outline alone: an ellipse selection would draw its curve
    # inside the same bounds.
    marked = np.any(settled(p) != clean, axis=2)
    if marked[a[1] + 2:b[1] - 1, a[0] + 2:b[0] - 1].any():
        fail("the selection drew inside its box: not the rectangle selection", p)
    if p.take("menu:ID_EDIT_COPY").strip() != b"1":
        fail("the copy of the dragged box was refused", p)
    size = (b[0] - a[0] + 1, b[1] - a[1] + 1)
    png = read_clipboard(p, size)
    if png is None:
        fail("xclip read no image/png of the dragged box's size %r" % (size, ), p)
    clip = np.asarray(Image.open(io.BytesIO(png)).convert("RGB")).astype(int)
    screen = shown[a[1]:b[1] + 1, a[0]:b[0] + 1].astype(int)
    worst = int(np.abs(clip - screen).max())
    if worst > 2:
        fail("the copied box differs from the display by up to %d" % worst, p)
    return size, worst


def main():
    lumivex, image, work = sys.argv[1:4]
    height, width = fits.getdata(image).shape[-2:]
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        # The first image may still be drawing band by band.
        shown = settled(p)
        # Without a selection the command's rule refuses it: nothing reaches
        # the clipboard.
        p.take("menu:ID_EDIT_COPY")
        if read_clipboard(p) is not None:
            fail("the copy without a selection put a picture on the clipboard", p)
        if p.take("menu:ID_SELECT_ALL").strip() != b"1":
            fail("select all was refused", p)
        box = outline_box(p, shown)
        if box is None:
            fail("select all drew no outline", p)
        left, top, right, bottom = box
        if (right - left + 1, bottom - top + 1) != (width, height):
            fail("the outline is not the image's size", p)
        if p.take("menu:ID_EDIT_COPY").strip() != b"1":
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
        boxed, box_worst = copy_dragged_box(p, shown, box)
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    print("ok: %d x %d copied, at most %d from the display; the dragged %d x %d box, at most %d" %
          (width, height, worst, boxed[0], boxed[1], box_worst))


if __name__ == "__main__":
    main()
