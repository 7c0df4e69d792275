#!/usr/bin/python3
"""Runs view_screenshot under Xvfb and checks that each screenshot equals,
pixel for pixel, the whole image's display bytes from the view's source on,
enlarged by np.kron at its zoom code and placed at the view's destination,
the margins in the background colour.

usage: view_screenshot_check.py PROGRAM FILE.fits WORKDIR
"""
import os
import subprocess
import sys

import numpy as np

BACK = (0x11, 0x22, 0x33)


def main():
    program, fits, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", program, fits, work],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=170)
    if run.returncode != 0:
        print(run.stdout)
        return 1
    bad = 0
    for code in (1, 3):
        w, h, bits, z, left, top, cw, ch, sl, st = map(
            int, open(os.path.join(work, f"geometry_{code}.txt")).read().split())
        if bits not in (24, 32):
            print(f"code {code}: the screen has {bits} bits; this check reads 3-byte pixels")
            return 1
        bgr = np.fromfile(os.path.join(work, f"bgr_{code}.bin"), dtype=np.uint8).reshape(h, w, 3)
        shot = np.fromfile(os.path.join(work, f"rgb_{code}.bin"), dtype=np.uint8).reshape(ch, cw, 3)
        rgb = bgr[st:, sl:, ::-1]
        big = np.stack([np.kron(rgb[:, :, c], np.ones((z, z), dtype=np.uint8)) for c in range(3)], axis=-1)
        want = np.empty((ch, cw, 3), dtype=np.uint8)
        want[:, :] = BACK
        # The destination starts at (left, top); what lies outside the client
        # is not shown (negative offsets do not occur at the centre).
        x0, y0 = max(left, 0), max(top, 0)
        bx, by = x0 - left, y0 - top
        ww, hh = min(cw - x0, big.shape[1] - bx), min(ch - y0, big.shape[0] - by)
        want[y0:y0 + hh, x0:x0 + ww] = big[by:by + hh, bx:bx + ww]
        diff = np.argwhere(np.any(shot != want, axis=-1))
        if len(diff):
            y, x = diff[0]
            print(f"code {code}: {len(diff)} pixels differ, first at ({x}, {y}): got {shot[y, x]} want {want[y, x]}")
            bad += 1
        else:
            print(f"code {code}: {cw} x {ch} client equals the display bitmap (destination at {left}, {top})")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
