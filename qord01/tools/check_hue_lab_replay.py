#!/usr/bin/python3
"""dlgreplay's "HueAdjustment" and "Lab" lines on FITS files that astropy
wrote: the display text, the recorded "hue_adjustment" and
"lab_color_adjustment" statements with their defaults and clamps, the line
each step edits back to, the saved history, and the pixels: they move when
the hue adjustment is not zero, and unit Lab factors keep the colours. A
Lab line on a grey image is refused.

usage: check_hue_lab_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

CASES = [
    # (line, display text, operation, recorded values, the line it edits back to)
    ("HueAdjustment Hue=-30 Range=45 Adjust=10", "色相補正 色相=-30 範囲=45 調整=10", "hue_adjustment",
     {"hue": -30.0, "range": 45.0, "adjust": 10.0}, "HueAdjustment Hue=-30 Range=45 Adjust=10"),
    ("hueadjustment hue=20", "hueadjustment hue=20", "hue_adjustment",
     {"hue": 20.0, "range": 90.0, "adjust": 0.0}, "HueAdjustment Hue=20 Range=90 Adjust=0"),
    ("HueAdjustment Hue=250 Range=200 Adjust=-120", "色相補正 色相=250 範囲=200 調整=-120", "hue_adjustment",
     {"hue": 250.0, "range": 200.0, "adjust": -120.0}, "HueAdjustment Hue=250 Range=200 Adjust=-120"),
    ("Lab R=0.5 G=1 B=1 Y=1", "Lab色彩調整 赤=0.5 緑=1 青=1 黄=1", "lab_color_adjustment",
     {"ap": 0.5, "am": 1.0, "bp": 1.0, "bm": 1.0}, "Lab R=0.5 G=1 B=1 Y=1"),
    ("lab r=3 b=-1 y=0.25", "lab r=3 b=-1 y=0.25", "lab_color_adjustment",
     {"ap": 2.0, "am": 1.0, "bp": 0.25, "bm": 0.0}, "Lab R=2 G=1 B=0 Y=0.25"),
    ("Lab R=1 G=1 B=1 Y=1", "Lab色彩調整 赤=1 緑=1 青=1 黄=1", "lab_color_adjustment",
     {"ap": 1.0, "am": 1.0, "bp": 1.0, "bm": 1.0}, "Lab R=1 G=1 B=1 Y=1"),
]


def keywords(statement):
    call = ast.parse(statement).body[0].value
    return {k.arg: ast.literal_eval(k.value) for k in call.keywords}


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(3)
    failures = 0
    for i, (line, shown, operation, values, edited) in enumerate(CASES):
        data = rng.uniform(100, 1000, (3, 30, 40)).astype(np.float32)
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
        if operation not in statement:
            print("FAIL: the last statement %r is not the %s step" % (statement, operation))
            failures += 1
            continue
        got = keywords(statement)
        if {k: got.get(k) for k in values} != values:
            print("FAIL: %r recorded %r" % (line, statement))
            failures += 1
        edit = subprocess.run([dlgreplay, "--edit", out], env=env, capture_output=True, text=True, timeout=60)
        if edit.returncode != 0 or edit.stdout.strip() != edited:
            print("FAIL: the step edits back to %r, expected %r" % (edit.stdout, edited))
            failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history:", verify.stdout, verify.stderr)
            failures += 1
        saved = fits.getdata(out).astype(np.float64)
        if saved.shape != data.shape or not np.all(np.isfinite(saved)):
            print("FAIL: %r wrote %r" % (line, saved.shape))
            failures += 1
        elif values.get("adjust", 0) != 0 and np.allclose(saved, data, rtol=1e-4, atol=1e-2):
            print("FAIL: %r left every pixel as it was" % line)
            failures += 1
        elif edited == "Lab R=1 G=1 B=1 Y=1" and not np.allclose(saved, data, rtol=1e-3, atol=0.5):
            print("FAIL: unit factors moved pixels by up to %g" % np.abs(saved - data).max())
            failures += 1
    grey_src = os.path.join(work, "grey.fits")
    grey_out = os.path.join(work, "grey-out.fits")
    fits.PrimaryHDU(rng.uniform(100, 1000, (30, 40)).astype(np.float32)).writeto(grey_src, overwrite=True)
    if os.path.exists(grey_out):
        os.remove(grey_out)
    run = subprocess.run([dlgreplay, grey_src, "Lab R=0.5", grey_out], env=env, capture_output=True, text=True,
                         timeout=60)
    if run.returncode == 0 or os.path.exists(grey_out):
        print("FAIL: a Lab line on a grey image was not refused")
        failures += 1
    if failures:
        sys.exit(1)
    print("ok: %d hue and Lab lines" % len(CASES))


if __name__ == "__main__":
    main()
