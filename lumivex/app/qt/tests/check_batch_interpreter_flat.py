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

import numpy as np
from astropy.io import fits

from batch_files import (asked_once, close_image, frame_to_save, interpreter_into, list_in_interpreter_batch,
                         run_asking_first, save_at_sixteen_bits, wrote_nothing)
from program_driver import DriveError, fail
from save_back_checks import start

SHAPE = (30, 40)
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
    opened, saved = frame_to_save(files, rng, SHAPE)
    flat = os.path.join(files, "flat.fits")
    fits.PrimaryHDU(rng.integers(29700, 30301, SHAPE).astype(np.uint16)).writeto(flat)
    script = os.path.join(files, "normalise.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    written = os.path.join(out, "flat.fits")
    p = None
    texts = []
    try:
        p, report, _ = start(lumivex, work, "flat", opened, settings=interpreter_into(out))
        save_at_sixteen_bits(p, work, saved)
        close_image(p)
        dialog = list_in_interpreter_batch(p, script, [flat], os.path.join(work, "dialog.png"))
        # The question, or (the fault) the run writing the flat unasked;
        # Return on every box the run shows, then the dialog closed.
        texts += run_asking_first(p, dialog, report, [written], os.path.join(work, "question.png"))
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    asked_once(texts, LOSS, written)
    wrote_nothing(out)
    print("ok: after a save at 16 ビット the interpreter batch asked once before writing the normalised flat, "
          "naming the variation whole units lose, and Return wrote nothing")


if __name__ == "__main__":
    main()
