#!/usr/bin/env python3
"""A document a batch left as it was does not count as changed, in the real
program as a person drives it. A 16-bit TIFF (t16.tif, 20 x 25) is open,
and "共通ダーク/フラット補正(&M)..." lists it with the open documents; a
16-bit frame and a sum of frames (30 x 40) are listed too through
"ファイルから追加(&M)...", with a dark of zeros of their size and the results
written into a new folder; Return on every box the run shows (the new
folder's, and the dark's other size for the TIFF, which the run therefore
leaves as it was). The folder then holds both results, and closing the
TIFF ("menu:ID_FILE_CLOSE") asks nothing: the program's dialog record
(LUMIVEX_DIALOG_REPORT) shows no box after the run, the TIFF closes at once
and keeps its bytes.

usage (on a virtual display): check_batch_unchanged_document.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import threading

import numpy as np
from PIL import Image

from batch_files import add_file, answer, focus_list, frame_and_sum, keep, open_by_command
from program_driver import BOX_CAPTION, DriveError, Program, digest, fail, reported_boxes

SHAPE = (30, 40)
# The run's box for a target of another size than the dark.
DARK_SIZE = "指定したダークファイルの画像サイズが対象ファイルの画像と異なります。"


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    out = os.path.join(files, "out")
    os.makedirs(files)
    rng = np.random.default_rng(17)
    light16, light_sum, _, settings = frame_and_sum(files, out, rng, SHAPE)
    tiff = os.path.join(files, "t16.tif")
    # Of another size than the dark: the run refuses to subtract it.
    Image.fromarray(rng.integers(0, 65536, (20, 25)).astype(np.uint16)).save(tiff)
    kept = digest(tiff)
    report = os.path.join(work, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    p = None
    try:
        p = Program(lumivex, os.path.join(work, "run"), [tiff], settings=settings, timeout=240)
        window = p.main_window()
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_COMMON_DARKFLAT", "共通ダーク/フラット補正",
                                                  "the batch dark/flat dialog")
        for path in (light16, light_sum):
            add_file(p, dialog, path)
        focus_list(p, dialog)
        keep(p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch dark/flat dialog"),
             os.path.join(work, "dialog.png"))
        p.keys(dialog, "Return")
        written = [os.path.join(out, n) for n in ("frame16.fits", "sum.fits")]
        # Return on every box the run shows, until the dialog has closed.
        while dialog in p.all_windows():
            boxes = p.windows(BOX_CAPTION)
            if boxes:
                answer(p, boxes[-1])
            p.poll(lambda: p.windows(BOX_CAPTION) or dialog not in p.all_windows())
        p.join(sender)
        if replies != [b"1\n"]:
            fail("the batch command answered %r" % replies, p)
        shown = [b["text"] for b in reported_boxes(report)]
        if not any(DARK_SIZE in t for t in shown):
            fail("the run did not come to the TIFF (its boxes: %r)" % shown, p)
        missing = [w for w in written if not os.path.exists(w)]
        if missing:
            fail("the run did not write %r" % missing, p)
        seen = len(reported_boxes(report))
        # The close, from a thread of its own: a question would hold it.
        closed = []
        closer = threading.Thread(target=lambda: closed.append(p.take("menu:ID_FILE_CLOSE")), daemon=True)
        p.focus(window)
        closer.start()
        p.wait_condition(lambda: not closer.is_alive() or p.windows(BOX_CAPTION), "the close of the TIFF")
        asked = [b["text"] for b in reported_boxes(report)[seen:]]
        if p.windows(BOX_CAPTION) or asked:
            boxes = p.windows(BOX_CAPTION)
            texts = asked or [b["text"] for b in p.poll(lambda: reported_boxes(report)[seen:])]
            if boxes:
                p.keys(boxes[-1], "n")
            fail("closing the TIFF the batch left as it was asked %r" % texts, p)
        if closed != [b"1\n"]:
            fail("the close answered %r" % closed, p)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    if digest(tiff) != kept:
        fail("t16.tif was written")
    print("ok: the batch wrote its results into the new folder, and the TIFF it left as it was closed unasked, "
          "its bytes kept")


if __name__ == "__main__":
    main()
