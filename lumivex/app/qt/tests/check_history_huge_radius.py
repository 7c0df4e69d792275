#!/usr/bin/env python3
""""指定行まで" to a Gaussian step whose radius was edited by hand to one
above the largest kernel the filter builds. A first run blurs a copy of the
sample through the blur dialog (radius 2.5) and saves it under a new name;
the saved history's radius is then rewritten as 9999.5 in its HISTORY card, as
a user editing the header would.

A second run opens the edited file with the side bar on its history page.
The Gaussian row (the one above the saved file) is selected with the
keyboard and "指定行まで" pressed: a message box says that the step's
parameter was refused and names the step, the parameter and its value, and
does not send the user looking for the source image, which is there (as the
program's dialog record, LUMIVEX_DIALOG_REPORT, reads it); Return closes it,
and the program goes on and ends by its exit command.

usage (on a virtual display): check_history_huge_radius.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading
import time

from astropy.io import fits

from check_history_step_after_stack import SETTINGS
from history_panel import run_to_row_above_last
from program_driver import DriveError, Program, fail, reported_boxes, saved_statements

BLUR = {("Dialog\\Blur", "Filter"): "3", ("Dialog\\Blur", "WeightRGB"): "4", ("Dialog\\Blur", "Channel"): "0"}


def blur_and_save(program, work, source, target):
    p = Program(program, os.path.join(work, "first"), [source], timeout=240, settings=BLUR)
    try:
        window = p.main_window()
        p.focus(window)
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_BLUR")))
        sender.start()
        dialog = p.wait_new_window(before, "the blur dialog")
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the blur dialog")
        p.type(dialog, "2.5")  # the radius field holds the focus
        p.press_until_gone(dialog, "Return")
        sender.join(max(1.0, p.deadline - time.time()))
        if replies != [b"1\n"]:
            fail("the blur was answered %r" % replies, p)
        p.save_as(target, [])
        p.exit()
    finally:
        p.kill()


def edit_radius(path):
    """Rewrites the radius of the saved Gaussian step as 9999.5, above the
    largest the filter builds (about 8274); the card has room for it."""
    with fits.open(path, mode="update") as hdul:
        header = hdul[0].header
        edited = 0
        for i, card in enumerate(header.cards):
            if card.keyword != "HISTORY" or "radius=" not in str(card.value):
                continue
            text = str(card.value)
            if "2.5" not in text:
                continue
            header[i] = text.replace("2.5", "9999.5")
            edited += 1
        if not edited:
            raise DriveError("no Gaussian radius 2.5 among the HISTORY cards")
    steps = [s for s in saved_statements(path) if "gaussian_filter(" in s]
    if len(steps) != 1 or "9999.5" not in steps[0]:
        raise DriveError("the edited history holds %r" % steps)


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    source = os.path.join(work, "root.fits")
    shutil.copyfile(sample, source)
    blurred = os.path.join(work, "blurred.fits")
    report = os.path.join(work, "dialogs.jsonl")
    p = None
    try:
        blur_and_save(program, work, source, blurred)
        edit_radius(blurred)

        os.environ["LUMIVEX_DIALOG_REPORT"] = report
        p = Program(program, os.path.join(work, "second"), [blurred], timeout=240, settings=SETTINGS)
        # The Gaussian is the row above the saved file's.
        boxes = run_to_row_above_last(p, p.main_window(), "the edited file", patience=120)
        if not p.alive():
            fail("the program ended on the run to the Gaussian step (status %d)" % p.proc.returncode, p)
        if not boxes:
            fail("the run to the Gaussian step showed no message box", p)
        texts = p.poll(lambda: [b["text"] for b in reported_boxes(report)])
        if not texts:
            fail("the dialog record holds no box", p)
        p.press_until_gone(boxes[-1], "Return")
        if not p.alive():
            fail("the program ended after the box", p)
        reply, status = p.exit()
        if status != 0:
            fail("the program ended with status %d after the exit command (%r)" % (status, reply), p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    text = texts[-1].replace("\n", "")
    if "「gaussian_filter」" not in text:
        fail("the box does not name the Gaussian step: %r" % texts[-1])
    if "処理のパラメータの値が受け付けられませんでした" not in text:
        fail("the box does not say that the step's parameter was refused: %r" % texts[-1])
    if "「gaussian_filter」のパラメータ「radius」の値 9999.5 は受け付けられません" not in text:
        fail("the box does not name the refused parameter and its value: %r" % texts[-1])
    if "元画像が存在するか確認してください" in text:
        fail("the box asks after the source image, which is there: %r" % texts[-1])
    print("ok: the run to the edited Gaussian step fails with a box: %r" % texts[-1])


if __name__ == "__main__":
    main()
