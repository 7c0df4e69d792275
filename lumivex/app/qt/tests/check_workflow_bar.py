#!/usr/bin/env python3
"""The workflow bar in the real program: shown through "ワークフロー(&W)",
two commands recorded on one image (180-degree turn, left-right mirror) and
a selection of the whole image, the workflow saved under a name, and run on
a second image. The bar's window then carries the saved name, the saved
".lvs" file holds the header and the three steps as UTF-8 lines ended by
CR LF, the second image saved after the run holds the original flipped top
to bottom (numpy's oracle of the two turns), and saved again after one undo
it holds the original exactly. "バッチ実行" opens the batch workflow
dialog. A step deleted afterwards makes the exit ask about the unsaved
workflow, and cancelling keeps the program. The screenshots of the bar and
of the batch dialog are kept for the reviewer.

usage (on a virtual display): check_workflow_bar.py LUMIVEX SAMPLE WORKDIR
"""
import os
import re
import shutil
import sys
import threading
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail

BAR = "ワークフロー"


def pixels(path):
    with fits.open(path) as f:
        return np.asarray(f[0].data, dtype=np.float64)


def wait_title(p, title, what):
    return p.wait_window(re.escape(title), what)


def run(p, name):
    """Runs a command by name; one refused while the previous command still
    works is sent again, within the run's deadline."""
    while True:
        reply = p.take("menu:" + name)
        if reply == b"1\n":
            return
        if time.time() > p.deadline:
            fail("%s was answered %r" % (name, reply), p)
        time.sleep(0.2)


def confirm(p, name):
    """Runs a bar command by name and answers its question with Return."""
    before = set(p.all_windows())
    run(p, name)
    p.press_until_gone(p.wait_new_window(before, "the question of " + name), "Return")


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    first = os.path.join(files, "first.fits")
    second = os.path.join(files, "second.fits")
    shutil.copy(sample, first)
    shutil.copy(sample, second)
    original = pixels(sample)
    p = None
    try:
        # The second file opens last and is the active image.
        p = Program(program, work, [second, first], timeout=240)
        main_window = p.main_window()
        p.focus(main_window)
        run(p, "ID_WORKFLOW")
        wait_title(p, BAR, "the workflow bar")

        # Two commands recorded on the active image (first.fits).
        run(p, "ID_WKF_BTN_REC")
        wait_title(p, BAR + " - 記録中...", "the recording title")
        run(p, "ID_ROTATE_180")
        run(p, "ID_MIRROR")
        # A selection of the whole image is a step of its own.
        run(p, "ID_SELECT_ALL")
        run(p, "ID_WKF_BTN_REC")
        bar = wait_title(p, BAR + " - * workflow1", "the title after recording")

        # Recording left the preview on, and nothing runs by name while the
        # workflow previews: the bar's own check box switches it off.
        p.keys(bar, "alt+p")

        # Saved as "mond".
        before = set(p.all_windows())
        saver = threading.Thread(target=lambda: run(p, "ID_WKF_BTN_SAVE"))
        saver.start()
        dialog = p.wait_new_window(before, "the save dialog")
        if p.name(dialog) != "ワークフローを保存":
            fail("the save button showed %r" % p.name(dialog), p)
        p.keys(dialog, "ctrl+a")
        p.type(dialog, "mond")
        p.press_until_gone(dialog, "Return")
        p.join(saver)
        bar = wait_title(p, BAR + " - mond", "the title after saving")
        saved = os.path.join(work, "data", "Orlenwick", "lumivex10", "WorkFlow", "mond.lvs")
        p.wait_file(saved)
        with open(saved, "rb") as f:
            data = f.read()
        lines = data.split(b"\r\n")
        if data.startswith(b"\xef\xbb\xbf") or not data.endswith(b"\r\n") or b"\n" in data.replace(b"\r\n", b""):
            fail("the workflow file's lines are not CR LF lines without a byte-order mark: %r" % data, p)
        if lines[0] != b"# Lumivex Script 10.0" or len(lines) != 5 or not lines[1].startswith(b"Rotate180") \
                or not lines[2].startswith(b"Flip") or not lines[3].startswith(b"SetSelection Position=0,0 Size=All"):
            fail("the workflow file holds %r" % data, p)

        # The other image active (the view shows it instead of the turned
        # one), the workflow run on it.
        shown = p.settled_screenshot(main_window, what="the view")
        p.keys(main_window, "ctrl+Tab")
        p.settled_screenshot(main_window, lambda s: not np.array_equal(s, shown), "the other image's view")
        # The run and the save asked for right behind it, on one connection:
        # both are taken at once, before the run begins, and the save waits
        # for the run's end (the run pumps events between and inside its
        # steps, which must not run the save in its midst).
        stamp = os.stat(second).st_mtime_ns
        before = set(p.all_windows())
        with p.connect() as s:
            s.sendall(b"menu:ID_WKF_BTN_OK\nmenu:ID_FILE_SAVE\n")
            answers = b""
            while answers.count(b"\n") < 2:
                chunk = s.recv(64)
                if not chunk:
                    break
                answers += chunk
        if answers != b"1\n1\n":
            fail("the run and the save were answered %r" % answers, p)
        p.answer_until_written(second, stamp, before, p.name(main_window))
        wait_title(p, BAR + " - mond", "the title after the run")
        replies = []
        shot = os.path.join(work, "workflow-bar.png")
        Image.fromarray(p.settled_screenshot(bar, what="the workflow bar")).save(shot)
        after = pixels(second)
        if after.shape != original.shape or not np.array_equal(after, original[..., ::-1, :]):
            fail("the run did not leave the image turned and mirrored (top to bottom)", p)
        run(p, "ID_EDIT_UNDO")
        stamp = os.stat(second).st_mtime_ns
        p.save(second, stamp, replies, retry_refused=True)
        if not np.array_equal(pixels(second), original):
            fail("one undo did not give the image back as it was before the run", p)

        # "バッチ実行" opens the batch workflow dialog with both images listed.
        before = set(p.all_windows())
        run(p, "ID_WKF_BTN_BATCH")
        batch = p.wait_new_window(before, "the batch workflow dialog")
        if p.name(batch) != "ワークフロー：バッチ":
            fail("the batch button showed %r" % p.name(batch), p)
        picture = p.settled_screenshot(batch, what="the batch workflow dialog")
        Image.fromarray(picture).save(os.path.join(work, "batch-workflow.png"))
        if picture.std() < 1.0:
            fail("the batch workflow dialog shows nothing", p)
        p.press_until_gone(batch, "Escape")

        # A workflow changed since it was saved is asked about at exit;
        # cancelling the question keeps the program.
        confirm(p, "ID_WKF_BTN_DELETE")
        wait_title(p, BAR + " - * mond", "the title after a deletion")
        before = set(p.all_windows())
        threading.Thread(target=lambda: p.take("menu:ID_APP_EXIT"), daemon=True).start()
        question = p.wait_new_window(before, "the unsaved-workflow question")
        p.press_until_gone(question, "Escape")
        if not p.alive() or main_window not in p.all_windows():
            fail("cancelling the unsaved-workflow question did not keep the program", p)
        confirm(p, "ID_WKF_BTN_CLEAR")
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: two steps recorded, saved to %s, run on a second image and undone at once (screenshot %s)" %
              (saved, shot))
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
