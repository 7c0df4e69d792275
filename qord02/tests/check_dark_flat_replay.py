#!/usr/bin/python3
"""dlgreplay's "DarkFlat" lines on astropy-written FITS files against a
numpy model of the calibration: grey and colour lights, one-plane and
three-plane frames, with and without the flat's own dark, gamma and offset;
the display text, the recorded step, fitsverify and the saved history.

usage: check_dark_flat_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

H, W = 23, 29


def plane(frame, p):
    """The frame's plane for light plane p: its own for a colour frame, else
    its only one."""
    return frame[p] if frame.shape[0] == 3 else frame[0]


def model(light, dark, protect, flat, gamma, offset):
    """The calibration in float32 as the pass does it; offset in percent."""
    out = light.astype(np.float32).copy()
    use_flat = flat is not None
    for p in range(light.shape[0]):
        w = light[p].astype(np.float32)
        if dark is not None:
            r = w - plane(dark, p)
            w = r if protect else np.where(r < 0, np.float32(0), r)
        if use_flat:
            f = plane(flat, p).astype(np.float32)
            fmin, fmax = float(f.min()), float(f.max())
            if fmin == fmax:
                use_flat = False
            else:
                base = 2.0 * fmin - fmax

                def g(v):
                    if gamma == 1.0:
                        return v
                    return ((v - base) / (fmax - base)) ** gamma * (fmax - base) + base

                mean = np.float32(f.mean(dtype=np.float64))
                mg = np.float32(g(float(mean)))
                fv = g(f.astype(np.float64)).astype(np.float32)
                den = fv + mg * np.float32(offset / 100.0)
                w = np.where(den > 0, mg * w / np.where(den > 0, den, 1), w)
        out[p] = w
    return out


def write(path, data):
    fits.PrimaryHDU(data.astype(np.float32)).writeto(path, overwrite=True)
    return path


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    rng = np.random.default_rng(5)
    sky = rng.uniform(200, 900, (3, H, W)).astype(np.float32)
    dark3 = rng.uniform(0, 300, (3, H, W)).astype(np.float32)
    dark1 = dark3[:1].copy()
    flat3 = rng.uniform(800, 1200, (3, H, W)).astype(np.float32)
    flat1 = flat3[1:2].copy()
    fdark1 = rng.uniform(0, 950, (1, H, W)).astype(np.float32)  # some differences go below 0
    files = {name: write(os.path.join(work, name + ".fits"), data) for name, data in [
        ("grey", sky[:1]), ("colour", sky), ("dark1", dark1), ("dark3", dark3), ("flat1", flat1), ("flat3", flat3),
        ("fdark1", fdark1)]}

    def flat_minus(flat, fdark):
        return np.maximum(flat - plane(fdark, 0)[None, :, :], 0).astype(np.float32)

    cases = [
        ('DarkFlat DarkFile="%s" DarkProtectedMinusCountCheck=False' % files["dark1"],
         "grey", dark1, False, None, 1.0, 0.0, "dark_calibration"),
        ('DarkFlat DarkFile="%s" DarkProtectedMinusCountCheck=True' % files["dark3"],
         "colour", dark3, True, None, 1.0, 0.0, "dark_calibration"),
        ('DarkFlat DarkFile="%s" DarkProtectedMinusCountCheck=False FlatFile="%s" FlatGamma=0.8 FlatOffset=10'
         % (files["dark1"], files["flat3"]), "colour", dark1, False, flat3, 0.8, 10.0, "dark_flat_calibration"),
        ('DarkFlat DarkFile="" FlatFile="%s"' % files["flat1"], "colour", None, False, flat1, 1.0, 0.0,
         "flat_calibration"),
        ('DarkFlat DarkFile="%s" FlatFile="%s" FlatGamma=1.2 FlatOffset=-20 DarkForFlatFile="%s" '
         'DarkOfFlatProtectedMinusCountCheck=False' % (files["dark3"], files["flat1"], files["fdark1"]),
         "grey", dark3, False, flat_minus(flat1, fdark1), 1.2, -20.0, "dark_flat_calibration"),
    ]
    failures = 0
    for i, (line, light, dark, protect, flat, gamma, offset, step) in enumerate(cases):
        out = os.path.join(work, "out%d.fits" % i)
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run([dlgreplay, files[light], line, out], env=env, capture_output=True, text=True,
                             timeout=120)
        if run.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (line, run.returncode, run.stderr))
            failures += 1
            continue
        text, statement = run.stdout.split("\n")[:2]
        if not text.startswith("ダーク/フラット補正 ") or "DarkFile" in text:
            print("FAIL: display text %r" % text)
            failures += 1
        if ("." + step + "(") not in statement:
            print("FAIL: %r recorded %r" % (line, statement))
            failures += 1
        src = fits.getdata(files[light]).astype(np.float32)
        want = model(src, dark, protect, flat, gamma, offset)
        got = fits.getdata(out).astype(np.float32)
        if got.size == want.size:
            got = got.reshape(want.shape)
        if got.shape != want.shape or not np.allclose(got, want, rtol=2e-5, atol=2e-3):
            print("FAIL: %r pixels differ by up to %g" % (line, np.abs(got - want).max()))
            failures += 1
        verify = subprocess.run(["fitsverify", "-q", "-e", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: fitsverify", verify.stdout, verify.stderr)
            failures += 1
        saved = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if saved.returncode != 0:
            print("FAIL: the saved history:", saved.stdout, saved.stderr)
            failures += 1

    # A frame of another size is refused and nothing is written.
    small = write(os.path.join(work, "small.fits"), sky[:1, :5, :5])
    out = os.path.join(work, "refused.fits")
    run = subprocess.run([dlgreplay, files["grey"], 'DarkFlat DarkFile="%s"' % small, out], env=env,
                         capture_output=True, text=True, timeout=120)
    if run.returncode == 0 or os.path.exists(out):
        print("FAIL: a dark of another size was used")
        failures += 1
    print("%d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
