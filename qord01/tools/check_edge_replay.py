#!/usr/bin/python3
"""dlgreplay's "Edge" and "Isophote" lines on FITS files that astropy wrote:
each Laplacian pattern against scipy's convolve with its kernel, as the
absolute response plus one offset (the display minimum) on interior
pixels; the isophotes as bright lines on a ramp; the readable texts, the
"edge_detection" and "contour" statements (which parse as Python) and the
saved history.

usage: check_edge_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits
from scipy.ndimage import convolve

KERNELS = [
    [[0, -1, 0], [-1, 4, -1], [0, -1, 0]],
    [[-1, -1, -1], [-1, 8, -1], [-1, -1, -1]],
    [[1, -2, 1], [-2, 4, -2], [1, -2, 1]],
]


def keywords(statement):
    call = ast.parse(statement).body[0].value
    return {k.arg: k.value for k in call.keywords}


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(17)
    h, w = 24, 28
    grey = np.round(rng.uniform(100, 300, (h, w))).astype(np.float32)
    src = os.path.join(work, "grey.fits")
    fits.PrimaryHDU(grey).writeto(src, overwrite=True)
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
            fail("%r ended with %d: %s" % (line, r.returncode, r.stderr))
            return None, None, None
        text, statement = r.stdout.split("\n")[:2]
        ast.parse(statement)
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            fail("the saved history of %r: %s %s" % (line, verify.stdout, verify.stderr))
        return text, statement, fits.getdata(out).astype(np.float64)

    names = ["LAPLACIAN1", "LAPLACIAN2", "LAPLACIAN3"]
    for p in range(3):
        text, statement, got = run(src, "Edge Pattern=%d" % (p + 1), "edge%d" % p)
        if got is None:
            continue
        response = np.abs(convolve(grey.astype(np.float64), np.array(KERNELS[p], float), mode="nearest"))
        offset = got[1:-1, 1:-1] - response[1:-1, 1:-1]
        if np.ptp(offset) > 1e-3 * response.max():
            fail("pattern %d differs from the kernel's response by up to %g" % (p + 1, np.ptp(offset)))
        if text != "輪郭検出 パターン=%d" % (p + 1):
            fail("readable text %r" % text)
        kw = keywords(statement) if "edge_detection" in statement else {}
        if names[p] not in ast.unparse(kw.get("type", ast.Constant(None))):
            fail("statement %r" % statement)

    # Isophotes of a ramp: the image becomes lines at the band edges, the
    # step recorded as given.
    ramp = np.tile(np.linspace(0, 1000, 40, dtype=np.float32), (12, 1))
    rsrc = os.path.join(work, "ramp.fits")
    fits.PrimaryHDU(ramp).writeto(rsrc, overwrite=True)
    text, statement, got = run(rsrc, "Isophote Step=4 DrawOutOfLevel=False", "contour")
    if got is not None:
        if text != "等光度曲線 段階=4 レベル範囲外=描画しない":
            fail("readable text %r" % text)
        kw = keywords(statement) if "contour" in statement else {}
        if ast.literal_eval(kw.get("step", ast.Constant(None))) != 4 or \
                ast.literal_eval(kw.get("proc_outside_of_level", ast.Constant(None))) is not False:
            fail("statement %r" % statement)
        if np.array_equal(got, ramp) or len(np.unique(got)) < 2:
            fail("the isophotes changed nothing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
