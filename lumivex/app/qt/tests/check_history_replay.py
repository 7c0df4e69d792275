#!/usr/bin/env python3
"""The replay of a history read back from a saved FITS file, as the README's
tour does it. A first run opens a copy of the sample, adjusts its levels
("proc:auto_level_adjustment"), saves it as FITS (A), sharpens it through
the sharpen dialog (an unsharp mask of the strength the settings give) and
saves it again (B). A is then moved aside, so that a replay cannot take its
pixels from the file the step was saved to and must make them again from
the original.

A second run opens B with the side bar on its history page. The row
"自動レベル調整" is chosen in the list with the keyboard and "指定行まで"
pressed: no message box opens, and the image, duplicated ("複製") and saved
as FITS, holds A's pixels bit for bit. "最後まで" then gives B's pixels back
the same way. The two differ, so the sharpen changed the image.

usage (on a virtual display): check_history_replay.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np

from history_panel import first_row, has_selected_row, pixels, press, run_buttons, run_dialog, saved_copy, selected_row
from program_driver import DriveError, Program, fail

# The side bar opens on its history page; the sharpen dialog opens on the
# unsharp mask with a strength that changes the picture.
SETTINGS = {
    ("Dialog\\Sidebar", "InitialFolder"): "ヒストリー",
    ("Dialog\\Sharp", "Filter"): "2",
    ("Dialog\\Sharp", "SizeRGB"): "2.0",
    ("Dialog\\Sharp", "WeightRGB"): "1.5",
}

AUTO_LEVEL_ROW = 2  # the open, the conversion to float, the levels


def develop(program, work, image, first, second):
    p = Program(program, os.path.join(work, "first"), [image], timeout=240, settings=SETTINGS)
    try:
        if p.take("proc:auto_level_adjustment") != b"1\n":
            fail("the automatic levels were refused", p)
        for target, step in ((first, "proc:unsharp_masking"), (second, None)):
            replies = []
            p.save_as(target, replies)
            if replies != [b"1\n"] or not os.path.exists(target):
                fail("the save as %s answered %r" % (target, replies), p)
            if step and run_dialog(p, step) != b"1\n":
                fail("%s was refused" % step, p)
        p.exit()
    finally:
        p.kill()


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    image = os.path.join(files, "starfield.fits")
    shutil.copyfile(sample, image)
    first, second = os.path.join(files, "levels.fits"), os.path.join(files, "sharpened.fits")
    p = None
    try:
        develop(program, work, image, first, second)
        at_levels, at_end = pixels(first), pixels(second)
        os.rename(first, os.path.join(work, "levels-kept.fits"))

        p = Program(program, os.path.join(work, "second"), [second], timeout=240, settings=SETTINGS)
        window = p.main_window()
        last, chosen = first_row(p, window)
        for _ in range(AUTO_LEVEL_ROW):
            p.xdotool("key", "Down")
        wanted = selected_row(chosen)[0] + AUTO_LEVEL_ROW * (last[0].stop - last[0].start)
        chosen = p.settled_screenshot(
            window, accept=lambda s: has_selected_row(s) and abs(selected_row(s)[0] - wanted) <= 1,
            what="the row of the levels")
        row = selected_row(chosen)
        to_step, to_end = run_buttons(chosen, row)
        # The mark of the shown step leaves the last row, then comes back.
        press(p, window, to_step, last, p.settled_screenshot(window, what="the list before the replay to the levels step"),
              "the replay to the levels step")
        at_row = saved_copy(p, os.path.join(files, "replayed-row.fits"))
        press(p, window, to_end, (slice(row[0], row[1] + 1), slice(row[2], row[3] + 1)),
              p.settled_screenshot(window, what="the list before the replay to the end"), "the replay to the end")
        back_at_end = saved_copy(p, os.path.join(files, "replayed-end.fits"))
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    for name, got, want in (("the replay to the levels step", at_row, at_levels),
                            ("the replay to the end", back_at_end, at_end)):
        if got.shape != want.shape or got.dtype != want.dtype or not np.array_equal(got, want, equal_nan=True):
            fail("%s does not give the saved pixels (%s %s, saved %s %s, %d differ)" %
                 (name, got.dtype, got.shape, want.dtype, want.shape,
                  int(np.count_nonzero(got != want)) if got.shape == want.shape else -1))
    if np.array_equal(at_levels, at_end):
        fail("the sharpen left every pixel as it was")
    print("ok: the replay gave the levels step's %s pixels and the end's, %d of which the sharpen changed" %
          (at_row.shape, int(np.count_nonzero(at_levels != at_end))))


if __name__ == "__main__":
    main()
