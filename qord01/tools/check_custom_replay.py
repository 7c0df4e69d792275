#!/usr/bin/python3
"""dlgreplay's "Custom" lines on FITS files that astropy wrote: a box kernel
against scipy.ndimage.convolve on interior pixels, an asymmetric kernel
applied as written (scipy's correlate), the reduced undivided
kernel and the divisor in the step, a single weight recorded as radius 0
without a divisor, the per-channel form's step with its three kernels, the
readable texts and the saved history.

usage: check_custom_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits
from scipy.ndimage import convolve, correlate


def keywords(statement):
    call = ast.parse(statement).body[0].value
    return {k.arg: ast.literal_eval(k.value) for k in call.keywords}


def matrix(block):
    """The 81 weights of a centred block, as the line writes them."""
    k = np.zeros((9, 9))
    n = block.shape[0]
    o = (9 - n) // 2
    k[o:o + n, o:o + n] = block
    return ",".join("%g" % v for v in k.ravel())


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(5)
    h, w = 30, 34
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

    def run(source, line, name):
        out = os.path.join(work, name + ".fits")
        if os.path.exists(out):
            os.remove(out)
        r = subprocess.run([dlgreplay, source, line, out], env=env, capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            fail("%r ended with %d: %s" % (line[:40], r.returncode, r.stderr))
            return None, None, None
        text, statement = r.stdout.split("\n")[:2]
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            fail("the saved history of %s: %s %s" % (name, verify.stdout, verify.stderr))
        return text, statement, fits.getdata(out).astype(np.float64)

    # A 3 x 3 box divided by 9: the mean of the neighbourhood.
    box = np.ones((3, 3))
    text, statement, got = run(src, "Custom Matrix=%s Div=9 Normalize=False" % matrix(box), "box")
    if got is not None:
        want = convolve(grey.astype(np.float64), box / 9.0, mode="nearest")
        m = 4
        err = np.abs(got[m:-m, m:-m] - want[m:-m, m:-m]).max()
        if err > 1e-3:
            fail("the box kernel differs from scipy by %g" % err)
        kw = keywords(statement) if "custom_filter" in statement else {}
        if kw.get("radius") != 1 or kw.get("filter") != [1.0] * 9 or kw.get("scale") != 9.0:
            fail("statement %r" % statement)
        if not text.startswith("カスタムフィルタ 行列=") or not text.endswith("係数=9 正規化=行わない"):
            fail("readable text %r" % text[-40:])

    # An asymmetric kernel is applied as it is written, cell (row, column)
    # weighting the neighbour at that offset (scipy's correlate); one weight
    # at the centre records radius 0.
    shift = np.array([[0, 0, 0], [0, 0, 2], [0, 0, 0]], dtype=float)
    text, statement, got = run(src, "Custom Matrix=%s Div=1" % matrix(shift), "shift")
    if got is not None:
        want = correlate(grey.astype(np.float64), shift, mode="nearest")
        err = np.abs(got[4:-4, 4:-4] - want[4:-4, 4:-4]).max()
        if err > 1e-3:
            fail("the shifting kernel differs from scipy by %g" % err)
        kw = keywords(statement) if "custom_filter" in statement else {}
        if kw.get("radius") != 1 or "scale" in kw:
            fail("statement %r" % statement)
    text, statement, got = run(src, "Custom Matrix=%s Div=0" % matrix(np.array([[3.0]])), "centre")
    if got is not None:
        kw = keywords(statement) if "custom_filter" in statement else {}
        if kw.get("radius") != 0 or kw.get("filter") != [3.0] or "scale" in kw:
            fail("statement %r" % statement)
        if np.abs(got[4:-4, 4:-4] - 3.0 * grey[4:-4, 4:-4]).max() > 1e-2:
            fail("the single weight did not scale the image")

    # Per channel: three kernels and the protection arrays in the step.
    line = ("Custom MatrixR=%s MatrixG=%s MatrixB=%s Div=9,1,1 Normalize=False,False,False "
            "ThresholdMin=-,-,- MarginMin=-,-,- ThresholdMax=-,-,- MarginMax=-,-,- AntiBlackRing=-,-,-"
            % (matrix(box), matrix(np.array([[1.0]])), matrix(np.array([[2.0]]))))
    text, statement, got = run(csrc, line, "rgb")
    if got is not None:
        want = convolve(colour[0].astype(np.float64), box / 9.0, mode="nearest")
        if np.abs(got[0, 4:-4, 4:-4] - want[4:-4, 4:-4]).max() > 1e-3:
            fail("the R plane differs from scipy")
        if np.abs(got[1] - colour[1]).max() > 1e-3:
            fail("the G plane changed under an identity kernel")
        if np.abs(got[2, 4:-4, 4:-4] - 2.0 * colour[2, 4:-4, 4:-4]).max() > 1e-2:
            fail("the B plane was not doubled")
        kw = keywords(statement) if "custom_filter" in statement else {}
        if kw.get("radius_r") != 1 or kw.get("scale_r") != 9.0 or kw.get("radius_g") != 0 or \
                "scale_g" in kw or kw.get("filter_b") != [2.0] or kw.get("use_dark_threshold") != [False] * 3:
            fail("statement %r" % statement)
        if "行列(R)=" not in text or "行列(B)=" not in text:
            fail("readable text %r" % text[:60])

    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
