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
from raw_dev_checks import add_button, add_frame, open_panel

BADGE_GREY = (0x60, 0x60, 0x60)  # 16-bit FITS
NOT_DEVELOPED = (0xD8, 0xD8, 0x30)  # the light list's "未" mark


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
        window, shown = open_panel(p, 0.4)
        x, y = add_button(shown)
        add_frame(p, window, x, y, image)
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
