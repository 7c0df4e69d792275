#!/usr/bin/env python3
"""The RGB and CMY separations ("合成(G)" → "RGB3色分解(3)..." and
"CMY3色分解(4)...") on a colour FITS file in the real program, each dialog
accepted with Return as it proposes its titles.

Each of the three new images is saved as FITS: its pixels are its plane of
the file (red, green and blue; cyan, magenta and yellow the mean of the two
other colours: (G + B) / 2, (R + B) / 2, (R + G) / 2), and its history
starts with the open of the colour file and ends with the "select_channel"
of its channel, every statement parsing as Python. The source, saved over
its file afterwards ("保存"), still holds the file's pixels. A second run
opens a saved cyan image with the side bar on its history page, replays it
from its first row to its end ("指定行まで" on the open, then "最後まで")
and gets the saved pixels again.

usage (on a virtual display): check_separation.py LUMIVEX WORKDIR
"""
import ast
import os
import re
import shutil
import sys

import numpy as np
from astropy.io import fits

from history_panel import first_row, pixels, press, run_buttons, run_dialog, saved_copy, selected_row
from program_driver import DriveError, Program, fail, saved_statements

import check_saved_history  # noqa: E402 (found through the driver's path)

SETTINGS = {("Dialog\\Sidebar", "InitialFolder"): "ヒストリー"}
W, H = 56, 40
CHANNELS = ("RED", "GREEN", "BLUE", "CYAN", "MAGENTA", "YELLOW")


def make_colour(path):
    """Three float planes unlike each other, of even whole numbers, so that
    every mean of two is whole too."""
    yy, xx = np.mgrid[0:H, 0:W]
    planes = np.array([200 + 4 * xx + 2 * yy, 4000 - 6 * yy + 2 * (xx % 7), 900 + 2 * ((xx * yy) % 50)], np.float32)
    fits.PrimaryHDU(planes).writeto(path, overwrite=True)
    return planes.astype(np.float64)


def want_plane(planes, channel):
    r, g, b = planes
    return {"RED": r, "GREEN": g, "BLUE": b, "CYAN": (g + b) / 2, "MAGENTA": (r + b) / 2, "YELLOW": (r + g) / 2}[channel]


def channel_of(statements, source, what):
    """The channel of the history's last step, after checking that the
    history is sound: every statement parses, the first step opens the
    colour file, nothing starts from a blank image."""
    steps = [s for s in statements if not s.startswith("#")]
    for s in steps:
        try:
            check_saved_history.check_statement(s)
        except (SyntaxError, ValueError) as e:
            fail("%s: a history statement does not parse (%s): %r" % (what, e, s))
    if not steps or "open" not in steps[0] or os.path.basename(source) not in steps[0]:
        fail("%s: the history does not start with the open of the colour file: %r" % (what, steps))
    if any(re.search(r"\bImage\(", s) for s in steps):
        fail("%s: the history starts from a blank image: %r" % (what, steps))
    last = ast.parse(steps[-1]).body[0].value
    name = last.func.attr if isinstance(last.func, ast.Attribute) else getattr(last.func, "id", "")
    if name != "select_channel":
        fail("%s: the last step is %s, not select_channel: %r" % (what, name, steps))
    found = [c for c in CHANNELS if re.search(r"\b%s\b" % c, steps[-1])]
    if len(found) != 1:
        fail("%s: the separation step names no one channel: %r" % (what, steps[-1]))
    return found[0]


def equal(got, want):
    return got.shape == want.shape and np.array_equal(got.astype(np.float64), want)


def separate(p, command, expected, planes, source, files):
    """The separation, then each new image saved and closed; the saved
    file of each channel."""
    if run_dialog(p, command) != b"1\n":
        fail("%s was refused" % command, p)
    saved = {}
    for i in range(3):
        target = os.path.join(files, "%s-%d.fits" % (command.split("_")[-1].lower(), i))
        replies = []
        p.save_as(target, replies)
        if replies != [b"1\n"]:
            fail("the save of %s answered %r" % (target, replies), p)
        channel = channel_of(saved_statements(target), source, target)
        if channel not in expected or channel in saved:
            fail("%s: channel %s after %s" % (target, channel, command), p)
        got = pixels(target)
        want = want_plane(planes, channel)
        if not equal(got, want):
            fail("%s (%s) differs from its plane: %s %s, %d pixels differ, largest by %g" %
                 (target, channel, got.dtype, got.shape, int(np.count_nonzero(got != want)) if got.shape == want.shape
                  else -1, float(np.abs(got - want).max()) if got.shape == want.shape else -1), p)
        saved[channel] = target
        # Just saved: the close asks nothing.
        if p.take("menu:ID_FILE_CLOSE") != b"1\n":
            fail("the saved %s image did not close" % channel, p)
    return saved


def replay(program, work, path, want):
    """The saved image reopened, replayed from its first row to its end."""
    p = Program(program, work, [path], timeout=240, settings=SETTINGS)
    try:
        window = p.main_window()
        last, chosen = first_row(p, window)
        row = selected_row(chosen)
        to_step, to_end = run_buttons(chosen, row)
        press(p, window, to_step, last, p.settled_screenshot(window, what="the list before the replay to the open"),
              "the replay to the open")
        press(p, window, to_end, (slice(row[0], row[1] + 1), slice(row[2], row[3] + 1)),
              p.settled_screenshot(window, what="the list before the replay to the end"), "the replay to the end")
        got = saved_copy(p, os.path.join(os.path.dirname(path), "replayed.fits"))
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    if not equal(got, want):
        fail("the replayed separation differs from its plane (%s %s)" % (got.dtype, got.shape))


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    source = os.path.join(files, "colour.fits")
    planes = make_colour(source)
    p = None
    try:
        p = Program(program, os.path.join(work, "first"), [source], timeout=300, settings=SETTINGS)
        rgb = separate(p, "menu:ID_SEP_RGB", CHANNELS[:3], planes, source, files)
        cmy = separate(p, "menu:ID_SEP_CMY", CHANNELS[3:], planes, source, files)
        # The source was neither changed nor marked: saved over its file,
        # the file keeps its pixels.
        with open(source, "rb") as f:
            processed = f.read()
        stamp, replies = os.stat(source).st_mtime_ns, []
        p.save(source, stamp, replies, retry_refused=True)
        if replies != [b"1\n"]:
            fail("the save of the source answered %r" % replies, p)
        got = pixels(source)
        if got.shape != planes.shape or not np.array_equal(got.astype(np.float64), planes):
            fail("the source saved after the separations lost its pixels (%d of %d differ)" %
                 (int(np.count_nonzero(got != planes)) if got.shape == planes.shape else -1, planes.size), p)
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    # The save wrote a file of other bytes, which the planes' histories no
    # longer name (a replay from it would refuse); they replay from the
    # file as it was when they were made.
    with open(source, "wb") as f:
        f.write(processed)
    replay(program, os.path.join(work, "second"), cmy["CYAN"], want_plane(planes, "CYAN"))
    print("ok: %s and %s saved equal to their planes, the source kept, the cyan image replayed" %
          (", ".join(sorted(rgb)), ", ".join(sorted(cmy))))


if __name__ == "__main__":
    main()
