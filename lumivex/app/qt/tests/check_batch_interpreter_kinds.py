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

from batch_files import (SIXTEEN_BITS, close_image, dated_frame, frame_to_save, interpreter_into,
                         list_in_interpreter_batch, return_on_every_box, save_as_integer, save_at_sixteen_bits)
from program_driver import DriveError, fail, reported_boxes, unwrapped
from save_back_checks import start

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
from save_back_files import fitsverify_clean  # noqa: E402 - found through the path above

SHAPE = (30, 40)
ROUNDING = "16 ビット整数に丸めると失われる値の変化"
BEYOND = "16 ビット整数に収まらない値"

SCRIPT = '''import lumivex


@lumivex.filter_method
def unchanged(image):
    return lumivex.processing.arithmetic_calculation(image, value=1.0, method=lumivex.ArithmeticOperator.MUL)
'''


def run_batch(lumivex, work, files, flat, total):
    """The batch part; returns the texts of the boxes the run showed."""
    out = os.path.join(files, "out")
    os.makedirs(out)
    opened, saved = frame_to_save(files, np.random.default_rng(29), SHAPE)
    script = os.path.join(files, "unchanged.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    p = None
    texts = []
    try:
        p, report, _ = start(lumivex, work, "batch", opened, settings=interpreter_into(out))
        save_at_sixteen_bits(p, work, saved)
        close_image(p)
        dialog = list_in_interpreter_batch(p, script, [flat, total], os.path.join(work, "dialog.png"))
        seen = len(reported_boxes(report))
        p.keys(dialog, "Return")
        # はい (Y) on the first box, Return (the default) on each after it,
        # until the run is over and the dialog closed.
        texts += return_on_every_box(p, dialog, report, seen, first="y", shots=work)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the batch")
    return texts, out


def save_flat(lumivex, work, flat):
    """The dialog part: the flat saved at 16 bits, Return on the conversion
    question; the saved file's BITPIX and values."""
    target = os.path.join(work, "flat16.fits")
    p = None
    try:
        p, _, _ = start(lumivex, work, "dialog", flat)
        save_as_integer(p, work, target, SIXTEEN_BITS, conversion=())
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the save")
    if not fitsverify_clean(target):
        fail("fitsverify refuses %s" % target)
    with fits.open(target) as f:
        return f[0].header["BITPIX"], np.asarray(f[0].data, np.float64)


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

    texts, out = run_batch(lumivex, work, files, flat, total)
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
