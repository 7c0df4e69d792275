#!/usr/bin/env python3
"""A run's answer covers only the loss its question named, and the
conversion question keeps a normalised flat, in the real program as a
person drives it.

The batch: a 16-bit frame is opened and saved under a new name through
"名前を付けて保存" with 整数 and 16 ビット clicked on the FITS save options
(which the program then remembers, 切り詰め with it), and closed.
"インタプリタ(&I)..." then takes a script whose filter function gives each
image back unchanged and lists, through "ファイルから追加(&M)...", a flat
divided by its mean (0.97 ... 1.03) and, dated after it, a sum of frames
(0 ... 500,000), writing into another folder (別のフォルダに保存). Whole 16-bit
units leave the flat as 0 and 1, and the sum does not fit them: the first
question names the flat's output and its rounding, はい (Y) writes it; the
sum's loss is of another kind, so its own question follows, naming its
output and the values 16 bits do not hold; Return (No, the default) writes
it not, and the box at the end names the sum.

The dialog: the flat opened in a new run and saved through "名前を付けて保存"
at 整数 16 ビット: 「FITS形式データ変換」 shows, naming what 切り詰め would
lose, and Return writes the flat spread over the 16 bits, as astropy reads
it (BITPIX 16, each value within a step of the flat's).

usage (on a virtual display): check_batch_interpreter_kinds.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import SIXTEEN_BITS, dated_frame, saved_in_dialog_run, unchanged_run
from program_driver import fail, unwrapped

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
from save_back_files import fitsverify_clean  # noqa: E402 - found through the path above

SHAPE = (30, 40)
ROUNDING = "16 ビット整数に丸めると失われる値の変化"
BEYOND = "16 ビット整数に収まらない値"



def save_flat(lumivex, work, flat):
    """The dialog part: the flat saved at 16 bits, Return on the conversion
    question; the saved file's BITPIX and values."""
    header, values = saved_in_dialog_run(lumivex, work, flat, os.path.join(work, "flat16.fits"), SIXTEEN_BITS)
    return header["BITPIX"], values


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    rng = np.random.default_rng(31)
    flat, total = os.path.join(files, "flat.fits"), os.path.join(files, "sum.fits")
    normalised = rng.uniform(0.97, 1.03, SHAPE).astype(np.float32)
    dated_frame(flat, normalised, "2024-01-02T00:00:00")
    summed = rng.integers(0, 500001, SHAPE).astype(np.float32)
    summed[0, 0], summed[1, 1] = 0, 500000
    dated_frame(total, summed, "2024-01-03T00:00:00")

    texts, out = unchanged_run(lumivex, work, files, np.random.default_rng(29), SHAPE, [flat, total])
    written_flat, written_sum = os.path.join(out, "flat.fits"), os.path.join(out, "sum.fits")
    asked = [unwrapped(t) for t in texts if "失われます" in t]
    if len(asked) != 2:
        fail("the run asked %d questions, not one for each kind of loss: %r" % (len(asked), texts))
    if ROUNDING not in asked[0] or written_flat not in asked[0] or BEYOND in asked[0]:
        fail("the first question does not name the flat's output and its rounding alone: %r" % asked[0])
    if BEYOND not in asked[1] or written_sum not in asked[1]:
        fail("the second question does not name the sum's output and the values beyond 16 bits: %r" % asked[1])
    ends = [unwrapped(t) for t in texts if "保存していません" in t]
    if len(ends) != 1 or total not in ends[0] or flat in ends[0].replace(total, ""):
        fail("the end box does not name the sum alone: %r" % texts)
    if os.path.exists(written_sum):
        fail("No at the sum's question wrote %s" % written_sum)
    if not os.path.exists(written_flat) or not fitsverify_clean(written_flat):
        fail("はい at the flat's question did not write %s as FITS" % written_flat)
    with fits.open(written_flat) as f:
        rounded = np.asarray(f[0].data, np.float64)
    if f[0].header["BITPIX"] != 16 or np.abs(rounded - normalised).max() >= 1.0:
        fail("the flat was written BITPIX %d, not rounded to 16-bit units" % f[0].header["BITPIX"])

    bitpix, spread = save_flat(lumivex, work, flat)
    step = (float(normalised.max()) - float(normalised.min())) / 65535.0
    off = np.abs(spread - normalised).max()
    if bitpix != 16 or off > 1.5 * step + 1e-6:
        fail("Return on the conversion question wrote BITPIX %d with values %g away (a step is %g): %r" %
             (bitpix, off, step, np.unique(spread)[:4].tolist()))
    print("ok: after a Yes to the flat's rounding the interpreter batch asked again about the sum's values beyond "
          "16 bits, its No wrote nothing of the sum and the end box named it; Return on the conversion question "
          "wrote the flat spread over 16 bits")


if __name__ == "__main__":
    main()
