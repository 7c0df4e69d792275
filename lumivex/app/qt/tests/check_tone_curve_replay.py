#!/usr/bin/env python3
"""A tone curve of five points, applied by the dialog's OK in the real
program, and its saved history replayed: the replay gives the OK's pixels
bit for bit, from the history panel and from the script host alike.

A first run opens a copy of the sample (with its display levels), opens the tone-curve dialog through
its command ("menu:ID_TONE_CURVE"), drags three points off the straight line
with the mouse and the last point in from its corner (the curve's two end
points and these three: five points, the table flat beyond the last one),
presses OK and saves the image as FITS (A): its history records the five
points.

A second run opens A with the side bar on its history page and A is then
moved aside, so that no step can take its pixels from the saved file. The
row before the tone curve is chosen with the keyboard and "指定行まで"
pressed, then "最後まで": the tone curve runs again from the original, and
the image, duplicated and saved as FITS, holds A's pixels bit for bit.

Last, the saved history's statements run in the script host (the program's
interpreter with its module `lumivex`: `lumivex.io.open_fits`, then
`lumivex.processing.tone_curve_adjustment` with the recorded points) and the
result, saved by `lumivex.io.save`, holds A's pixels bit for bit too.

usage (on a virtual display): check_tone_curve_replay.py LUMIVEX PYHOST SAMPLE WORKDIR
"""
import json
import os
import re
import shutil
import subprocess
import sys

import numpy as np
from astropy.io import fits

from history_panel import click, has_selected_row, pixels, press, run_buttons, saved_copy, selected_row
from program_driver import DriveError, Program, fail, saved_statements

SETTINGS = {("Dialog\\Sidebar", "InitialFolder"): "ヒストリー"}
# Where the three points are taken from the curve, and the heights they are
# dragged to (fractions of the control's width and height).
DRAGS = [(0.25, 0.40), (0.5, 0.62), (0.75, 0.70)]
# Where the curve's last point is dragged from (1, 1): a place where the
# table's sampling reaches the last point, so that the entries from there on
# are the value past the last interval (a replay that kept to the last
# interval gave them one step off).
END = (0.845, 0.88)
BEFORE_CURVE_ROW = 1  # the open, the conversion to float, the tone curve
GRID = (182, 182, 182)  # the frame and grid of the curve control


def curve_square(shot):
    """(left, top, width, height) of the curve control inside the dialog:
    its frame and grid lines are the rows and columns of the grid colour."""
    grid = np.all(shot.astype(int) == GRID, axis=2)
    rows = np.nonzero(grid.sum(axis=1) > 100)[0]
    cols = np.nonzero(grid.sum(axis=0) > 100)[0]
    if len(rows) < 2 or len(cols) < 2:
        raise DriveError("no curve control in the dialog")
    return int(cols.min()), int(rows.min()), int(cols.max() - cols.min() + 1), int(rows.max() - rows.min() + 1)


def curve_row(shot, square, x):
    """The row of the drawn curve in the control's column x (a column
    beside the grid's): the middle of its pixels there."""
    left, top, w, h = square
    grid = np.all(shot.astype(int) == GRID, axis=2)
    lines = set(int(r) for r in np.nonzero(grid[:, left:left + w].sum(axis=1) > w // 2)[0])
    rows = [int(r) for r in np.nonzero(grid[top + 1:top + h - 1, x])[0] + top + 1 if int(r) not in lines]
    if not rows:
        raise DriveError("no curve in column %d of the control" % x)
    return rows[len(rows) // 2]


def drag(p, dialog, shot, square, at, end):
    """Takes the curve at the fraction `at` of the control's width and
    drags it to the height `end`."""
    wx, wy, _, _ = p.geometry(dialog)
    left, top, w, h = square
    x = left + int(at * w) + 2  # beside the grid line of a quarter
    y0 = curve_row(shot, square, x)
    y1 = top + h - int(end * h)
    p.xdotool("mousemove", str(wx + x), str(wy + y0))
    p.xdotool("mousedown", "1")
    for k in range(1, 6):
        p.xdotool("mousemove", str(wx + x), str(wy + y0 + (y1 - y0) * k // 5))
    p.xdotool("mouseup", "1")


def apply_curve(program, work, image, target):
    p = Program(program, os.path.join(work, "first"), [image], timeout=200, settings=SETTINGS)
    try:
        replies = []
        dialog, sender = p.open_by_command("menu:ID_TONE_CURVE", "the tone-curve dialog", replies)
        if not p.name(dialog).startswith("トーンカーブ調整"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the tone-curve dialog")
        square = curve_square(shot)
        for at, end in DRAGS:
            drag(p, dialog, shot, square, at, end)
            shot = p.settled_screenshot(dialog, lambda s, was=shot: not np.array_equal(s, was),
                                        "the curve after a drag")
        # The end point moves in from the corner: the table is flat beyond
        # it, over the brightest pixels.
        wx, wy, _, _ = p.geometry(dialog)
        left, top, w, h = square
        p.xdotool("mousemove", str(wx + left + w - 2), str(wy + top + 2))
        p.xdotool("mousedown", "1")
        for k in range(1, 6):
            x = left + w - 2 - (w - 2 - int(END[0] * w)) * k // 5
            y = top + 2 + (h - int(END[1] * h) - 2) * k // 5
            p.xdotool("mousemove", str(wx + x), str(wy + y))
        p.xdotool("mouseup", "1")
        p.settled_screenshot(dialog, lambda s, was=shot: not np.array_equal(s, was), "the curve's moved end")
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        if replies != [b"1\n"]:
            fail("menu:ID_TONE_CURVE was answered %r" % replies, p)
        p.save_as(target, replies)
        if not os.path.exists(target):
            fail("Save As wrote no %s" % target, p)
        p.exit()
    finally:
        p.kill()


def replay_in_panel(program, work, target, kept, out):
    p = Program(program, os.path.join(work, "second"), [target], timeout=240, settings=SETTINGS)
    try:
        os.rename(target, kept)
        window = p.main_window()
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the history of the reopened file")
        top, bottom, left, right = selected_row(shot)
        last = (slice(top, bottom + 1), slice(left, right + 1))
        click(p, window, ((left + right) // 2, (top + bottom) // 2))
        p.xdotool("key", "Home")
        first = selected_row(p.settled_screenshot(
            window, accept=lambda s: has_selected_row(s) and selected_row(s)[0] < top, what="the first row"))
        for _ in range(BEFORE_CURVE_ROW):
            p.xdotool("key", "Down")
        wanted = first[0] + BEFORE_CURVE_ROW * (bottom - top + 1)
        chosen = p.settled_screenshot(
            window, accept=lambda s: has_selected_row(s) and abs(selected_row(s)[0] - wanted) <= 1,
            what="the row before the tone curve")
        row = selected_row(chosen)
        to_step, to_end = run_buttons(chosen, row)
        press(p, window, to_step, last, chosen, "the replay to the row before the tone curve")
        at_row = p.settled_screenshot(window, what="the panel at the row before the tone curve")
        press(p, window, to_end, (slice(row[0], row[1] + 1), slice(row[2], row[3] + 1)), at_row,
              "the replay to the end")
        return saved_copy(p, out, close=False)
    finally:
        p.kill()


def replay_in_script_host(pyhost, work, statements, out):
    """The saved statements run in the script host; the pixels its last
    image saves."""
    names = [m.group(1) for m in (re.match(r"\s*(\w+)\s*=", s) for s in statements) if m]
    if not names:
        fail("no statement binds an image: %r" % statements)
    script = os.path.join(work, "replay.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write("import json, sys\nimport lumivex\n")
        f.write("statements = json.loads(%r)\n" % json.dumps(statements))
        f.write("scope = {'lumivex': lumivex}\n")
        f.write("for s in statements:\n    exec(s, scope)\n")
        f.write("assert lumivex.io.save(scope[%r], %r)\n" % (names[-1], out))
    r = subprocess.run([pyhost, script], capture_output=True, text=True, timeout=240)
    if r.returncode != 0 or not os.path.exists(out):
        fail("the script host's replay failed (%d):\n%s%s" % (r.returncode, r.stdout, r.stderr))
    return pixels(out)


def main():
    program, pyhost, sample, work = sys.argv[1], sys.argv[2], sys.argv[3], os.path.abspath(sys.argv[4])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    image = os.path.join(files, "starfield.fits")
    # The copy carries its display levels, so that the open adds no step of
    # automatic levels: the tone curve follows the opening at once.
    with fits.open(sample) as f:
        data, header = f[0].data, f[0].header.copy()
    header["QO-LMIN1"] = float(np.min(data))
    header["QO-LMAX1"] = float(np.max(data))
    fits.PrimaryHDU(data, header).writeto(image)
    target, kept = os.path.join(files, "curved.fits"), os.path.join(work, "curved-kept.fits")
    try:
        apply_curve(program, work, image, target)
        statements = saved_statements(target)
        curves = [s for s in statements if "tone_curve_adjustment" in s]
        if len(curves) != 1:
            fail("the saved history holds %d tone curves: %r" % (len(curves), statements))
        points = re.search(r"curve=\[([^\]]*)\]", curves[0])
        if not points or len(points.group(1).split(",")) != 10:
            fail("the tone curve does not record five points: %r" % curves[0])
        saved = pixels(target)
        in_panel = replay_in_panel(program, work, target, kept, os.path.join(files, "replayed-panel.fits"))
    except DriveError as e:
        fail(str(e))
    in_host = replay_in_script_host(pyhost, work, statements, os.path.join(files, "replayed-host.fits"))
    original = pixels(image).astype(saved.dtype)
    if original.shape == saved.shape and np.array_equal(original, saved):
        fail("the tone curve left every pixel as it was")
    for name, got in (("the history panel's replay", in_panel), ("the script host's replay", in_host)):
        if got.shape != saved.shape or got.dtype != saved.dtype or not np.array_equal(got, saved, equal_nan=True):
            fail("%s does not give the OK's pixels (%s %s, saved %s %s, %d differ)" %
                 (name, got.dtype, got.shape, saved.dtype, saved.shape,
                  int(np.count_nonzero(got != saved)) if got.shape == saved.shape else -1))
    print("ok: both replays gave the OK's %s pixels; %s" % (saved.shape, curves[0][:140]))


if __name__ == "__main__":
    main()
