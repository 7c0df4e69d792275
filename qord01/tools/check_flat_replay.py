#!/usr/bin/python3
"""dlgreplay's "SwFlat" lines on a grey FITS file that astropy wrote: a
subtracted and a divided plane through sample points against a numpy
model of the correction, on the recording's size and on a file of half
the size (the coefficients rescaled), with the display text, the history
statement and the saved history.

usage: check_flat_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits


def call_keywords(statement):
    call = ast.parse(statement).body[0].value
    return call.func.attr, {k.arg: ast.literal_eval(k.value) for k in call.keywords}


def model(data, a, b, c, divide):
    h, w = data.shape
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    s = a * x + b * y + c
    m = data.astype(np.float64)
    if not divide:
        return m - s + c
    floor = min(c, a * w + c, b * h + c, a * w + b * h + c)
    u = -min(floor, float(data.min()))
    u = 1.0 if u == 0 else u
    # Where the surface meets the negated offset the pixel keeps its value.
    den = s + u
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(den == 0, m, (c + u) / den * (m + u) - u)


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(5)
    failures = 0
    tail = "PointRGB=1,1,60,1,30,40 ParamA_RGB=0.5 ParamB_RGB=0.25 ParamC_RGB=100"
    cases = [
        # line, file size, applied a, b, c, divide, display
        ("SwFlat Method=LightPollution Width=64 Height=48 " + tail, (48, 64), 0.5, 0.25, 100.0, False,
         "周辺減光/カブリ補正 補正の種類=カブリ 幅=64 高さ=48 ポイント座標(RGB)=1,1,60,1,30,40 "
         "係数A(RGB)=0.5 係数B(RGB)=0.25 係数C(RGB)=100"),
        ("SwFlat Method=Custom Surface=Planar Operator=Div Width=64 Height=48 " + tail.replace("A_RGB=0.5", "A_RGB=-0.5"),
         (48, 64), -0.5, 0.25, 100.0, True, None),
        # Recorded on 64 x 48, replayed on 32 x 24: twice the slope per pixel.
        ("SwFlat Method=LightPollution Width=64 Height=48 " + tail, (24, 32), 1.0, 0.5, 100.0, False, None),
    ]
    for i, (line, shape, a, b, c, divide, shown) in enumerate(cases):
        data = (rng.uniform(300, 400, shape) + 2.0 * np.arange(shape[1])).astype(np.float32)
        src = os.path.join(work, "in%d.fits" % i)
        fits.PrimaryHDU(data).writeto(src, overwrite=True)
        out = os.path.join(work, "out%d.fits" % i)
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run([dlgreplay, src, line, out], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (line, run.returncode, run.stderr))
            failures += 1
            continue
        text, statement = run.stdout.split("\n")[:2]
        if shown is not None and text != shown:
            print("FAIL: display text %r" % text)
            failures += 1
        name, got = call_keywords(statement)
        scale = shape[1] / 64.0
        points = [int(v * scale) for v in (1, 1, 60, 1, 30, 40)]
        want = {"points": points, "division": True} if divide else {"points": points}
        if name != "planar_flattening" or got != want:
            print("FAIL: the statement %r, expected %r" % (statement, want))
            failures += 1
        saved = fits.getdata(out).astype(np.float64)
        expect = model(data, a, b, c, divide)
        diff = np.abs(saved - expect)
        if not np.all(diff <= 1e-3 * np.maximum(1.0, np.abs(expect))):
            print("FAIL: %r pixels differ by up to %g" % (line, diff.max()))
            failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history:", verify.stdout, verify.stderr)
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
