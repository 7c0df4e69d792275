#!/usr/bin/env python3
"""The batch hot and cool pixel removal in the real program:
"ホット/クールピクセル除去(&N)..." of the batch menu ("menu:ID_BTC_NOISECUT")
opened with a frame holding planted hot and cool pixels open (so listed),
the colour-filter option off. OK removes them in place with the stored 10 %
thresholds, and the image saved afterwards equals, by numpy, each pixel
replaced by the median m of itself and its four edge neighbours (edge
pixels repeated beyond the border) where |m / p - 1| exceeds 0.1, with one
"defective_pixel_correction" step. A defect in a corner stays: two of its
five values are itself.

usage (on a virtual display): check_batch_noise_cut.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import ended, keep, median5, open_by_command, run
from program_driver import DriveError, Program, fail, saved_statements

HOT = [(5, 4), (0, 12), (39, 29)]  # the last in a corner
COOL = [(20, 15), (33, 0)]


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    rng = np.random.default_rng(9)
    data = rng.normal(1000, 5, (30, 40)).astype(np.float32)
    for x, y in HOT:
        data[y, x] = 5000
    for x, y in COOL:
        data[y, x] = 100
    image = os.path.join(files, "frame.fits")
    fits.PrimaryHDU(data).writeto(image)
    m = median5(data, "edge").astype(np.float64)
    want = np.where(np.abs(m / data.astype(np.float64) - 1) > 0.1, m, data).astype(np.float32)
    stamp = os.stat(image).st_mtime_ns
    p = None
    try:
        p = Program(lumivex, work, [image], settings={("Dialog\\NoiseCut", "CFA"): "no"}, timeout=120)
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_NOISECUT", "ホット/クールピクセル除去：バッチ",
                                                  "the batch hot/cool pixel dialog")
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch hot/cool pixel dialog")
        keep(shot, os.path.join(work, "dialog.png"))
        answered = run(p, dialog, lambda: True, "the batch hot/cool pixel removal")
        p.join(sender)
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    ended(p, alive, replies, "the batch", ["menu:ID_BTC_NOISECUT"])
    if answered:
        fail("the run showed %r" % [t for t, _ in answered])
    if os.stat(image).st_mtime_ns == stamp:
        fail("the corrected image was not saved")
    steps = [s for s in saved_statements(image) if "defective_pixel_correction" in s]
    if len(steps) != 1:
        fail("the saved history holds %r" % steps)
    got = fits.getdata(image).astype(np.float32)
    if got.shape != want.shape or not np.array_equal(got, want):
        fail("the saved pixels are not the correction (%d differ)" % np.count_nonzero(got != want))
    changed = int(np.count_nonzero(got != data))
    kept = [(x, y) for x, y in HOT[:-1] + COOL if got[y, x] == data[y, x]]
    if kept or got[29, 39] != data[29, 39]:
        fail("planted defects kept: %r; the corner's changed: %s" % (kept, got[29, 39] != data[29, 39]))
    print("ok: %d pixels corrected in place; saved %s" % (changed, steps[0]))


if __name__ == "__main__":
    main()
