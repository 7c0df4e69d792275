#!/usr/bin/env python3
"""A clipping save names every loss of its copy and moves only the values
it named, in the real program as a person drives it.

The run: a 16-bit frame is opened and saved under a new name through
"名前を付けて保存" with 整数 and 16 ビット clicked on the FITS save options
(which the program then remembers, 切り詰め with it), and closed.
"インタプリタ(&I)..." then takes a script whose filter gives each image back
unchanged and lists a stacked frame (1000 +- 20, stars to 60,000, one
pixel at 70,000) and, dated after it, a ratio image (0.03 ... 1.05 beside
three pixels at 150,000 ... 300,000), writing into another folder. The
stacked frame's question names its values beyond 16 bits; はい (Y) writes
it with every value 0 ... 65,535 holds as it was, the 70,000 alone at the
range's end. The ratio's copy rounds the ratio away besides: its own
question follows, naming both losses and saying that No ends the run;
Return (No) writes it not.

The dialog: a 16-bit frame (sky 1000 +- 30, stars to 30,000) saved through
"名前を付けて保存" at 整数 8 ビット, Return on 「FITS形式データ変換」 (its
切り詰め preselected): the file keeps the sky, the window of 256 values
that holds the most of them, its stars at the top (astropy and numpy
judge it).

usage (on a virtual display): check_clip_fullest_window.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import EIGHT_BITS, dated_frame, saved_in_dialog_run, unchanged_run
from program_driver import fail, unwrapped

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
from clip_cases import image  # noqa: E402 - found through the path above
from held_values import clip_differs  # noqa: E402
from save_back_files import fitsverify_clean  # noqa: E402

BEYOND = "16 ビット整数に収まらない値"
ROUNDING = "16 ビット整数に丸めると失われる値の変化"
RUN_ENDS = "「いいえ」を選ぶと処理を中止し、このファイルとこの後のファイルは保存されません。"



def save_at_eight_bits(lumivex, work, frame):
    """The dialog part: the frame saved at 8 bits, Return on the conversion
    question; the saved file's BITPIX, values, BSCALE and BZERO."""
    header, values = saved_in_dialog_run(lumivex, work, frame, os.path.join(work, "frame8.fits"), EIGHT_BITS)
    return header["BITPIX"], values, (header.get("BSCALE", 1.0), header.get("BZERO", 0.0))


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    stacked, ratio, frame = (os.path.join(files, name) for name in ("a-stacked.fits", "b-ratio.fits", "frame.fits"))
    held_stacked = image("stackedstars")
    dated_frame(stacked, held_stacked, "2024-01-02T00:00:00")
    dated_frame(ratio, image("ratiofew"), "2024-01-03T00:00:00")
    held_frame = image("skystars16")
    dated_frame(frame, held_frame, "2024-01-04T00:00:00")

    texts, out = unchanged_run(lumivex, work, files, np.random.default_rng(37), (30, 40), [stacked, ratio])
    written_stacked, written_ratio = os.path.join(out, "a-stacked.fits"), os.path.join(out, "b-ratio.fits")
    asked = [unwrapped(t) for t in texts if "失われます" in t]
    if len(asked) != 2:
        fail("the run asked %d questions, not one for the stacked frame and one for the ratio: %r" %
             (len(asked), texts))
    if BEYOND not in asked[0] or written_stacked not in asked[0] or ROUNDING in asked[0]:
        fail("the first question does not name the stacked frame's values beyond 16 bits alone: %r" % asked[0])
    if BEYOND not in asked[1] or ROUNDING not in asked[1] or written_ratio not in asked[1]:
        fail("the ratio's question does not name both its losses: %r" % asked[1])
    if any(RUN_ENDS not in text for text in asked):
        fail("a run's question does not say that No ends the run: %r" % asked)
    if os.path.exists(written_ratio):
        fail("No at the ratio's question wrote %s" % written_ratio)
    if not os.path.exists(written_stacked) or not fitsverify_clean(written_stacked):
        fail("はい at the stacked frame's question did not write %s as FITS" % written_stacked)
    with fits.open(written_stacked) as f:
        bitpix, values = f[0].header["BITPIX"], np.asarray(f[0].data, np.float64)
        scale = f[0].header.get("BSCALE", 1.0), f[0].header.get("BZERO", 0.0)
    wrong = clip_differs(values, held_stacked.astype(np.float64), 16, *scale)
    if bitpix != 16 or wrong:
        fail("the stacked frame was written BITPIX %d: %s" % (bitpix, "; ".join(wrong)))

    bitpix, values, scale = save_at_eight_bits(lumivex, work, frame)
    held = held_frame.astype(np.float64)
    wrong = clip_differs(values, held, 8, *scale)
    sky = held < 1150
    if bitpix != 8 or wrong or values[sky].std() < 20.0:
        fail("the frame saved at 8 bits was written BITPIX %d, its sky %g +- %g: %s" %
             (bitpix, values[sky].mean(), values[sky].std(), "; ".join(wrong)))
    print("ok: the run named the stacked frame's values beyond 16 bits, wrote every value 16 bits hold as it was, "
          "and asked again about the ratio naming its rounding beside its values beyond; the 8-bit save kept the "
          "sky")


if __name__ == "__main__":
    main()
