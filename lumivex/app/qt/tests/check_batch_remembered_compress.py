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
import time

import numpy as np
from astropy.io import fits

from batch_files import click_options, frame_and_sum, keep, list_in_common_darkflat, return_on_every_box
from program_driver import BOX_CAPTION, DriveError, fail, reported_boxes

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
from save_back_checks import start  # noqa: E402
from save_back_files import fitsverify_clean  # noqa: E402 - found through the path above

SHAPE = (30, 40)
CONVERSION = "FITS形式データ変換"
# Where the FITS save options show 整数 and 8 ビット (the bits of 整数 are
# enabled once it is chosen).
INTEGER, EIGHT_BITS = (50, 55), (50, 128)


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
        replies = []
        options, saver = p.save_options(saved, replies)
        click_options(p, work, options, (INTEGER, EIGHT_BITS))
        before = set(p.all_windows())
        p.press_until_gone(options, "Return")
        conversion = p.wait_new_window(before, "the conversion question", CONVERSION)
        # The first choice (切り詰め) has the keyboard: Down takes 圧縮.
        p.keys(conversion, "Down")
        shot = p.settled_screenshot(conversion, lambda s: s.std() >= 10, "the conversion question")
        keep(shot, os.path.join(work, "conversion.png"))
        p.press_until_gone(conversion, "Return")
        p.wait_file(saved)
        saver.join(max(1.0, p.deadline - time.time()))
        with fits.open(saved) as f:
            bitpix, values = f[0].header["BITPIX"], np.asarray(f[0].data, np.float64)
        if bitpix != 8 or abs(values.max() - 500000) > 500000 / 255 or not fitsverify_clean(saved):
            fail("名前を付けて保存 at 8 ビット, 圧縮, wrote BITPIX %d up to %g" % (bitpix, values.max()), p)
        dialog, sender = list_in_common_darkflat(p, work, [light16, light_sum])
        seen = len(reported_boxes(report))
        p.keys(dialog, "Return")
        written = [os.path.join(out, n) for n in ("frame16.fits", "sum.fits")]
        # The question, or (the fault) the run writing unasked.
        p.wait_condition(lambda: p.windows(BOX_CAPTION) or any(os.path.exists(w) for w in written),
                         "the question before the first write")
        if not p.windows(BOX_CAPTION):
            fail("the run wrote %s unasked" % [w for w in written if os.path.exists(w)], p)
        keep(p.settled_screenshot(p.windows(BOX_CAPTION)[-1], lambda s: s.std() >= 2, "the question"),
             os.path.join(work, "question.png"))
        # Return on every box the run shows, then the dialog closed.
        texts += return_on_every_box(p, dialog, report, seen)
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    asked = [t.replace("\n", "") for t in texts if "収まらない値" in t]
    if len(asked) != 1:
        fail("the values were asked about %d times: %r" % (len(asked), texts))
    if "8 ビット整数に収まらない値" not in asked[0] or written[0] not in asked[0]:
        fail("the question does not name the values beyond 8 bits and the frame's file: %r" % asked[0])
    left = sorted(n for n in os.listdir(out) if not n.startswith("."))
    if left:
        fail("Return at the question wrote %r" % left)
    print("ok: after a save at 8 ビット answered 圧縮 the batch asked once before its first write, naming the "
          "frame and its values beyond 8 bits, and Return wrote nothing")


if __name__ == "__main__":
    main()
