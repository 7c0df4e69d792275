#!/usr/bin/env python3
"""The cursor modes on the real program with a FITS image larger than its
window, at 100 %: in the starting hand mode an xdotool drag scrolls the
picture by the dragged distance (the screen after the drag is the screen
before it, shifted); a right click shows the hand's menu, whose cursor popup
chooses "四角" by keys; a further drag draws a rectangle outline in the
drawing colour (white) on the dragged pixels; "menu:ID_FILE_SAVE" writes a
file whose history holds a "draw_rectangle" statement that parses as Python.

With --no-auto-window-size the run starts with the automatic window size
off ("AutoWindowSize" no), opening the file of its command line, and checks
the hand drag alone: the child window keeps within the main window, so its
view has the rest of the picture to scroll to.

usage (on a virtual display): check_view_modes.py LUMIVEX WORKDIR [--no-auto-window-size]
"""
import ast
import os
import sys
import warnings

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail

W, H = 1800, 1400
WHITE = np.array([255, 255, 255], dtype=np.uint8)


def make_image(path):
    """Noise in 0..600 with one pixel at 1000, so that the display levels
    leave the noise well below white and every place looks different."""
    rng = np.random.default_rng(7)
    data = rng.uniform(0, 600, size=(H, W)).astype(np.float32)
    data[0, 0] = 1000.0
    fits.PrimaryHDU(data).writeto(path)


def statements(path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(path) as hdul:
            hdul.verify("exception")
            cards = [c.image[10:].rstrip() for c in hdul[0].header.cards if c.keyword == "HISTORY"]
    out = []
    for text in cards:
        if text.startswith(">>> "):
            out.append(text[4:])
        elif text.startswith("    ") and out:
            # A statement runs on over the following cards as they are.
            out[-1] += text[4:]
    return out


def drag(p, a, b, button=1):
    """Presses at a, moves to b in four steps and releases. The view shows
    each step (the picture scrolls, the outline follows): the next step
    goes once the screen has changed, so that every step is seen as a
    move of its own."""
    p.xdotool("mousemove", str(a[0]), str(a[1]))
    p.xdotool("mousedown", str(button))
    shot = p.screenshot()
    for t in (0.25, 0.5, 0.75, 1.0):
        p.xdotool("mousemove", str(int(a[0] + (b[0] - a[0]) * t)), str(int(a[1] + (b[1] - a[1]) * t)))
        shot = fallback(changed_screen(p, shot, patience=10), shot)
    p.xdotool("mouseup", str(button))


def changed_screen(p, before, patience=30):
    """The first screenshot that differs from before, or None once patience
    seconds have passed."""
    def probe():
        now = p.screenshot()
        return None if np.array_equal(now, before) else [now]
    found = p.poll(probe, patience=patience)
    return found[0] if found else None


def fallback(value, default):
    return default if value is None else value


def settled(p):
    """A screenshot once two in a row agree (the progressive redraw done),
    or the last one after a while, for the caller's check to report."""
    return p.settled_screenshot(patience=10)


def longest_run(flags):
    """The first and last index of the longest run of true values."""
    best, first = (0, -1, -1), None
    for i, f in enumerate(list(flags) + [False]):
        if f and first is None:
            first = i
        elif not f and first is not None:
            if i - first > best[0]:
                best = (i - first, first, i - 1)
            first = None
    return best[1], best[2]


def picture_centre(shot):
    """The middle of the noise on the screen: the longest band of rows where
    many pixels differ from their right neighbour, and within it the longest
    band of such columns."""
    grey = shot.astype(int).sum(axis=2)
    busy = np.abs(np.diff(grey, axis=1)) > 30
    top, bottom = longest_run(busy.mean(axis=1) > 0.25)
    if top < 0:
        raise DriveError("no picture on the screen")
    left, right = longest_run(busy[top:bottom + 1].mean(axis=0) > 0.5)
    return (left + right) // 2, (top + bottom) // 2


def main():
    lumivex, work = sys.argv[1:3]
    fixed_size = "--no-auto-window-size" in sys.argv[3:]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", os.path.basename(work) + "-input.fts")
    if os.path.exists(image):
        os.remove(image)
    make_image(image)
    settings = {("General", "AutoWindowSize"): "no"} if fixed_size else None
    try:
        p = Program(lumivex, work, [image], timeout=90, settings=settings)
    except DriveError as e:
        fail(str(e))
    try:
        if p.take("menu:ID_ZOOM_X1").strip() != b"1":
            fail("the 100 % command was refused", p)
        before = settled(p)
        cx, cy = picture_centre(before)
        dx, dy = -60, -40
        drag(p, (cx, cy), (cx + dx, cy + dy))
        after = settled(p)
        # The picture follows the pointer: what was at q - d is now at q.
        box = (slice(cy - 80, cy + 80), slice(cx - 120, cx + 120))
        moved = (slice(cy - 80 - dy, cy + 80 - dy), slice(cx - 120 - dx, cx + 120 - dx))
        if np.array_equal(after[box], before[box]):
            fail("the hand drag scrolled nothing", p)
        if not np.array_equal(after[box], before[moved]):
            shifts = [(sx, sy) for sx in range(-80, 81, 1) for sy in (dy,)
                      if np.array_equal(after[box], before[cy - 80 - sy:cy + 80 - sy, cx - 120 - sx:cx + 120 - sx])]
            fail("the picture did not move by the drag (%d, %d); found %r" % (dx, dy, shifts[:3]), p)
        if fixed_size:
            p.exit()
            print("ok: scrolled by (%d, %d) with the automatic window size off" % (dx, dy))
            return

        # The hand's menu, then "四角" from its cursor popup: down to the
        # popup (after the five corner commands), into it, and down the
        # enabled modes to the rectangle.
        p.xdotool("mousemove", str(cx), str(cy))
        p.xdotool("click", "3")
        menu = changed_screen(p, after)
        if menu is None:
            fail("the right click showed no menu", p)
        # Every key moves the highlight, opens the popup or closes the
        # menu: the next key goes once the screen shows it, from the menu
        # drawn in full.
        shot = p.settled_screenshot()
        for k in ["Down"] * 6 + ["Right"] + ["Down"] * 10 + ["Return"]:
            p.xdotool("key", k)
            shot = fallback(changed_screen(p, shot, patience=10), shot)

        before = settled(p)
        a, b = (cx - 100, cy - 50), (cx + 60, cy + 70)
        outline = np.zeros(before.shape[:2], dtype=bool)
        outline[a[1], a[0]:b[0] + 1] = True
        outline[b[1], a[0]:b[0] + 1] = True
        outline[a[1]:b[1] + 1, a[0]] = True
        outline[a[1]:b[1] + 1, b[0]] = True
        drag(p, a, b)
        # The release draws the rectangle into the image: the screen read
        # once it shows the outline, or after a while for the check below.
        after = p.settled_screenshot(accept=lambda s: np.all(s == WHITE, axis=2)[outline].all(), patience=30)
        white = np.all(after == WHITE, axis=2)
        if not white[outline].all():
            fail("%d of %d outline pixels are not white" % (int((~white[outline]).sum()), int(outline.sum())), p)
        inside = (slice(a[1] + 2, b[1] - 1), slice(a[0] + 2, b[0] - 1))
        if not np.array_equal(after[inside], before[inside]):
            fail("the inside of the rectangle changed", p)

        written = os.stat(image).st_mtime_ns
        before_save = set(p.all_windows())
        if p.take("menu:ID_FILE_SAVE").strip() != b"1":
            fail("the save command was refused", p)
        # The FITS options come first; OK keeps the image's own format.
        options = p.wait_new_window(before_save, "the FITS options")
        p.press_until_gone(options, "Return")
        if not p.poll(lambda: os.stat(image).st_mtime_ns != written, patience=60):
            fail("the save wrote nothing", p)
        p.wait_file(image)
        found = [s for s in statements(image) if "draw_rectangle" in s]
        if not found:
            fail("no draw_rectangle statement in %r" % statements(image), p)
        call = ast.parse(found[0]).body[0].value
        args = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
        # The box from the pressed pixel to the released one, both in.
        if (args["right"] - args["left"], args["bottom"] - args["top"]) != (b[0] - a[0] + 1, b[1] - a[1] + 1):
            fail("the recorded box %r is not the dragged one" % args, p)
        if (args["red"], args["green"], args["blue"]) != (255, 255, 255):
            fail("the recorded colour is not white: %r" % args, p)
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    except SyntaxError as e:
        fail("a statement does not parse: %s" % e, p)
    print("ok: scrolled by (%d, %d), rectangle %r-%r, %s" % (dx, dy, a, b, found[0]))


if __name__ == "__main__":
    main()
