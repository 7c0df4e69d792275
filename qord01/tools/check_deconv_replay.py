#!/usr/bin/python3
"""dlgreplay's "Deconv" lines on FITS files that astropy wrote: the three
methods each leave one step of their identifier with the line's values
(the readout noise as "noise" of Richardson-Lucy), "auto_level" only when
on, readable texts as the line's pieces replaced in order, the saved
history valid, pixels changed inside and finite; a refused line (a radius
of 0) ends with failure and writes nothing.

usage: check_deconv_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits


def keywords(statement):
    call = ast.parse(statement).body[0].value
    return {k.arg: ast.literal_eval(k.value) for k in call.keywords}


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    h, w = 40, 48
    yy, xx = np.mgrid[0:h, 0:w]
    sky = 200.0 + 0.5 * xx
    for cx, cy in ((12, 10), (30, 22), (40, 8)):
        sky = sky + 3000.0 * np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / 4.0)
    src = os.path.join(work, "stars.fits")
    fits.PrimaryHDU(sky.astype(np.float32)).writeto(src, overwrite=True)

    failures = 0
    cases = [
        ("Deconv Method=Wiener PSFRadius=1.5 Gamma=0.01 AutoLevel=False", "deconvolution_wiener",
         {"radius": 1.5, "gamma": 0.01},
         "画像復元 種類=ウィーナー PSF半径=1.5 ガンマ=0.01 自動レベル調整=オフ"),
        ("Deconv Method=MEM PSFRadius=1.5 Noise=0.1 MaxRepeat=3 AutoLevel=True", "deconvolution_mem",
         {"radius": 1.5, "noise": 0.1, "iteration": 3, "auto_level": True},
         "画像復元 種類=最大エントロピー法 PSF半径=1.5 ノイズ=0.1 最大繰り返し回数=3 自動レベル調整=オン"),
        ("Deconv Method=LR PSFRadius=1.5 MaxRepeat=3 ADGain=1.5 ReadOutNoise=10 AutoLevel=False",
         "deconvolution_lucy", {"radius": 1.5, "adu": 1.5, "noise": 10.0, "iteration": 3},
         "画像復元 種類=ルーシー&リチャードソン法 PSF半径=1.5 最大繰り返し回数=3 AD変換ゲイン=1.5 "
         "リードアウトノイズ=10 自動レベル調整=オフ"),
    ]
    for i, (line, op, want, readable) in enumerate(cases):
        out = os.path.join(work, "out%d.fits" % i)
        if os.path.exists(out):
            os.remove(out)
        r = subprocess.run([dlgreplay, src, line, out], env=env, capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (line, r.returncode, r.stderr))
            failures += 1
            continue
        text, statement = r.stdout.split("\n")[:2]
        if text != readable:
            print("FAIL: readable text %r" % text)
            failures += 1
        if op not in statement or keywords(statement) != want:
            print("FAIL: statement %r" % statement)
            failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history of %r: %s %s" % (line, verify.stdout, verify.stderr))
            failures += 1
        got = fits.getdata(out).astype(np.float64)
        if not np.all(np.isfinite(got)) or np.abs(got - sky).max() < 1.0:
            print("FAIL: %r left the pixels unchanged or not finite" % line)
            failures += 1

    out = os.path.join(work, "refused.fits")
    if os.path.exists(out):
        os.remove(out)
    r = subprocess.run([dlgreplay, src, "Deconv Method=Blind PSFRadius=-2", out], env=env, capture_output=True,
                       text=True, timeout=120)
    if r.returncode == 0 or os.path.exists(out):
        print("FAIL: a refused line reported success (%d)" % r.returncode)
        failures += 1
    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
