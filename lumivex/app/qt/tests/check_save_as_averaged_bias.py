#!/usr/bin/env python3
"""名前を付けて保存 at 整数 16 ビット of a master bias whose bulk whole units
would keep as one to three values, in the real program as a person drives
it: the mean of 4 whole-number frames of 1000 +- 0.3 (values on a 0.25
grid, most of them exactly 1000) beside an empty part of zeros over 44 %
of the frame, a -32 file (qorios' variation_cases.py, "meanbias4wide").

The bias is opened and saved under a new name with 整数 and 16 ビット
clicked on the FITS save options: 「FITS形式データ変換」 shows before
anything is written, and Escape there writes nothing. Saved again the same
way, Return on that question (圧縮, the choice that keeps the variation)
writes the bias spread over the 16 bits: BITPIX 16, each value within a
step of the bias's, its 0.25 grid kept, as astropy reads it; fitsverify
finds nothing wrong.

usage (on a virtual display): check_save_as_averaged_bias.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import CONVERSION, INTEGER, SIXTEEN_BITS, click_options, keep, written_fits
from program_driver import DriveError, fail
from save_back_checks import start

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
import variation_cases  # noqa: E402 - found through the path above


def save_at_sixteen(p, work, target, key, name):
    """名前を付けて保存 of the open image as `target` at 整数 16 ビット, then
    `key` on the conversion question, whose screenshot is kept as NAME.png
    in `work`; returns once the save's command has answered. Fails where
    the file is written before the question shows."""
    replies = []
    options, saver = p.save_options(target, replies)
    click_options(p, work, options, (INTEGER, SIXTEEN_BITS))
    before = set(p.all_windows())
    p.press_until_gone(options, "Return")

    def question_or_file():
        if os.path.exists(target):
            return "file"
        shown = [w for w in p.all_windows() if w not in before and p.name(w) == CONVERSION]
        return shown[-1] if shown else None

    shown = p.poll(question_or_file)
    if shown == "file":
        fail("名前を付けて保存 at 整数 16 ビット wrote %s with no question" % target, p)
    if not shown:
        fail("名前を付けて保存 at 整数 16 ビット showed no conversion question and wrote nothing", p)
    keep(p.settled_screenshot(shown, lambda s: s.std() >= 10, "the conversion question"),
         os.path.join(work, name + ".png"))
    p.press_until_gone(shown, key)
    if not p.join(saver):
        fail("the save did not end after %s on the conversion question" % key, p)


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    bias = variation_cases.image("meanbias4wide")
    source = os.path.join(files, "bias.fits")
    fits.PrimaryHDU(bias).writeto(source)
    refused, target = os.path.join(files, "refused16.fits"), os.path.join(files, "bias16.fits")
    p = None
    try:
        p, _, _ = start(lumivex, work, "bias", source)
        save_at_sixteen(p, work, refused, "Escape", "escaped")
        if os.path.exists(refused):
            fail("Escape on the conversion question wrote %s" % refused, p)
        save_at_sixteen(p, work, target, "Return", "returned")
        p.wait_file(target)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the saves")
    header, written = written_fits(target)
    bitpix = header["BITPIX"]
    held = bias.astype(np.float64)
    step = (held.max() - held.min()) / 65535.0
    off = np.abs(written - held).max()
    levels = np.unique(written[held > 0]).size
    if bitpix != 16 or off > 1.5 * step + 1e-6 or levels != np.unique(held[held > 0]).size:
        fail("Return on the conversion question wrote BITPIX %d, values up to %g away (a step is %g), the bias as "
             "%d levels of %d" % (bitpix, off, step, levels, np.unique(held[held > 0]).size))
    print("ok: 名前を付けて保存 at 整数 16 ビット of a bias averaged from 4 frames beside an empty part asked before "
          "writing, Escape wrote nothing and Return wrote it spread over 16 bits, every level kept")


if __name__ == "__main__":
    main()
