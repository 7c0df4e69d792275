#!/usr/bin/python3
"""dlgreplay's "BgSmooth" lines on a colour FITS file that astropy wrote:
the linked and the per-channel line against a numpy model of the smoothing
(the maxima worked out from the line's levels and the file's display
levels), the display text, the history statement and the saved history.

usage: check_bkg_smooth_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import math
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "qorimg", "tests"))
from filter_misc_ops_oracle import op_bkg  # noqa: E402

LMIN = [0.0, 100.0, 50.0]
LMAX = [1000.0, 300.0, 850.0]


def call_keywords(statement):
    call = ast.parse(statement).body[0].value
    return {k.arg: ast.literal_eval(k.value) for k in call.keywords}


def maxima(thresholds, per_channel):
    """Data units of the line's levels: plane 0's display scale, within each
    plane's display range (linked: rounded, per channel: floored)."""
    out = []
    for p, t in enumerate(thresholds):
        lo, hi = (LMIN[p], LMAX[p]) if per_channel else (LMIN[0], LMAX[0])
        v = t / 255.0 * (LMAX[0] - LMIN[0]) + LMIN[0]
        v = math.floor(v) if per_channel else math.trunc(v + 0.5)
        out.append(float(min(max(v, lo), hi)))
    return out


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(9)
    h, w = 26, 31
    data = rng.uniform(0, 400, (3, h, w)).astype(np.float32)
    data[:, 10, 12] = 900.0  # a star the smoothing keeps
    hdu = fits.PrimaryHDU(data)
    for p in range(3):
        hdu.header["QO-LMIN%d" % (p + 1)] = LMIN[p]
        hdu.header["QO-LMAX%d" % (p + 1)] = LMAX[p]
    src = os.path.join(work, "in.fits")
    hdu.writeto(src, overwrite=True)

    cases = [
        ("BgSmooth Threshold=60 Margin=8 Weight=1.5", [60] * 3, [8.0] * 3, [1.5] * 3, False,
         "バックグラウンドスムース 最大値=60 緩衝幅=8 強さ=1.5"),
        ("BgSmooth Threshold=50,20,90 Margin=0,12,4 Weight=2,0.5,3", [50, 20, 90], [0.0, 12.0, 4.0],
         [2.0, 0.5, 3.0], True, "バックグラウンドスムース 最大値=50,20,90 緩衝幅=0,12,4 強さ=2,0.5,3"),
    ]
    failures = 0
    for i, (line, thr, buff, strength, per, shown) in enumerate(cases):
        out = os.path.join(work, "out%d.fits" % i)
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run([dlgreplay, src, line, out], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (line, run.returncode, run.stderr))
            failures += 1
            continue
        text, statement = run.stdout.split("\n")[:2]
        if text != shown:
            print("FAIL: display text %r" % text)
            failures += 1
        mx = maxima(thr, per)
        got = call_keywords(statement) if statement.find("background_smoothing") >= 0 else {}
        want = {"max": mx, "buff": buff, "strength": strength} if per else {
            "max": mx[0], "buff": buff[0], "strength": strength[0]}
        if got != want:
            print("FAIL: the statement %r, expected %r" % (statement, want))
            failures += 1
        case = {"params": {"type": 0, "strength": strength, "max": mx, "buffer": buff, "weight": 0.0},
                "h": h, "w": w, "planes": 3, "rect": [0, 0, w, h],
                "levels": [[LMIN[p], LMAX[p]] for p in range(3)]}
        model = np.zeros_like(data)
        tol = np.zeros_like(data)
        op_bkg(case, data, model, tol)
        saved = fits.getdata(out).astype(np.float32)
        diff = np.abs(saved - model)
        if not np.all(diff <= tol + 1e-4):
            print("FAIL: %r pixels differ by up to %g" % (line, diff.max()))
            failures += 1
        if saved[0, 10, 12] != 900.0 or np.array_equal(saved, data):
            print("FAIL: %r kept no star or changed nothing" % line)
            failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history:", verify.stdout, verify.stderr)
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
