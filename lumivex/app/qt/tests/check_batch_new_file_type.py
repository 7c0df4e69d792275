#!/usr/bin/env python3
"""The batch dark and flat calibration with common frames after a save at
16 bits, in the real program as a person drives it. A 16-bit frame is
opened and saved under a new name through "名前を付けて保存" with 整数 and
16 ビット chosen on the FITS save options (which the program then
remembers); "共通ダーク/フラット補正(&M)..." ("menu:ID_BTC_COMMON_DARKFLAT")
lists two files through "ファイルから追加(&M)...", a plain 16-bit frame and,
taken after it, a sum of frames in whole numbers up to 500,000 (a -32
file), a dark of zeros, and writes into a folder; the screenshot shows the
dialog. OK writes the frame at 16 bits exactly, asking nothing, then asks
before the sum, naming its values beyond 16 bits and its file; Return (No,
the default) writes nothing of it. astropy and fitsverify find the written
frame's every value in BITPIX 16.

usage (on a virtual display): check_batch_new_file_type.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import frame_and_sum, frame_to_save, list_in_common_darkflat, run_asking_first, save_at_sixteen_bits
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
    rng = np.random.default_rng(11)
    opened, saved = frame_to_save(files, rng, SHAPE)
    light16, light_sum, frame16, settings = frame_and_sum(files, out, rng, SHAPE)
    p = None
    try:
        p, report, _ = start(lumivex, work, "batch", opened, settings=settings)
        save_at_sixteen_bits(p, work, saved)
        dialog, sender = list_in_common_darkflat(p, work, [light16, light_sum])
        # The question, or (the fault) the run over with the sum written;
        # whatever the run shows after it is answered in turn, and the
        # dialog then closed.
        texts = run_asking_first(p, dialog, report, [os.path.join(out, "sum.fits")], os.path.join(work, "question.png"))
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    question = texts[0].replace("\n", "") if texts else ""
    if "16 ビット整数に収まらない値" not in question or os.path.join(out, "sum.fits") not in question:
        fail("the question does not name the values beyond 16 bits and the sum's file: %r" % texts)
    if len([t for t in texts if "収まらない値" in t]) != 1:
        fail("the values were asked about %d times: %r" % (len(texts), texts))
    if os.path.exists(os.path.join(out, "sum.fits")):
        fail("No at the question wrote the sum")
    written = os.path.join(out, "frame16.fits")
    if not os.path.exists(written):
        fail("the 16-bit frame was not written; the folder holds %r" % sorted(os.listdir(out)))
    with fits.open(written) as f:
        bitpix, values = f[0].header["BITPIX"], np.asarray(f[0].data, np.float64)
    if bitpix != 16 or values.shape != frame16.shape or not np.array_equal(values, frame16.astype(np.float64)):
        fail("the frame came back as BITPIX %d, %d values moved" % (bitpix, np.sum(values != frame16)))
    if not fitsverify_clean(written):
        fail("fitsverify finds fault with %s" % written)
    print("ok: after a save at 16 ビット the batch wrote the 16-bit frame exactly, asked once before the sum "
          "naming its values beyond 16 bits, and No wrote nothing of it")


if __name__ == "__main__":
    main()
