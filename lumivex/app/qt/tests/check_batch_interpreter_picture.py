#!/usr/bin/env python3
"""The interpreter batch after a save at 16 bits, in the real program as a
person drives it, over images whose picture varies by less than a unit
though the image as a whole varies by many: a flat of 1000 +- 10 with one
hot pixel at 200,000 and an RGB image whose planes sit at 5,000, 10,000
and 20,000, each +- 50 (-32 files), which a user's script divides by 1000.
A 16-bit frame is opened and saved under a new name through
"名前を付けて保存" with 整数 and 16 ビット clicked on the FITS save options
(which the program then remembers), and closed. "インタプリタ(&I)..." then
takes the script and lists each image alone through "ファイルから追加(&M)...",
writing into another folder (別のフォルダに保存); Return on every box. Whole
16-bit units would hold the flat's bulk as 0 and 1 beside the hot pixel's
200, and each colour plane as two values: each run asks once, before its
write, naming the output file and the variation the rounding loses, No the
default; Return writes nothing.

usage (on a virtual display): check_batch_interpreter_picture.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np
from astropy.io import fits

from batch_files import (PLAIN_REFERENCE_DIALOG, add_file, click_options, dated_frame, focus_list,
                         open_interpreter_batch, return_on_every_box)
from program_driver import BOX_CAPTION, DriveError, fail, reported_boxes
from save_back_checks import start

SHAPE = (30, 40)
# Where the FITS save options show 整数 and 16 ビット (the bits of 整数 are
# enabled once it is chosen).
INTEGER, SIXTEEN_BITS = (50, 55), (140, 128)
LOSS = "16 ビット整数に丸めると失われる値の変化"

SCRIPT = '''import lumivex


@lumivex.filter_method
def in_thousands(image):
    return lumivex.processing.arithmetic_calculation(image, value=1000.0, method=lumivex.ArithmeticOperator.DIV)
'''


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    out = os.path.join(files, "out")
    os.makedirs(out)
    rng = np.random.default_rng(19)
    opened, saved = os.path.join(files, "opened.fits"), os.path.join(files, "saved16.fits")
    dated_frame(opened, rng.integers(100, 30000, SHAPE).astype(np.int16), "2024-01-01T00:00:00")
    flat = rng.normal(1000.0, 10.0, SHAPE)
    flat[12, 17] = 200000.0
    colour = np.stack([level + rng.uniform(-50.0, 50.0, SHAPE) for level in (5000.0, 10000.0, 20000.0)])
    sources = []
    for name, data in (("flat", flat), ("colour", colour)):
        path = os.path.join(files, name + ".fits")
        fits.PrimaryHDU(data.astype(np.float32)).writeto(path)
        sources.append((path, os.path.join(out, name + ".fits")))
    script = os.path.join(files, "thousands.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings.update({("Dialog\\BatchWorkFlow", "Result"): "2", ("Dialog\\BatchWorkFlow", "Directory0"): out + "/"})
    p = None
    runs = []
    try:
        p, report, _ = start(lumivex, work, "picture", opened, settings=settings)
        replies = []
        options, saver = p.save_options(saved, replies)
        click_options(p, work, options, (INTEGER, SIXTEEN_BITS))
        p.press_until_gone(options, "Return")
        p.wait_file(saved)
        saver.join(max(1.0, p.deadline - time.time()))
        with fits.open(saved) as f:
            if f[0].header["BITPIX"] != 16:
                fail("名前を付けて保存 at 16 ビット wrote BITPIX %d" % f[0].header["BITPIX"], p)
        # The batch lists the open documents too: each run is of its image alone.
        p.focus(p.main_window())
        if p.command("menu:ID_FILE_CLOSE") != b"1\n":
            fail("the image did not close", p)
        for source, written in sources:
            dialog = open_interpreter_batch(p, script)
            add_file(p, dialog, source)
            focus_list(p, dialog)
            seen = len(reported_boxes(report))
            p.keys(dialog, "Return")
            # The question, or (the fault) the run writing the image unasked.
            p.wait_condition(lambda: p.windows(BOX_CAPTION) or os.path.exists(written),
                             "the question before the write of %s" % written)
            if not p.windows(BOX_CAPTION):
                fail("the run wrote %s unasked" % written, p)
            # Return on every box the run shows, then the dialog closed.
            runs.append((written, return_on_every_box(p, dialog, report, seen)))
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    for written, texts in runs:
        # The box text as recorded, its wrapped lines joined.
        asked = [t.replace("\n", "") for t in texts if "失われます" in t]
        if len(asked) != 1:
            fail("%s: the values were asked about %d times: %r" % (written, len(asked), texts))
        if LOSS not in asked[0] or written not in asked[0]:
            fail("the question does not name the rounding's loss and the output %s: %r" % (written, asked[0]))
    left = sorted(n for n in os.listdir(out) if not n.startswith("."))
    if left:
        fail("Return at the question wrote %r" % left)
    print("ok: after a save at 16 ビット the interpreter batch asked once before writing a flat beside a hot "
          "pixel and an RGB image of planes at three levels, naming the variation whole units lose, and Return "
          "wrote nothing")


if __name__ == "__main__":
    main()
