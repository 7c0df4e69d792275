#!/usr/bin/python3
"""dlgreplay's "MinMax" lines on FITS files that astropy wrote: the
minimum, the maximum and a custom rank against scipy's minimum_filter,
maximum_filter and rank_filter (rank - 1) over the disc footprint on
interior pixels, per channel on a colour image, with the readable texts,
the "rank_filter" statements (which parse as Python, "index" counted from
1) and the saved history.

usage: check_minmax_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits
from scipy.ndimage import maximum_filter, minimum_filter, rank_filter


def keywords(statement):
    call = ast.parse(statement).body[0].value
    return {k.arg: ast.literal_eval(k.value) for k in call.keywords}


def disc(r):
    n = int(np.floor(r))
    y, x = np.mgrid[-n:n + 1, -n:n + 1]
    return (x * x + y * y) <= r * r


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(13)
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
            fail("%r ended with %d: %s" % (line, r.returncode, r.stderr))
            return None, None, None
        text, statement = r.stdout.split("\n")[:2]
        ast.parse(statement)
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            fail("the saved history of %r: %s %s" % (line, verify.stdout, verify.stderr))
        return text, statement, fits.getdata(out).astype(np.float64)

    cases = [
        ("MinMax Method=Min Radius=2", lambda a: minimum_filter(a, footprint=disc(2), mode="nearest"), 2, 1),
        ("MinMax Method=Max Radius=1", lambda a: maximum_filter(a, footprint=disc(1), mode="nearest"), 1, 5),
        ("MinMax Method=Custom CustomRank=4 Radius=1.5",
         lambda a: rank_filter(a, 3, footprint=disc(1.5), mode="nearest"), 1.5, 4),
        # A typed rank beyond the disc is held to its count: the maximum.
        ("MinMax Method=Custom CustomRank=99 Radius=1",
         lambda a: maximum_filter(a, footprint=disc(1), mode="nearest"), 1, 5),
    ]
    for i, (line, model, radius, index) in enumerate(cases):
        text, statement, got = run(src, line, "grey%d" % i)
        if got is None:
            continue
        want = model(grey.astype(np.float64))
        m = 2
        if not np.array_equal(got[m:-m, m:-m], want[m:-m, m:-m]):
            fail("%r differs from scipy at %d pixels" % (line, np.count_nonzero(got[m:-m, m:-m] != want[m:-m, m:-m])))
        kw = keywords(statement) if "rank_filter" in statement else {}
        if kw.get("radius") != radius or kw.get("index") != index:
            fail("statement %r for %r" % (statement, line))
    text, _, _ = run(src, "MinMax Method=Custom CustomRank=3 Radius=2.5", "text")
    if text != "ミニマム/マキシマム 機能=任意 順位=3 半径=2.5":
        fail("readable text %r" % text)

    # Per channel: R minimum radius 1, G maximum radius 2, B rank 4 of radius 1.
    text, statement, got = run(csrc, "MinMax Method=Min,Max,Custom CustomRank=1,1,4 Radius=1,2,1", "rgb")
    if got is not None:
        models = [minimum_filter(colour[0].astype(np.float64), footprint=disc(1), mode="nearest"),
                  maximum_filter(colour[1].astype(np.float64), footprint=disc(2), mode="nearest"),
                  rank_filter(colour[2].astype(np.float64), 3, footprint=disc(1), mode="nearest")]
        for p in range(3):
            if not np.array_equal(got[p, 2:-2, 2:-2], models[p][2:-2, 2:-2]):
                fail("plane %d of the per-channel filter differs from scipy" % p)
        kw = keywords(statement) if "rank_filter" in statement else {}
        if kw.get("radius") != [1.0, 2.0, 1.0] or kw.get("index") != [1, 13, 4]:
            fail("statement %r" % statement)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
