#!/usr/bin/python3
"""dlgreplay's "PseudoColor" lines on a grey FITS file that astropy wrote:
the image becomes three planes mapped as the numpy model of the palettes
says, the display text, the history statement with the palette's
enumeration value, the saved history, and the line that editing the step
gives back.

usage: check_false_color_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "qorimg", "tests"))
from colortone_oracle import false_colour  # noqa: E402

LMIN, LMAX = 100.0, 3600.0
NAMES = ["RAINBOW1", "RAINBOW2", "BLUE", "CYAN", "CINNABAR", "BLACK_BODY"]
WORDS = ["Rainbow1", "Rainbow2", "BlueWhite", "CyanWhite", "RedWhite", "BlackBody"]


def model(work, data, mn, mx, palette, repeat):
    h, w = data.shape
    paths = {k: os.path.join(work, "model-%s.bin" % k) for k in ("in", "init", "mins", "ranges")}
    data.astype("<f4").tofile(paths["in"])
    np.zeros((3, h, w), "<f4").tofile(paths["init"])
    np.array([LMIN] * 3, "<f8").tofile(paths["mins"])
    np.array([LMAX - LMIN] * 3, "<f8").tofile(paths["ranges"])
    a = dict(paths, h=h, w=w, planes=3, left=0, top=0, right=w, bottom=h, smin=LMIN, srange=LMAX - LMIN,
             min=mn, max=mx, palette=palette, repeat=repeat)
    with np.errstate(all="ignore"):
        return false_colour(a)


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(4)
    h, w = 20, 24
    data = rng.uniform(0, 4000, (h, w)).astype(np.float32)
    hdu = fits.PrimaryHDU(data)
    hdu.header["QO-LMIN1"] = LMIN
    hdu.header["QO-LMAX1"] = LMAX
    src = os.path.join(work, "in.fits")
    hdu.writeto(src, overwrite=True)

    # (line, min, max, palette, repeat, display text or None)
    cases = [
        ("PseudoColor Min=300 Max=2900 Palette=RedWhite Repeat=2", 300.0, 2900.0, 4, 2,
         "疑似カラー 最小値=300 最大値=2900 パレット=赤-白 繰り返し=2"),
        ("PseudoColor Min=100 Max=3000 Palette=blackbody Repeat=1", 100.0, 3000.0, 5, 1, None),
        ("PseudoColor Min=50.5 Max=800 Palette=Grey Repeat=0", 50.5, 800.0, 0, 1, None),
        ("PseudoColor Min=0 Max=4000 Palette=CyanWhite Repeat=3", 0.0, 4000.0, 3, 3, None),
    ]
    failures = 0
    for i, (line, mn, mx, palette, repeat, shown) in enumerate(cases):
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
        got = {}
        if "pseudo_color" in statement:
            call = ast.parse(statement).body[0].value
            got = {k.arg: ast.unparse(k.value) for k in call.keywords}
        want = {"min": repr(mn), "max": repr(mx), "repeat": str(repeat)}
        if any(got.get(k) != v for k, v in want.items()) or \
                not got.get("palette", "").endswith("PseudoColorPalette." + NAMES[palette]):
            print("FAIL: the statement %r for %r" % (statement, line))
            failures += 1
        saved = fits.getdata(out).astype(np.float32)
        expected = model(work, data, mn, mx, palette, repeat)
        if saved.shape != expected.shape:
            print("FAIL: %r saved planes of shape %r" % (line, saved.shape))
            failures += 1
            continue
        diff = np.abs(saved.astype(np.float64) - expected)
        if not np.all(diff <= 1e-3 * (LMAX - LMIN)):
            print("FAIL: %r pixels differ by up to %g" % (line, diff.max()))
            failures += 1
        if np.allclose(saved[0], saved[1]) and palette != 0:
            print("FAIL: %r left the planes grey" % line)
            failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history:", verify.stdout, verify.stderr)
            failures += 1
        edit = subprocess.run([dlgreplay, "--edit", out], env=env, capture_output=True, text=True, timeout=60)
        back = "PseudoColor Min=%g Max=%g Palette=%s Repeat=%d" % (mn, mx, WORDS[palette], repeat)
        if edit.returncode != 0 or edit.stdout.strip() != back:
            print("FAIL: editing the step gave %r (%s), expected %r" % (edit.stdout, edit.stderr, back))
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
