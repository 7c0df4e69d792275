#!/usr/bin/env python3
"""The composite panel's file panes in the real program: the light pane's
add button opens the open-file front, the chosen frame enters the light
list and its thumbnail, badge and state mark are drawn once the load queue
reaches it.

usage (on a virtual display): check_raw_dev_panes.py LUMIVEX IMAGE WORKDIR
"""
import os
import sys

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail

PANEL_GREY = (40, 40, 40)
BADGE_GREY = (0x60, 0x60, 0x60)  # 16-bit FITS
NOT_DEVELOPED = (0xD8, 0xD8, 0x30)  # the light list's "未" mark


def grey_fraction(shot):
    return float(np.all(shot == PANEL_GREY, axis=2).mean())


def count(shot, colour):
    return int(np.all(shot == colour, axis=2).sum())


def main():
    lumivex, image, work = sys.argv[1:4]
    image = os.path.abspath(image)
    try:
        # The plain open-file dialog, whose name field takes a typed path.
        p = Program(lumivex, work, [image], settings={("General", "ThumbnailDialog_Ref"): "no"})
    except DriveError as e:
        fail(str(e))
    try:
        window = p.main_window()
        if p.command("menu:ID_PANEL_RAWDEV") != b"1\n":
            fail("the composite panel's command was refused", p)
        shown = p.settled_screenshot(window, accept=lambda s: grey_fraction(s) > 0.4, what="the panel", patience=30)
        h, w, _ = shown.shape
        # The file area lies below the black image view.
        black = np.all(shown[:, 80:w - 340] == 0, axis=2).mean(axis=1)
        view_rows = np.nonzero(black > 0.9)[0]
        if len(view_rows) == 0:
            fail("no image view in the panel", p)
        pane_top = view_rows.max() + 1
        # The light pane's left edge holds the folder button "…" and below
        # it the add button "+": the lowest light glyph there is the add
        # button's.
        edge = np.all(shown[pane_top:, 0:40] > 150, axis=2)
        rows = np.nonzero(edge.any(axis=1))[0]
        if len(rows) == 0:
            fail("no buttons at the light pane's left edge", p)
        bands = [[rows[0], rows[0]]]
        for r in rows[1:]:
            if r <= bands[-1][1] + 2:
                bands[-1][1] = r
            else:
                bands.append([r, r])
        if len(bands) < 2:
            fail("the light pane's edge shows %d glyphs, not the folder and add buttons" % len(bands), p)
        y0, y1 = bands[-1]
        ys, xs = np.nonzero(edge[y0:y1 + 1])
        x, y = int(xs.mean()), pane_top + y0 + int(ys.mean())
        before = set(p.all_windows())
        p.xdotool("mousemove", "--window", str(window), str(x), str(y))
        p.xdotool("click", "1")
        chooser = p.wait_new_window(before, "the open-file front of the add button")
        p.settled_screenshot(chooser, lambda s: s.std() >= 10, "the open-file front")
        p.type(chooser, '"%s"' % image)
        p.keys(chooser, "Return")
        p.wait_gone(chooser)
        listed = p.settled_screenshot(
            window, accept=lambda s: count(s, BADGE_GREY) > 50 and count(s, NOT_DEVELOPED) > 20,
            what="the listed frame", patience=30)
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    Image.fromarray(listed).save(os.path.join(work, "raw-dev-panes.png"))
    if count(listed, BADGE_GREY) <= 50:
        fail("no grey badge of a 16-bit FITS frame in the light list")
    if count(listed, NOT_DEVELOPED) <= 20:
        fail("no mark of a frame not yet developed in the light list")
    # The thumbnail: the frame's stars, not the list's background.
    marks = np.nonzero(np.all(listed == NOT_DEVELOPED, axis=2))
    my, mx = int(marks[0].min()), int(marks[1].min())
    thumb = listed[max(0, my - 40):my, max(0, mx - 40):mx]
    if thumb.size == 0 or thumb.std() < 5:
        fail("no thumbnail beside the mark")
    print("ok: frame listed with badge (%d px), mark (%d px) and thumbnail" %
          (count(listed, BADGE_GREY), count(listed, NOT_DEVELOPED)))


if __name__ == "__main__":
    main()
