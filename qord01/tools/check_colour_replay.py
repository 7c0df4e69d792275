#!/usr/bin/python3
"""dlgreplay's "BrightCont", "ColorBalance" and "ColorLevelBalance" lines on
FITS files that astropy wrote, against numpy models of the brightness and
contrast and the colour balance operations and of the level division: the
display text, the history statement, the pixels, the display levels and the
saved history; a level balance on one plane is refused.

usage: check_colour_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits


def call_keywords(statement):
    """The keyword values as Python literals; other values (enumerations)
    as their text."""
    call = ast.parse(statement).body[0].value
    out = {}
    for k in call.keywords:
        try:
            out[k.arg] = ast.literal_eval(k.value)
        except ValueError:
            out[k.arg] = ast.unparse(k.value)
    return out


def balance_model(data, lmin, lmax, rgb):
    """Each colour plane shifted by its percent of plane 0's range."""
    unit = np.float32(float(np.float32(lmax[0] - lmin[0])) / 100.0)
    out = data.astype(np.float32).copy()
    for p in range(out.shape[0]):
        out[p] = out[p] + np.float32(rgb[min(p, 2)]) * unit
    return out.astype(np.float64)


def model(data, lmin, lmax, brightness, contrast):
    """The operation on the display scale: the mean level of the colour
    planes (or of plane 0) is the pivot of the contrast."""
    planes = data.reshape((-1,) + data.shape[-2:]).astype(np.float64)
    used = planes[:3] if planes.shape[0] >= 3 else planes[:1]
    means = [(p.mean() - lmin[i]) / (lmax[i] - lmin[i]) * 255.0 for i, p in enumerate(used)]
    pivot = float(np.float32(np.mean(np.float32(means))))
    out = np.empty_like(planes)
    for i, p in enumerate(planes):
        rng = lmax[i] - lmin[i]
        v = (p - lmin[i]) * 255.0 / rng
        out[i] = ((v - pivot) * contrast[i] / 256.0 + brightness[i] + v) * rng / 255.0 + lmin[i]
    return out.reshape(data.shape)


CASES = [
    # (planes, line, display text, brightness by plane, contrast by plane, recorded as arrays)
    (1, "BrightCont Brightness=12.5 Contrast=-3", "明るさ/コントラスト 明るさ=12.5 コントラスト=-3",
     [12.5], [-3], False),
    (3, "BrightCont contrast=40 BRIGHTNESS=-20", "明るさ/コントラスト contrast=40 BRIGHTNESS=-20",
     [-20] * 3, [40] * 3, False),
    (3, "BrightCont Brightness=10,20 Contrast=5,-150,7,99", "明るさ/コントラスト 明るさ=10,20 コントラスト=5,-150,7,99",
     [10, 20, 0], [5, -100, 7], True),
    (3, "BrightCont Brightness=10 Contrast=1,2,3", "明るさ/コントラスト 明るさ=10 コントラスト=1,2,3",
     [0, 0, 0], [1, 2, 3], True),
]

BALANCE = [
    # (planes, line, display text, red green blue, unused, unused)
    (3, "ColorBalance R=10 G=-2.5 B=150", "カラーバランス 赤=10 緑=-2.5 青=150", [10, -2.5, 100], None, False),
    (3, "colorbalance g=7", "colorbalance g=7", [0, 7, 0], None, False),
]


def level_balance(dlgreplay, check_saved, work, env, rng):
    """Levels given in the input's cards, divided by the factors; pixels kept."""
    failures = 0
    lmin, lmax = [10.0, 20.0, 30.0], [200.0, 300.0, 800.0]
    for i, (planes, line, shown, factors) in enumerate((
            (3, "ColorLevelBalance WhiteBalance=none R=2 G=0 B=0.5",
             "カラーレベルバランス ホワイトバランス調整=none 赤=2 緑=0 青=0.5", [2, 0, 0.5]),
            (3, "colorlevelbalance r=4 b=0.8", "colorlevelbalance r=4 b=0.8", [2, 1, 0.8]),
            (1, "ColorLevelBalance R=2", None, None))):
        shape = (planes, 24, 32) if planes > 1 else (24, 32)
        data = rng.uniform(0, 1000, shape).astype(np.float32)
        hdu = fits.PrimaryHDU(data)
        for p in range(planes):
            hdu.header["QO-LMIN%d" % (p + 1)] = lmin[p]
            hdu.header["QO-LMAX%d" % (p + 1)] = lmax[p]
        src = os.path.join(work, "lb-in%d.fits" % i)
        out = os.path.join(work, "lb-out%d.fits" % i)
        hdu.writeto(src, overwrite=True)
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run([dlgreplay, src, line, out], env=env, capture_output=True, text=True, timeout=60)
        if shown is None:
            if run.returncode == 0 or os.path.exists(out):
                print("FAIL: %r on one plane was not refused" % line)
                failures += 1
            continue
        if run.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (line, run.returncode, run.stderr))
            failures += 1
            continue
        text, statement = run.stdout.split("\n")[:2]
        if text != shown:
            print("FAIL: display text %r, expected %r" % (text, shown))
            failures += 1
        got = call_keywords(statement) if "color_level_balance" in statement else {}
        if [got.get(k) for k in ("red", "green", "blue")] != [float(f) for f in factors]:
            print("FAIL: the statement %r, expected the factors %r" % (statement, factors))
            failures += 1
        header = fits.getheader(out)
        for p in range(3):
            f = np.float32(factors[p])
            want = (lmin[p], lmax[p]) if f == 0 else (float(np.float32(lmin[p]) / f), float(np.float32(lmax[p]) / f))
            have = (header.get("QO-LMIN%d" % (p + 1)), header.get("QO-LMAX%d" % (p + 1)))
            if not np.allclose(have, want, rtol=1e-6):
                print("FAIL: %r: plane %d levels %r, expected %r" % (line, p, have, want))
                failures += 1
        if not np.array_equal(fits.getdata(out).astype(np.float32), data):
            print("FAIL: %r changed the pixels" % line)
            failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history:", verify.stdout, verify.stderr)
            failures += 1
    return failures


def matrix(dlgreplay, work, env, rng):
    """The identity matrix keeps the pixels and is recorded with its nine
    values; a grey image is refused."""
    failures = 0
    line = "MatrixColor Matrix=1,0,0,0,1,0,0,0,1 Normalize=False Strength=0.50"
    for planes in (3, 1):
        shape = (planes, 24, 32) if planes > 1 else (24, 32)
        data = rng.uniform(0, 1000, shape).astype(np.float32)
        src = os.path.join(work, "mx-in%d.fits" % planes)
        out = os.path.join(work, "mx-out%d.fits" % planes)
        fits.PrimaryHDU(data).writeto(src, overwrite=True)
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run([dlgreplay, src, line, out], env=env, capture_output=True, text=True, timeout=60)
        if planes == 1:
            if run.returncode == 0 or os.path.exists(out):
                print("FAIL: %r on a grey image was not refused" % line)
                failures += 1
            continue
        if run.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (line, run.returncode, run.stderr))
            failures += 1
            continue
        text, statement = run.stdout.split("\n")[:2]
        if text != "マトリクス色彩補正 行列=1,0,0,0,1,0,0,0,1 正規化=行わない 強さ=0.50":
            print("FAIL: display text %r" % text)
            failures += 1
        got = call_keywords(statement) if "color_adjustment" in statement else {}
        if got.get("matrix") != [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0] or got.get("strength") != 0.5:
            print("FAIL: the statement %r" % statement)
            failures += 1
        saved = fits.getdata(out).astype(np.float64)
        if not np.allclose(saved, data, rtol=1e-5, atol=1e-3):
            print("FAIL: the identity changed the pixels by up to %g" % np.abs(saved - data).max())
            failures += 1
    return failures


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    failures = 0
    rng = np.random.default_rng(7)
    cases = [("brightness_adjustment",) + c for c in CASES] + [("color_balance",) + c for c in BALANCE]
    for i, (operation, planes, line, shown, bright, contrast, arrays) in enumerate(cases):
        shape = (40, 56) if planes == 1 else (planes, 40, 56)
        # A different range per plane, so that the levels matter.
        scale = np.array([1000.0, 300.0, 4000.0])[:planes].reshape((-1, 1, 1))
        data = (rng.uniform(0, 1, (planes, 40, 56)) * scale + 50).astype(np.float32).reshape(shape)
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
        got = call_keywords(statement)
        if operation == "color_balance":
            want = dict(zip(("red", "green", "blue"), (float(v) for v in bright)))
        else:
            want = {"brightness": [float(v) for v in bright] if arrays else float(bright[0]),
                    "contrast": [float(v) for v in contrast] if arrays else float(contrast[0])}
        for key in want:
            if got.get(key) != want[key]:
                print("FAIL: %s=%r in %r, expected %r" % (key, got.get(key), statement, want[key]))
                failures += 1
        header = fits.getheader(out)
        lmin = [header["QO-LMIN%d" % (p + 1)] for p in range(planes)]
        lmax = [header["QO-LMAX%d" % (p + 1)] for p in range(planes)]
        if operation == "color_balance":
            expected = balance_model(data, lmin, lmax, bright)
        else:
            expected = model(data, lmin, lmax, bright * (planes // len(bright)),
                             contrast * (planes // len(contrast)))
        saved = fits.getdata(out).astype(np.float64)
        tol = 1e-5 * max(lmax[p] - lmin[p] for p in range(planes))
        if saved.shape != data.shape or not np.allclose(saved, expected, rtol=1e-5, atol=tol):
            print("FAIL: %r: pixels differ from the model by up to %g" % (line, np.abs(saved - expected).max()))
            failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history:", verify.stdout, verify.stderr)
            failures += 1
    failures += level_balance(dlgreplay, check_saved, work, env, rng)
    failures += matrix(dlgreplay, work, env, rng)
    if failures:
        sys.exit(1)
    print("ok: %d lines" % len(cases))


if __name__ == "__main__":
    main()
