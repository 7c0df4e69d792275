#!/usr/bin/python3
"""dlgreplay with "ToneCurve" lines on FITS files that astropy wrote: the
display text, the tone_curve_adjustment statement it prints (parsed as
Python, the pattern named), the pixels mapped through the pattern between
the written file's display levels, and the saved history block.

usage: check_dlgreplay_tone_curve.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

CASES = [
    # (planes, line, display text, word in the statement, the curve of each plane)
    (1, "ToneCurve PresetRGB=Sqrt", "トーンカーブ調整 RGB(パターン)=平方根", "SQRT", [np.sqrt]),
    (3, "ToneCurve PresetRGB=Linear PresetR=Sqrt PresetG=Linear PointB=0,0,1,0.5",
     "トーンカーブ調整 RGB(パターン)=直線 R(パターン)=平方根 G(パターン)=直線 B(座標)=0,0,1,0.5", "curve_b",
     [np.sqrt, lambda x: x, lambda x: 0.5 * x]),
]


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    failures = 0
    rng = np.random.default_rng(93)
    for i, (planes, line, shown, word, curves) in enumerate(CASES):
        shape = (48, 64) if planes == 1 else (planes, 48, 64)
        data = rng.uniform(0, 1000, shape).astype(np.float32)
        src = os.path.join(work, "in%d.fits" % i)
        out = os.path.join(work, "out%d.fits" % i)
        fits.PrimaryHDU(data).writeto(src, overwrite=True)
        run = subprocess.run([dlgreplay, src, line, out], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (line, run.returncode, run.stderr))
            failures += 1
            continue
        text, statement = run.stdout.split("\n")[:2]
        if text != shown:
            print("FAIL: display text %r, expected %r" % (text, shown))
            failures += 1
        try:
            ast.parse(statement)
        except SyntaxError:
            print("FAIL: the statement %r does not parse" % statement)
            failures += 1
        if "tone_curve_adjustment" not in statement or word not in statement:
            print("FAIL: the statement %r lacks tone_curve_adjustment or %s" % (statement, word))
            failures += 1
        header = fits.getheader(out)
        saved = fits.getdata(out).astype(np.float64).reshape((planes, 48, 64))
        source = data.astype(np.float64).reshape((planes, 48, 64))
        for p in range(planes):
            lo, hi = header["QO-LMIN%d" % (p + 1)], header["QO-LMAX%d" % (p + 1)]
            x = np.clip((source[p] - lo) / (hi - lo), 0.0, 1.0)
            inside = (x > 0.01) & (x < 0.99)
            want = lo + curves[p](x) * (hi - lo)
            worst = float(np.max(np.abs(saved[p][inside] - want[inside]))) / (hi - lo)
            if not inside.any() or worst > 2e-3:
                print("FAIL: plane %d of %r is off its curve by %g of the range" % (p, line, worst))
                failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history:", verify.stdout, verify.stderr)
            failures += 1
    if failures:
        sys.exit(1)
    print("ok: %d lines replayed" % len(CASES))


if __name__ == "__main__":
    main()
