#!/usr/bin/python3
"""dlgreplay's "Sharp", "HotCoolPixel" and "LabDenoise" lines on FITS files
that astropy wrote: the unsharp mask against a scipy gaussian_filter model
on interior pixels, a hot and a cool pixel replaced by a neighbourhood
value, the readable texts, the history statements (which parse as Python)
and the saved history.

usage: check_filter_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits
from scipy.ndimage import gaussian_filter


def keywords(statement):
    call = ast.parse(statement).body[0].value
    return {k.arg: ast.literal_eval(k.value) for k in call.keywords}


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(5)
    h, w = 40, 44
    grey = rng.uniform(100, 300, (h, w)).astype(np.float32)
    grey[20, 20] = 3000.0
    grey[8, 30] = 1.0
    src = os.path.join(work, "grey.fits")
    fits.PrimaryHDU(grey).writeto(src, overwrite=True)
    colour = rng.uniform(100, 300, (3, h, w)).astype(np.float32)
    csrc = os.path.join(work, "colour.fits")
    fits.PrimaryHDU(colour).writeto(csrc, overwrite=True)

    failures = 0

    def run(source, line, name):
        nonlocal failures
        out = os.path.join(work, name + ".fits")
        if os.path.exists(out):
            os.remove(out)
        r = subprocess.run([dlgreplay, source, line, out], env=env, capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (line, r.returncode, r.stderr))
            failures += 1
            return None, None, None
        text, statement = r.stdout.split("\n")[:2]
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history of %r: %s %s" % (line, verify.stdout, verify.stderr))
            failures += 1
        return text, statement, fits.getdata(out).astype(np.float64)

    # The unsharp mask m + w (m - G_sigma m) without protection.
    text, statement, got = run(src, "Sharp Method=Unsharp Radius=1.5 Weight=2 ", "usm")
    if got is not None:
        want = grey + 2.0 * (grey - gaussian_filter(grey.astype(np.float64), 1.5))
        m = 8
        diff = np.abs(got[m:-m, m:-m] - want[m:-m, m:-m])
        if diff.max() > 0.01 * np.abs(want).max():
            print("FAIL: the unsharp mask differs from the model by up to %g" % diff.max())
            failures += 1
        if text != "シャープ 種類=アンシャープマスク 半径=1.5 強さ=2 ":
            print("FAIL: readable text %r" % text)
            failures += 1
        if "unsharp_masking" not in statement or keywords(statement).get("radius") != 1.5:
            print("FAIL: statement %r" % statement)
            failures += 1

    # Per channel on a colour image: the R, G and B values land in the step.
    text, statement, got = run(csrc, "Sharp Method=Standard Radius=1,2,3 Weight=0.5,1,1.5 ThresholdMin=-,-,- "
                               "MarginMin=-,-,- ThresholdMax=-,-,- MarginMax=-,-,- AntiBlackRing=-,-,- ", "sharp")
    if got is not None:
        kw = keywords(statement) if "sharp_filter" in statement else {}
        if kw.get("radius") != [1.0, 2.0, 3.0] or kw.get("weight") != [0.5, 1.0, 1.5]:
            print("FAIL: statement %r" % statement)
            failures += 1
        if np.array_equal(got, colour):
            print("FAIL: the per-channel sharpening changed nothing")
            failures += 1

    # Hot and cool pixels: the two outliers take values of their
    # neighbourhood range, the rest of the sky mostly stays.
    text, statement, got = run(src, "HotCoolPixel ThresholdCool=30 ThresholdHot=30 IsColorFilter=False", "hotcool")
    if got is not None:
        for y, x in ((20, 20), (8, 30)):
            around = grey[y - 1:y + 2, x - 1:x + 2].astype(np.float64).ravel()
            around = np.delete(around, 4)
            if not (around.min() <= got[y, x] <= around.max()):
                print("FAIL: the outlier at %d,%d became %g" % (y, x, got[y, x]))
                failures += 1
        if text != "ホット/クールピクセル除去 クールピクセルしきい値=30 ホットピクセルしきい値=30 カラーフィルタ=オフ":
            print("FAIL: readable text %r" % text)
            failures += 1
        if "defective_pixel_correction" not in statement:
            print("FAIL: statement %r" % statement)
            failures += 1

    # Lab denoise records its own step with the trimmed L range.
    text, statement, got = run(csrc, "LabDenoise LBlurR=5 AbBlurR=10", "lab")
    if got is not None:
        kw = keywords(statement) if "lab_denoise" in statement else {}
        if kw.get("l_blur_radius") != 5.0 or kw.get("ab_blur_radius") != 10.0 or not (
                kw.get("l_min_trimmed", 1) < kw.get("l_max_trimmed", 0)):
            print("FAIL: statement %r" % statement)
            failures += 1
        if text != "輝度/カラーノイズ低減 輝度ノイズ低減=5 カラーノイズ低減=10":
            print("FAIL: readable text %r" % text)
            failures += 1
        if np.array_equal(got, colour):
            print("FAIL: the Lab denoise changed nothing")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
