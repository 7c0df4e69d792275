#!/usr/bin/python3
"""dlgreplay with "Composite" lines on pairs of FITS files that astropy wrote:
integer shifts with the nearest neighbour against numpy, the display text,
the history statement (it parses as Python and names the method and the
shift) and the history block of the file written; lines whose target cannot
be read are refused.

usage: check_composite_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

LEVEL_MIN, LEVEL_MAX = 0.0, 1000.0
H, W = 40, 56


def shifted(b, sx, sy):
    """B moved by (sx, sy): destination (x, y) reads B at (x - sx, y - sy), 0 outside."""
    out = np.zeros_like(b)
    for y in range(H):
        for x in range(W):
            u, v = x - sx, y - sy
            if 0 <= u < W and 0 <= v < H:
                out[y, x] = b[v, u]
    return out


def line(target, method, sx, sy, extra=""):
    return ('Composite File="%s" Method=%s Shift=%d,%d Rotate=0, Size = 1 %sInterp=NearestNeighbor '
            'Align=RefPoint Points=-1,-1,-1,-1 Center=-1,-1' % (target, method, sx, sy, extra))


CASES = [
    # (method, sx, sy, extra pieces, expected from a and the moved b, method enumeration name)
    ("Add", 3, -2, "UseLevel=False ", lambda a, b: a + b, "ADD"),
    ("Avr", -5, 4, "UseLevel=False ", lambda a, b: (a + b) * np.float32(0.5), "MEAN"),
    ("Sub", 2, 1, "UseLevel=False KeepPositive=True ", lambda a, b: np.maximum(a - b, 0), "SUB"),
    ("Sub", 2, 1, "UseLevel=False KeepPositive=False ", lambda a, b: a - b, "SUB"),
    # Without the key the subtraction keeps positive values only.
    ("sub", 0, 3, "", lambda a, b: np.maximum(a - b, 0), "SUB"),
    ("Brighter", 1, 1, "UseLevel=False ", lambda a, b: np.maximum(a, b), "BRIGHTER"),
    ("Dimmer", 0, 0, "UseLevel=False ", lambda a, b: np.minimum(a, b), "DARKER"),
]


def write(path, data):
    hdu = fits.PrimaryHDU(data)
    hdu.header["QO-LMIN1"] = LEVEL_MIN
    hdu.header["QO-LMAX1"] = LEVEL_MAX
    hdu.writeto(path, overwrite=True)


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(5)
    failures = 0
    for i, (method, sx, sy, extra, expect, enum) in enumerate(CASES):
        a = rng.uniform(100, 900, (H, W)).astype(np.float32)
        b = rng.uniform(100, 900, (H, W)).astype(np.float32)
        src, tgt, out = (os.path.join(work, "%s%d.fits" % (n, i)) for n in ("a", "b", "out"))
        write(src, a)
        write(tgt, b)
        text = line(tgt, method, sx, sy, extra)
        run = subprocess.run([dlgreplay, src, text, out], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (text, run.returncode, run.stderr))
            failures += 1
            continue
        shown, statement = run.stdout.split("\n")[:2]
        if not shown.startswith("コンポジット ターゲット画像=") or "補間=ニアレストネイバー" not in shown:
            print("FAIL: display text %r" % shown)
            failures += 1
        try:
            call = ast.parse(statement).body[0].value
            name = call.func.id if hasattr(call.func, "id") else call.func.attr
            words = {k.arg: ast.unparse(k.value) for k in call.keywords}
        except (SyntaxError, IndexError, AttributeError):
            name, words = None, {}
        if name != "stack" or enum not in words.get("method", "") or words.get("shift_x") not in (str(sx), "%s.0" % sx):
            print("FAIL: %r recorded %r" % (text, statement))
            failures += 1
        saved = fits.getdata(out).astype(np.float32)
        want = expect(a, shifted(b, sx, sy)).astype(np.float32)
        if saved.shape != want.shape or not np.allclose(saved, want, rtol=0, atol=1e-3):
            print("FAIL: %r pixels differ by %g" % (text, np.abs(saved - want).max()))
            failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history of %r: %s %s" % (text, verify.stdout, verify.stderr))
            failures += 1
    # A target that cannot be read: nothing is processed, nothing written.
    src, out = os.path.join(work, "a-missing.fits"), os.path.join(work, "out-missing.fits")
    write(src, rng.uniform(100, 900, (H, W)).astype(np.float32))
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([dlgreplay, src, line(os.path.join(work, "none.fits"), "Add", 0, 0), out], env=env,
                         capture_output=True, text=True, timeout=60)
    if run.returncode == 0 or os.path.exists(out):
        print("FAIL: a line without a readable target was not refused")
        failures += 1
    if failures:
        sys.exit(1)
    print("ok: %d lines replayed, 1 refused" % len(CASES))


if __name__ == "__main__":
    main()
