#!/usr/bin/python3
"""dlgreplay's "DDP" lines on FITS files that astropy wrote: a gamma-only
line against a numpy model of the gamma curve over the source's range (the
pixels and the display levels the result carries), a development line's
history statement, the saved history and the line its step edits back to.

usage: check_ddp_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits


def call_keywords(statement):
    call = ast.parse(statement).body[0].value
    out = {}
    for k in call.keywords:
        try:
            out[k.arg] = ast.literal_eval(k.value)
        except ValueError:
            out[k.arg] = ast.unparse(k.value)
    return out


def curve(v, power, base, rng):
    """base + range ((v - base) / range)^power in float32; v at or below the
    base stays."""
    v = np.asarray(v, dtype=np.float32)
    base, rng, power = np.float32(base), np.float32(rng), np.float32(power)
    d = (v - base).astype(np.float32)
    with np.errstate(all="ignore"):
        c = (base + rng * np.power((d / rng).astype(np.float32), power).astype(np.float32)).astype(np.float32)
    return np.where(d <= 0, v, c).astype(np.float32)


def replay(dlgreplay, env, src, line, out):
    if os.path.exists(out):
        os.remove(out)
    return subprocess.run([dlgreplay, src, line, out], env=env, capture_output=True, text=True, timeout=60)


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    failures = 0
    rng = np.random.default_rng(3)
    data = rng.uniform(50, 1000, (24, 32)).astype(np.float32)
    hdu = fits.PrimaryHDU(data)
    hdu.header["QO-LMIN1"] = 0.0
    hdu.header["QO-LMAX1"] = 1000.0
    src = os.path.join(work, "in.fits")
    hdu.writeto(src, overwrite=True)

    # Gamma alone: the curve over the source's minimum to maximum on the
    # pixels and on the levels of the line.
    out = os.path.join(work, "gamma.fits")
    line = "DDP LevelMin=100 LevelMax=900 Gamma=2"
    run = replay(dlgreplay, env, src, line, out)
    if run.returncode != 0:
        print("FAIL: %r ended with %d: %s" % (line, run.returncode, run.stderr))
        return 1
    text, statement = run.stdout.split("\n")[:2]
    if text != "デジタル現像/色彩強調/ガンマ調整 レベル補正最小値=100 レベル補正最大値=900 ガンマ調整値=2":
        print("FAIL: display text %r" % text)
        failures += 1
    got = call_keywords(statement) if "digital_development_misc" in statement else {}
    want = {"level_min": 100.0, "level_max": 900.0, "gamma": 2.0, "post_gamma": True, "channel_mask": [0, 1, 2]}
    if any(got.get(k) != v for k, v in want.items()) or "highlight" in got or "edge" in got:
        print("FAIL: the statement %r" % statement)
        failures += 1
    smin, smax = float(data.min()), float(data.max())
    model = curve(data, 0.5, smin, np.float32(smax) - np.float32(smin))
    saved = fits.getdata(out).astype(np.float32)
    if not np.allclose(saved, model, rtol=1e-6, atol=1e-4):
        print("FAIL: gamma pixels differ by up to %g" % np.abs(saved - model).max())
        failures += 1
    header = fits.getheader(out)
    levels = curve([100.0, 900.0], 0.5, smin, np.float32(smax) - np.float32(smin))
    have = (header.get("QO-LMIN1"), header.get("QO-LMAX1"))
    if not np.allclose(have, levels, rtol=1e-6):
        print("FAIL: levels %r, expected %r" % (have, levels))
        failures += 1

    # Development with the gamma after it: recorded, saved and edited back.
    out = os.path.join(work, "develop.fits")
    line = "DDP LevelMin=100 LevelMax=900 HighLight=400 Edge=1.5 Gamma=1.4 GammaAfterDDP=True"
    run = replay(dlgreplay, env, src, line, out)
    if run.returncode != 0:
        print("FAIL: %r ended with %d: %s" % (line, run.returncode, run.stderr))
        return failures + 1
    statement = run.stdout.split("\n")[1]
    got = call_keywords(statement) if "digital_development_misc" in statement else {}
    if got.get("highlight") != 400.0 or got.get("edge") != 1.5 or got.get("post_gamma") is not True:
        print("FAIL: the statement %r" % statement)
        failures += 1
    saved = fits.getdata(out).astype(np.float32)
    if not np.all(np.isfinite(saved)) or np.array_equal(saved, data):
        print("FAIL: the development left the pixels unchanged or not finite")
        failures += 1
    verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
    if verify.returncode != 0:
        print("FAIL: the saved history:", verify.stdout, verify.stderr)
        failures += 1
    edit = subprocess.run([dlgreplay, "--edit", out], env=env, capture_output=True, text=True, timeout=60)
    if edit.returncode != 0 or edit.stdout.strip() != line:
        print("FAIL: the step edits back to %r (%s)" % (edit.stdout.strip(), edit.stderr))
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
