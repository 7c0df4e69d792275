#!/usr/bin/env python3
"""The batch dark and flat calibration with common frames after a save at
8 bits whose conversion was answered 圧縮, in the real program as a person
drives it. A sum of frames in whole numbers up to 500,000 (a -32 file) is
opened and saved under a new name through "名前を付けて保存" with 整数 and
8 ビット clicked on the FITS save options, and 「FITS形式データ変換」
answered 圧縮 (Down, then Return), which the program remembers; the image
is closed. "共通ダーク/フラット補正(&M)..." then lists a plain 16-bit frame
and the sum through "ファイルから追加(&M)...", a dark of zeros, and writes
into a new folder; Return on every box. The remembered 圧縮 would spread
both over 8 bits: the run asks once, before its first write, naming the
frame's file and the values 8 bits do not hold, No the default; Return
writes nothing lossy, nothing at all. The saved sum shows 圧縮 was chosen:
astropy reads it as BITPIX 8 spread up to 500,000, fitsverify passes it.

usage (on a virtual display): check_batch_remembered_compress.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import (EIGHT_BITS, asked_once, frame_and_sum, list_in_common_darkflat, run_asking_first,
                         save_as_integer, wrote_nothing)
from program_driver import DriveError, fail

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
from save_back_checks import start  # noqa: E402
from save_back_files import fitsverify_clean  # noqa: E402 - found through the path above

SHAPE = (30, 40)


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    out = os.path.join(files, "out")
    os.makedirs(out)
    rng = np.random.default_rng(13)
    saved = os.path.join(files, "saved8.fits")
    light16, light_sum, frame16, settings = frame_and_sum(files, out, rng, SHAPE)
    p = None
    texts = []
    try:
        p, report, _ = start(lumivex, work, "batch", light_sum, settings=settings)
        # The first choice (切り詰め) has the keyboard: Down takes 圧縮.
        save_as_integer(p, work, saved, EIGHT_BITS, conversion=("Down",))
        with fits.open(saved) as f:
            bitpix, values = f[0].header["BITPIX"], np.asarray(f[0].data, np.float64)
        if bitpix != 8 or abs(values.max() - 500000) > 500000 / 255 or not fitsverify_clean(saved):
            fail("名前を付けて保存 at 8 ビット, 圧縮, wrote BITPIX %d up to %g" % (bitpix, values.max()), p)
        dialog, sender = list_in_common_darkflat(p, work, [light16, light_sum])
        written = [os.path.join(out, n) for n in ("frame16.fits", "sum.fits")]
        # The question, or (the fault) the run writing unasked; Return on
        # every box the run shows, then the dialog closed.
        texts += run_asking_first(p, dialog, report, written, os.path.join(work, "question.png"))
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    asked_once(texts, "8 ビット整数に収まらない値", written[0], marker="収まらない値")
    wrote_nothing(out)
    print("ok: after a save at 8 ビット answered 圧縮 the batch asked once before its first write, naming the "
          "frame and its values beyond 8 bits, and Return wrote nothing")


if __name__ == "__main__":
    main()
