#!/usr/bin/python3
"""dlgreplay on FITS files that astropy wrote: the display text and the
history statement it prints, the display levels the written file holds, the pixels it keeps and the history block of
the file it writes (every statement parses as Python).

usage: check_dlgreplay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits


def call_keywords(statement):
    """The keyword values of the statement's call, as Python literals."""
    tree = ast.parse(statement)
    call = tree.body[0].value
    return {k.arg: ast.literal_eval(k.value) for k in call.keywords}


CASES = [
    # (planes, line, display text, expected min, max, gamma parameters,
    #  the line the dialog records when the saved step is edited)
    (1, "Level Min=10 Max=200 Gamma=1.5 ", "レベル調整 最小値=10 最大値=200 ガンマ=1.5 ", 10.0, 200.0, 1.5,
     "Level Min=10 Max=200 Gamma=1.5 "),
    (3, "level min=1,2,3 max=100,200,300 gamma=1,2,0.5 ", "level min=1,2,3 max=100,200,300 gamma=1,2,0.5 ",
     [1.0, 1.0, 2.0, 3.0], [100.0, 100.0, 200.0, 300.0], [1.0, 1.0, 2.0, 0.5],
     # reopened in the RGB view: the linked levels carry to the channels,
     # which all take slot 0's gamma
     "Level Min=1,2,3 Max=100,200,300 Gamma=1,1,1 "),
    (1, "Level Min=0.1 Max=3e+05 Gamma=0.33 ", "レベル調整 最小値=0.1 最大値=3e+05 ガンマ=0.33 ", 0.1, 3e5, 0.33,
     "Level Min=0.1 Max=300000 Gamma=0.33 "),
]


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    failures = 0
    rng = np.random.default_rng(4)
    for i, (planes, line, shown, mn, mx, gamma, edited) in enumerate(CASES):
        shape = (48, 64) if planes == 1 else (planes, 48, 64)
        data = rng.uniform(0, 1000, shape).astype(np.float32)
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
        if "set_level" not in statement:
            print("FAIL: the last statement %r is not the level step" % statement)
            failures += 1
            continue
        got = call_keywords(statement)
        for key, want in (("min", mn), ("max", mx), ("gamma", gamma)):
            if got.get(key) != want:
                print("FAIL: %s=%r in %r, expected %r" % (key, got.get(key), statement, want))
                failures += 1
        header = fits.getheader(out)
        per_plane = lambda v: [v] * planes if not isinstance(v, list) else v[1:]
        for key, want in (("QO-LMIN", mn), ("QO-LMAX", mx), ("QO-LGMM", gamma)):
            stored = [header.get("%s%d" % (key, p + 1)) for p in range(planes)]
            if stored != per_plane(want):
                print("FAIL: %s cards %r, expected %r" % (key, stored, per_plane(want)))
                failures += 1
        saved = fits.getdata(out).astype(np.float32)
        if saved.shape != data.shape or not np.array_equal(saved, data):
            print("FAIL: the pixels changed (%s, %s)" % (saved.shape, data.shape))
            failures += 1
        # The saved step read back as the dialog that edits it records it.
        edit = subprocess.run([dlgreplay, "--edit", out], env=env, capture_output=True, text=True, timeout=60)
        if edit.returncode != 0 or edit.stdout != edited + "\n":
            print("FAIL: --edit gave %r (%d: %s), expected %r" % (edit.stdout, edit.returncode, edit.stderr, edited))
            failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history:", verify.stdout, verify.stderr)
            failures += 1
    if failures:
        sys.exit(1)
    print("ok: %d lines replayed" % len(CASES))


if __name__ == "__main__":
    main()
