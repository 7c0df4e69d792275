#!/usr/bin/env python3
"""The interpreter batch after a save at 16 bits, in the real program as a
person drives it, over a flat frame that a user's script divides by its
mean. A 16-bit frame is opened and saved under a new name through
"名前を付けて保存" with 整数 and 16 ビット clicked on the FITS save options
(which the program then remembers), and closed. "インタプリタ(&I)..." then
takes a script whose filter function divides each image by its mean (a
16-bit flat of 30,000 +- 300 becomes 0.97 ... 1.03) and lists the flat
through "ファイルから追加(&M)...", writing into another folder (別のフォルダに
保存); Return on every box. Whole 16-bit units would hold the normalised
flat as 0 and 1: the run asks once, before its first write, naming the
output file and the variation the rounding loses, No the default; Return
writes nothing.

usage (on a virtual display): check_batch_interpreter_flat.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np
from astropy.io import fits

from batch_files import (PLAIN_REFERENCE_DIALOG, add_file, click_options, dated_frame, focus_list, keep,
                         open_interpreter_batch, return_on_every_box)
from program_driver import BOX_CAPTION, DriveError, fail, reported_boxes, unwrapped
from save_back_checks import start

SHAPE = (30, 40)
# Where the FITS save options show 整数 and 16 ビット (the bits of 整数 are
# enabled once it is chosen).
INTEGER, SIXTEEN_BITS = (50, 55), (140, 128)
LOSS = "16 ビット整数に丸めると失われる値の変化"

SCRIPT = '''import lumivex
import numpy as np


@lumivex.filter_method
def divide_by_mean(image):
    values = np.asarray(image.ToArray(), dtype=np.float64) * image.GetBscale() + image.GetBzero()
    return lumivex.processing.arithmetic_calculation(image, value=float(values.mean()),
                                                     method=lumivex.ArithmeticOperator.DIV)
'''


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    out = os.path.join(files, "out")
    os.makedirs(out)
    rng = np.random.default_rng(17)
    opened, saved = os.path.join(files, "opened.fits"), os.path.join(files, "saved16.fits")
    flat = os.path.join(files, "flat.fits")
    dated_frame(opened, rng.integers(100, 30000, SHAPE).astype(np.int16), "2024-01-01T00:00:00")
    fits.PrimaryHDU(rng.integers(29700, 30301, SHAPE).astype(np.uint16)).writeto(flat)
    script = os.path.join(files, "normalise.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings.update({("Dialog\\BatchWorkFlow", "Result"): "2", ("Dialog\\BatchWorkFlow", "Directory0"): out + "/"})
    written = os.path.join(out, "flat.fits")
    p = None
    texts = []
    try:
        p, report, _ = start(lumivex, work, "flat", opened, settings=settings)
        replies = []
        options, saver = p.save_options(saved, replies)
        click_options(p, work, options, (INTEGER, SIXTEEN_BITS))
        p.press_until_gone(options, "Return")
        p.wait_file(saved)
        saver.join(max(1.0, p.deadline - time.time()))
        with fits.open(saved) as f:
            if f[0].header["BITPIX"] != 16:
                fail("名前を付けて保存 at 16 ビット wrote BITPIX %d" % f[0].header["BITPIX"], p)
        # The batch lists the open documents too: the run is of the flat alone.
        p.focus(p.main_window())
        if p.command("menu:ID_FILE_CLOSE") != b"1\n":
            fail("the image did not close", p)
        dialog = open_interpreter_batch(p, script)
        add_file(p, dialog, flat)
        focus_list(p, dialog)
        keep(p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the interpreter batch dialog"),
             os.path.join(work, "dialog.png"))
        seen = len(reported_boxes(report))
        p.keys(dialog, "Return")
        # The question, or (the fault) the run writing the flat unasked.
        p.wait_condition(lambda: p.windows(BOX_CAPTION) or os.path.exists(written),
                         "the question before the first write")
        if not p.windows(BOX_CAPTION):
            fail("the run wrote %s unasked" % written, p)
        keep(p.settled_screenshot(p.windows(BOX_CAPTION)[-1], lambda s: s.std() >= 2, "the question"),
             os.path.join(work, "question.png"))
        # Return on every box the run shows, then the dialog closed.
        texts += return_on_every_box(p, dialog, report, seen)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    asked = [unwrapped(t) for t in texts if "失われます" in t]
    if len(asked) != 1:
        fail("the values were asked about %d times: %r" % (len(asked), texts))
    if LOSS not in asked[0] or written not in asked[0]:
        fail("the question does not name the rounding's loss and the flat's output: %r" % asked[0])
    left = sorted(n for n in os.listdir(out) if not n.startswith("."))
    if left:
        fail("Return at the question wrote %r" % left)
    print("ok: after a save at 16 ビット the interpreter batch asked once before writing the normalised flat, "
          "naming the variation whole units lose, and Return wrote nothing")


if __name__ == "__main__":
    main()
