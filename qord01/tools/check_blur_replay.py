#!/usr/bin/python3
"""dlgreplay's "Blur" lines on FITS files that astropy wrote: the median
against scipy's median_filter over the disc footprint on interior pixels,
the mean and the Gaussian as sanity checks of the call (their kernels are
the engine's own), the per-channel form's step, the mean whose kernel does
not fit the image reported as a failed replay, the readable texts and the
history statements (which parse as Python), and the saved history.

usage: check_blur_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits
from scipy.ndimage import median_filter


def keywords(statement):
    call = ast.parse(statement).body[0].value
    return {k.arg: ast.literal_eval(k.value) for k in call.keywords}


def disc(r):
    y, x = np.mgrid[-r:r + 1, -r:r + 1]
    return (x * x + y * y) <= r * r


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(11)
    h, w = 36, 40
    grey = rng.uniform(100, 300, (h, w)).astype(np.float32)
    src = os.path.join(work, "grey.fits")
    fits.PrimaryHDU(grey).writeto(src, overwrite=True)
    colour = rng.uniform(100, 300, (3, h, w)).astype(np.float32)
    csrc = os.path.join(work, "colour.fits")
    fits.PrimaryHDU(colour).writeto(csrc, overwrite=True)
    failures = 0

    def fail(message):
        nonlocal failures
        print("FAIL:", message)
        failures += 1

    def run(source, line, name, expect_ok=True):
        out = os.path.join(work, name + ".fits")
        if os.path.exists(out):
            os.remove(out)
        r = subprocess.run([dlgreplay, source, line, out], env=env, capture_output=True, text=True, timeout=120)
        if not expect_ok:
            if r.returncode == 0:
                fail("%r was reported as done" % line)
            return None, None, None
        if r.returncode != 0:
            fail("%r ended with %d: %s" % (line, r.returncode, r.stderr))
            return None, None, None
        text, statement = r.stdout.split("\n")[:2]
        ast.parse(statement)
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            fail("the saved history of %r: %s %s" % (line, verify.stdout, verify.stderr))
        return text, statement, fits.getdata(out).astype(np.float64)

    # The median over the disc, for radii with small and large footprints.
    for radius in (1, 2, 3):
        text, statement, got = run(src, "Blur Method=Median Radius=%d " % radius, "median%d" % radius)
        if got is None:
            continue
        want = median_filter(grey.astype(np.float64), footprint=disc(radius), mode="nearest")
        m = radius
        if not np.array_equal(got[m:-m, m:-m], want[m:-m, m:-m]):
            fail("the median of radius %d differs from scipy at %d pixels" % (
                radius, np.count_nonzero(got[m:-m, m:-m] != want[m:-m, m:-m])))
        kw = keywords(statement) if "median_filter" in statement else {}
        if kw.get("radius") != float(radius) or "weight" in kw:
            fail("statement %r" % statement)
        if text != "ぼかし 種類=中央値 半径=%d " % radius:
            fail("readable text %r" % text)

    # The Gaussian with a highlight side: the step holds its pair, and the
    # interior is smoother than the source.
    text, statement, got = run(src, "Blur Method=Gaussian Radius=1.5 ThresholdMax=250 MarginMax=10 ", "gauss")
    if got is not None:
        kw = keywords(statement) if "gaussian_filter" in statement else {}
        if kw.get("radius") != 1.5 or kw.get("highlight_threshold") != 250.0 or \
                kw.get("highlight_threshold_buffer") != 10.0 or "dark_threshold" in kw or "weight" in kw:
            fail("statement %r" % statement)
        if not got[4:-4, 4:-4].std() < 0.7 * grey[4:-4, 4:-4].std():
            fail("the Gaussian did not smooth the image")
        if text != "ぼかし 種類=ガウス 半径=1.5 しきい値最大=250 緩衝幅最大=10 ":
            fail("readable text %r" % text)

    # The mean with its strength.
    text, statement, got = run(src, "Blur Method=Mean Radius=2 Weight=1 ", "mean")
    if got is not None:
        kw = keywords(statement) if "mean_filter" in statement else {}
        if kw.get("radius") != 2.0 or kw.get("weight") != 1.0:
            fail("statement %r" % statement)
        if not got[4:-4, 4:-4].std() < 0.7 * grey[4:-4, 4:-4].std():
            fail("the mean did not smooth the image")

    # A mean kernel of 2 * 30 + 1 = 61 taps does not fit 40 pixels: the
    # replay fails and writes nothing.
    run(src, "Blur Method=Mean Radius=30 ", "mean-too-wide", expect_ok=False)

    # Per channel on a colour image: the R, G and B values in the step as
    # arrays; no strength for the median.
    text, statement, got = run(csrc, "Blur Method=Median Radius=1,2,3 ThresholdMin=-,-,- MarginMin=-,-,- "
                               "ThresholdMax=-,-,- MarginMax=-,-,- ", "median-rgb")
    if got is not None:
        kw = keywords(statement) if "median_filter" in statement else {}
        if kw.get("radius") != [1.0, 2.0, 3.0] or "weight" in kw:
            fail("statement %r" % statement)
        for p, radius in enumerate((1, 2, 3)):
            want = median_filter(colour[p].astype(np.float64), footprint=disc(radius), mode="nearest")
            if not np.array_equal(got[p, 3:-3, 3:-3], want[3:-3, 3:-3]):
                fail("plane %d of the per-channel median differs from scipy" % p)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
