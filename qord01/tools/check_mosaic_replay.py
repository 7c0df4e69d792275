#!/usr/bin/python3
"""dlgreplay with "Mosaic" lines on pairs of FITS files that astropy wrote:
the enlarged canvas and the pixels against numpy for integer shifts beyond
each edge (overlay, brighter, darker), the canvas of turned targets against
a numpy model of the corner transform, the display text and the history
statement (it parses as Python and names the step).

usage: check_mosaic_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import math
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

H, W = 30, 40          # the document image
TH, TW = 20, 24        # the target


def away(v):
    return math.ceil(v) if v >= 0 else math.floor(v)


def canvas(sx, sy, rotate):
    """Width, height and the document's offset of the enlarged canvas."""
    cx, cy = TW // 2, TH // 2
    if rotate == 0:
        l, t, r, b = sx, sy, TW + sx, TH + sy
    else:
        th = -rotate * np.pi / 180
        pts = np.array([(0, 0), (0, TH), (TW, 0), (TW, TH)], dtype=np.float64)
        dx, dy = pts[:, 0] - cx, cy - pts[:, 1]
        x = dx * np.cos(th) - dy * np.sin(th)
        y = dx * np.sin(th) + dy * np.cos(th)
        l, r = x.min() + cx + sx, x.max() + cx + sx
        t, b = cy - y.max() + sy, cy - y.min() + sy
    l, t, r, b = away(l), away(t), away(r), away(b)
    ul, ut, ur, ub = min(0, l), min(0, t), max(W, r), max(H, b)
    return ur - ul, ub - ut, -ul, -ut


def joined(a, b, sx, sy, combine):
    w, h, ox, oy = canvas(sx, sy, 0)
    out = np.zeros((h, w), np.float32)
    out[oy:oy + H, ox:ox + W] = a
    region = out[oy + sy:oy + sy + TH, ox + sx:ox + sx + TW]
    inside = np.zeros((h, w), bool)
    inside[oy:oy + H, ox:ox + W] = True
    base_inside = inside[oy + sy:oy + sy + TH, ox + sx:ox + sx + TW]
    region[...] = np.where(base_inside, combine(region, b), b)
    return out


CASES = [
    ("Overlay", -10, 5, lambda base, b: b, "OVERLAP"),
    ("Overlay", 30, -4, lambda base, b: b, "OVERLAP"),
    ("Brighter", 25, 15, np.maximum, "BRIGHT"),
    ("Dimmer", -3, -6, np.minimum, "DARK"),
]
TURNS = [(0, 0, 90), (-7, 3, 30), (20, 12, -45)]


def write(path, data):
    hdu = fits.PrimaryHDU(data)
    hdu.header["QO-LMIN1"] = 0.0
    hdu.header["QO-LMAX1"] = 1000.0
    hdu.writeto(path, overwrite=True)


def run(dlgreplay, env, src, text, out):
    return subprocess.run([dlgreplay, src, text, out], env=env, capture_output=True, text=True, timeout=60)


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(7)
    failures = 0
    lines = [(m, sx, sy, 0, f, e) for m, sx, sy, f, e in CASES] + [("Overlay", sx, sy, r, None, "OVERLAP")
                                                                  for sx, sy, r in TURNS]
    for i, (method, sx, sy, rotate, combine, enum) in enumerate(lines):
        a = rng.uniform(100, 900, (H, W)).astype(np.float32)
        b = rng.uniform(100, 900, (TH, TW)).astype(np.float32)
        src, tgt, out = (os.path.join(work, "%s%d.fits" % (n, i)) for n in ("a", "b", "out"))
        write(src, a)
        write(tgt, b)
        text = ('Mosaic File="%s" Method=%s Shift=%d,%d Rotate=%g UseLevel=False TransparentColor=0,0,0'
                % (tgt, method, sx, sy, rotate))
        r = run(dlgreplay, env, src, text, out)
        if r.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (text, r.returncode, r.stderr))
            failures += 1
            continue
        shown, statement = r.stdout.split("\n")[:2]
        if not shown.startswith("モザイク合成 ターゲット画像="):
            print("FAIL: display text %r" % shown)
            failures += 1
        try:
            call = ast.parse(statement).body[0].value
            name = call.func.id if hasattr(call.func, "id") else call.func.attr
            words = {k.arg: ast.unparse(k.value) for k in call.keywords}
        except (SyntaxError, IndexError, AttributeError):
            name, words = None, {}
        if name != "mosaic" or enum not in words.get("method", ""):
            print("FAIL: %r recorded %r" % (text, statement))
            failures += 1
        saved = fits.getdata(out).astype(np.float32)
        w, h, _, _ = canvas(sx, sy, rotate)
        if saved.shape != (h, w):
            print("FAIL: %r wrote %s, expected %s" % (text, saved.shape, (h, w)))
            failures += 1
        elif combine is not None:
            want = joined(a, b, sx, sy, combine)
            if not np.allclose(saved, want, rtol=0, atol=1e-3):
                print("FAIL: %r pixels differ by %g" % (text, np.abs(saved - want).max()))
                failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history of %r: %s %s" % (text, verify.stdout, verify.stderr))
            failures += 1
    src, out = os.path.join(work, "a-missing.fits"), os.path.join(work, "out-missing.fits")
    write(src, rng.uniform(100, 900, (H, W)).astype(np.float32))
    if os.path.exists(out):
        os.remove(out)
    r = run(dlgreplay, env, src, 'Mosaic File="%s" Method=Overlay Shift=0,0 Rotate=0' % os.path.join(work, "none.fits"),
            out)
    if r.returncode == 0 or os.path.exists(out):
        print("FAIL: a line without a readable target was not refused")
        failures += 1
    if failures:
        sys.exit(1)
    print("ok: %d lines replayed, 1 refused" % len(lines))


if __name__ == "__main__":
    main()
