#!/usr/bin/python3
"""dlgreplay's "BayerToRGB" line on float mosaics that astropy wrote: the
display text, the development's history statement (parsed as Python) with
the chosen pattern and the manual gains laid out over its sites, a saved
file of three planes that astropy verifies; a colour image is refused.

usage: check_bayer_replay.py DLGREPLAY WORKDIR
"""
import ast
import os
import subprocess
import sys
import warnings

import numpy as np
from astropy.io import fits

LINE = ("BayerToRGB Output=Color PixelOrder=GRBG WhiteBalance=True WBMethod=Linear WBMode=Manual "
        "WBModeValue=2,1,0.5 SubMinCount=Non CorrectByThumbnail=False")
SHOWN = ("ベイヤー・RGB変換 出力=カラー画像 配列=ベイヤー(GRBG)  WB調整(方式)=線形  WB調整(値・手動)=2,1,0.5 "
         "最小値減算=しない サムネイル色調=なし")


def main():
    dlgreplay, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    rng = np.random.default_rng(4)
    mosaic = rng.uniform(100, 4000, size=(30, 40)).astype(np.float32)
    src = os.path.join(work, "mosaic.fits")
    hdu = fits.PrimaryHDU(mosaic)
    hdu.header["BAYERPAT"] = "RGGB"
    hdu.writeto(src, overwrite=True)
    out = os.path.join(work, "out.fits")
    run = subprocess.run([dlgreplay, src, LINE, out], capture_output=True, env=env, timeout=120)
    text = run.stdout.decode()
    if run.returncode != 0:
        sys.exit("FAIL: the replay failed: %s" % run.stderr.decode())
    lines = text.splitlines()
    if lines[0] != SHOWN:
        sys.exit("FAIL: display text %r, expected %r" % (lines[0], SHOWN))
    statement = lines[1].split(" = ", 1)[1]
    call = ast.parse(statement).body[0].value
    if ast.unparse(call.func) != "lumivex.processing.bayer_to_rgb":
        sys.exit("FAIL: statement %r" % statement)
    kw = {k.arg: k.value for k in call.keywords}
    if ast.unparse(kw["cfa"]) != "lumivex.CFAPattern.GRBG":
        sys.exit("FAIL: pattern %s" % ast.unparse(kw["cfa"]))
    if ast.literal_eval(kw["cfa_gain"]) != [1.0, 2.0, 0.5, 1.0]:
        sys.exit("FAIL: gains %s, expected green, red, blue, green" % ast.unparse(kw["cfa_gain"]))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(out) as hdul:
            hdul.verify("exception")
            if hdul[0].data.ndim != 3 or hdul[0].data.shape[0] != 3:
                sys.exit("FAIL: saved shape %s" % (hdul[0].data.shape,))

    colour = os.path.join(work, "colour.fits")
    fits.PrimaryHDU(np.stack([mosaic] * 3)).writeto(colour, overwrite=True)
    refused = subprocess.run([dlgreplay, colour, LINE, os.path.join(work, "colour-out.fits")], capture_output=True,
                             env=env, timeout=120)
    if refused.returncode == 0:
        sys.exit("FAIL: a colour image was developed again")
    print("ok:", statement[:120])


if __name__ == "__main__":
    main()
