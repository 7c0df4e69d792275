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

import numpy as np
from astropy.io import fits

from batch_files import (asked_once, close_image, frame_to_save, interpreter_into, list_in_interpreter_batch,
                         run_asking_first, save_at_sixteen_bits, wrote_nothing)
from program_driver import DriveError, fail
from save_back_checks import start

SHAPE = (30, 40)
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
    opened, saved = frame_to_save(files, rng, SHAPE)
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
    p = None
    runs = []
    try:
        p, report, _ = start(lumivex, work, "picture", opened, settings=interpreter_into(out))
        save_at_sixteen_bits(p, work, saved)
        close_image(p)
        for source, written in sources:
            dialog = list_in_interpreter_batch(p, script, [source])
            # The question, or (the fault) the run writing the image unasked;
            # Return on every box the run shows, then the dialog closed.
            runs.append((written, run_asking_first(p, dialog, report, [written])))
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    for written, texts in runs:
        asked_once(texts, LOSS, written)
    wrote_nothing(out)
    print("ok: after a save at 16 ビット the interpreter batch asked once before writing a flat beside a hot "
          "pixel and an RGB image of planes at three levels, naming the variation whole units lose, and Return "
          "wrote nothing")


if __name__ == "__main__":
    main()
