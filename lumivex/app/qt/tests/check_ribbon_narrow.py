#!/usr/bin/env python3
"""Starts the real program on a virtual display with its main window 1280
pixels wide, where the docked ribbon's home page is wider than the window,
and reads the ribbon from the window's screenshots:

1. no button is drawn cut at the page's right edge, and an arrow stands
   there instead;
2. clicking the arrow (XTEST, as a person does) scrolls the page by whole
   groups until the page's last group shows whole and the arrow goes, with
   an arrow at the left end now;
3. clicking the left arrow until it goes brings the first buttons back where
   they were.

usage (on a virtual display): check_ribbon_narrow.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys

import numpy as np
from PIL import Image

from check_ribbon_captions import buttons
from program_driver import DriveError, Program, fail

WIDTH = 1280
HEIGHT = 900
# The arrows' dark fill and their outline.
ARROW_FILL = (0x2E, 0x2E, 0x2E)
ARROW_LINE = (0x67, 0x67, 0x67)


def arrow(shot, rows, right):
    """The arrow (l, t, r, b) at one end of the ribbon's band, or None: a box
    outlined in the arrows' line colour and filled with their fill, at most
    40 pixels from that end of the window."""
    band = shot[rows]
    w = band.shape[1]
    start = w - 40 if right else 0
    line = np.all(band[:, start:start + 40] == ARROW_LINE, axis=2)
    cols = [x for x in range(line.shape[1]) if line[:, x].sum() >= 16]
    if len(cols) < 2:
        return None
    l, r = cols[0], cols[-1] + 1
    ys = np.nonzero(line[:, l])[0]
    t, b = int(ys.min()), int(ys.max()) + 1
    if not (6 <= r - l <= 34 and b - t >= 16):
        return None
    inside = band[t + 1:b - 1, start + l + 1:start + r - 1]
    if np.all(inside == ARROW_FILL, axis=2).mean() < 0.6:
        return None
    return start + l, rows.start + t, start + r, rows.start + b


def cut_at_right(shot, rows, limit):
    """The rows of the band where a button's black outline runs into the
    last pixels left of limit (a button cut at the page's edge)."""
    band = np.all(shot[rows, limit - 4:limit] == 0, axis=2)
    return [rows.start + int(y) for y in np.nonzero(band.any(axis=1))[0]]


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        p = Program(program, work, [sample], timeout=300)
        main_window = p.main_window()
        # At the screen's left edge, so that all of it is on the screen (as
        # wide as the window).
        p.xdotool("windowmove", str(main_window), "0", "0")
        p.xdotool("windowsize", str(main_window), str(WIDTH), str(HEIGHT))
        p.wait_condition(lambda: p.geometry(main_window)[0] == 0 and p.geometry(main_window)[2] == WIDTH,
                         "the main window %d pixels wide at the screen's left edge" % WIDTH)
        p.xdotool("mousemove", "5", str(HEIGHT - 5))  # nothing hovered
        x0, y0, _, _ = p.geometry(main_window)

        def found_in(shot):
            return buttons(shot, min(shot.shape[0], 320))

        shot = p.settled_screenshot(main_window, accept=lambda s: s.shape[1] == WIDTH and len(found_in(s)) >= 12,
                                    what="the ribbon at %d pixels" % WIDTH)
        found = found_in(shot)
        rows = slice(max(0, min(f[1] for f in found) - 12), max(f[3] for f in found) + 4)
        first = sorted(found)
        Image.fromarray(shot).save(os.path.join(work, "narrow-start.png"))

        right = arrow(shot, rows, True)
        if right is None:
            fail("no scroll arrow at the right end of the ribbon at %d pixels (%s)" %
                 (WIDTH, os.path.join(work, "narrow-start.png")), p)
        if arrow(shot, rows, False) is not None:
            fail("an arrow at the left end before any scrolling", p)
        cut = cut_at_right(shot, rows, right[0])
        if cut:
            fail("a button is cut left of the arrow at rows %s" % cut[:5], p)
        if max(f[2] for f in found) > right[0]:
            fail("a button reaches under the arrow %r" % (right, ), p)

        # 2. Scroll to the end.
        clicks = 0
        while right is not None:
            clicks += 1
            if clicks > 12:
                fail("the right arrow does not go after 12 clicks", p)
            before = sorted(found)
            cx, cy = x0 + (right[0] + right[2]) // 2, y0 + (right[1] + right[3]) // 2
            p.xdotool("mousemove", str(cx), str(cy), "click", "1")
            p.xdotool("mousemove", "5", str(HEIGHT - 5))

            def moved(s):
                f = found_in(s)
                return len(f) >= 4 and sorted(f) != before and (arrow(s, rows, True) is None or
                                                                  arrow(s, rows, False) is not None)

            shot = p.settled_screenshot(main_window, accept=moved, what="the ribbon after %d clicks" % clicks)
            found = found_in(shot)
            right = arrow(shot, rows, True)
            limit = right[0] if right else WIDTH - 1
            cut = cut_at_right(shot, rows, limit)
            if cut:
                fail("after %d clicks a button is cut at the right end (rows %s)" % (clicks, cut[:5]), p)
        Image.fromarray(shot).save(os.path.join(work, "narrow-end.png"))
        left = arrow(shot, rows, False)
        if left is None:
            fail("no arrow at the left end once scrolled (%s)" % os.path.join(work, "narrow-end.png"), p)
        if min(f[0] for f in found) < left[2]:
            fail("a button reaches under the left arrow %r" % (left, ), p)
        # The last group shows whole: right of the last whole button there is
        # no outline of another one up to the window's edge.
        end = max(f[2] for f in found)
        if end > WIDTH - 2 or np.all(shot[rows, end + 1:WIDTH - 2] == 0, axis=2).any():
            fail("part of a button stands right of the last whole one, which ends at x %d (%s)" %
                 (end, os.path.join(work, "narrow-end.png")), p)
        if len(found) < 12:
            fail("%d buttons show once scrolled to the end" % len(found), p)

        # 3. Back to the start.
        back = 0
        while left is not None:
            back += 1
            if back > 12:
                fail("the left arrow does not go after 12 clicks", p)
            before = sorted(found)
            cx, cy = x0 + (left[0] + left[2]) // 2, y0 + (left[1] + left[3]) // 2
            p.xdotool("mousemove", str(cx), str(cy), "click", "1")
            p.xdotool("mousemove", "5", str(HEIGHT - 5))
            shot = p.settled_screenshot(main_window, accept=lambda s: sorted(found_in(s)) != before,
                                        what="the ribbon after %d clicks back" % back)
            found = found_in(shot)
            left = arrow(shot, rows, False)
        if sorted(found)[:4] != first[:4]:
            fail("scrolled back, the first buttons stand at %r, not %r" % (sorted(found)[:4], first[:4]), p)
        print("ok: %d clicks to the last group (ending at x %d), %d back" % (clicks, end, back))
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()


if __name__ == "__main__":
    main()
