#!/usr/bin/env python3
"""A close asks about an image that differs from its file although it was
saved: the keys are a person's (Ctrl+Z, Ctrl+W, Escape, N).

First run: a copy of the sample is opened and inverted ("proc:invert"),
saved as FITS (A), and the inversion taken back with Ctrl+Z. Ctrl+W then
asks the save question; Escape ("キャンセル") keeps the image, so the next
Ctrl+W asks again, and N closes it unsaved: A keeps its bytes.

Second run: A is opened with the side bar on its history page, its first
row (the open of the sample's copy) chosen and "指定行まで" pressed: the
image stands at an earlier step than the one saved, so Ctrl+W asks, Escape
keeps the image and the next Ctrl+W asks again; N closes it and A keeps its
bytes. Each run then ends without another question.

usage (on a virtual display): check_close_changed.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

from history_panel import first_row, press, run_buttons, selected_row
from program_driver import BOX_CAPTION, DriveError, Program, digest, fail

SETTINGS = {("Dialog\\Sidebar", "InitialFolder"): "ヒストリー"}


def close_asks_twice(p, window, what):
    """Ctrl+W asks; Escape keeps the image (the next Ctrl+W asks again);
    N then closes it."""
    for key in ("Escape", "n"):
        p.keys(window, "ctrl+w")
        box = p.wait_window(BOX_CAPTION, "the save question of %s (before %s)" % (what, key))
        p.press_until_gone(box, key)
        if not p.alive():
            fail("the program ended at the question of %s" % what, p)


def end(p, what):
    """The run ends with nothing left to ask."""
    reply, status = p.exit()
    if reply != b"1\n" or status != 0:
        fail("%s: the exit answered %r with status %d" % (what, reply, status), p)


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    image = os.path.join(files, "starfield.fits")
    shutil.copyfile(sample, image)
    saved = os.path.join(files, "inverted.fits")
    p = None
    try:
        p = Program(program, os.path.join(work, "first"), [image], timeout=240, settings=SETTINGS)
        window = p.main_window()
        if p.take("proc:invert") != b"1\n":
            fail("the inversion was refused", p)
        replies = []
        p.save_as(saved, replies)
        if replies != [b"1\n"]:
            fail("the save as %s answered %r" % (saved, replies), p)
        kept = digest(saved)
        shown = p.settled_screenshot(window, what="the saved image")
        p.keys(window, "ctrl+z")
        p.settled_change(shown, what="the image before the inversion")
        close_asks_twice(p, window, "the image undone after its save")
        end(p, "the first run")
        if digest(saved) != kept:
            fail("the saved file was written again although N was pressed")

        p = Program(program, os.path.join(work, "second"), [saved], timeout=240, settings=SETTINGS)
        window = p.main_window()
        last, chosen = first_row(p, window)
        to_step, _ = run_buttons(chosen, selected_row(chosen))
        press(p, window, to_step, last, p.settled_screenshot(window, what="the list before the replay"),
              "the replay to the first row")
        close_asks_twice(p, window, "the image replayed to its first step")
        end(p, "the second run")
        if digest(saved) != kept:
            fail("the saved file was written again although N was pressed")
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    print("ok: the undone and the replayed image each asked twice (Escape kept it), N closed it unsaved")


if __name__ == "__main__":
    main()
