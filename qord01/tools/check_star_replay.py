#!/usr/bin/python3
"""dlgreplay's "NebulaSmooth", "NlMeansDenoise", "StarRemoval",
"GuideErrorCanceller", "StarSharp" and "StarEnhance" lines on FITS files
that astropy wrote: the readable texts, the recorded steps' values (each
statement parses as Python; fitsverify-clean saved history), and the runs
that must leave the pixels as they were: a guide-error strength of 0, a
non-local-means threshold that excludes every pixel and a star removal
that finds no star.

usage: check_star_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits


def keywords(statement):
    """The call's keywords; enumeration values as their source text."""
    call = ast.parse(statement).body[0].value
    out = {}
    for k in call.keywords:
        try:
            out[k.arg] = ast.literal_eval(k.value)
        except ValueError:
            out[k.arg] = ast.unparse(k.value)
    return out


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    h, w = 36, 40
    yy, xx = np.mgrid[0:h, 0:w]
    sky = (100.0 + 0.5 * xx + 0.3 * yy).astype(np.float32)
    stars = sky.copy()
    for cy, cx in ((9, 10), (20, 28), (27, 15)):
        stars[(yy - cy) ** 2 + (xx - cx) ** 2 <= 4] = 3000.0
    grey = os.path.join(work, "stars.fits")
    fits.PrimaryHDU(stars).writeto(grey, overwrite=True)
    plain = os.path.join(work, "sky.fits")
    fits.PrimaryHDU(sky).writeto(plain, overwrite=True)
    colour = os.path.join(work, "colour.fits")
    fits.PrimaryHDU(np.stack([stars, stars * 0.8, stars * 0.6])).writeto(colour, overwrite=True)

    failures = []

    def run(source, line, name):
        out = os.path.join(work, name + ".fits")
        if os.path.exists(out):
            os.remove(out)
        r = subprocess.run([dlgreplay, source, line, out], env=env, capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            failures.append("%r ended with %d: %s" % (line, r.returncode, r.stderr))
            return None, None, None
        text, statement = r.stdout.split("\n")[:2]
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            failures.append("the saved history of %r: %s %s" % (line, verify.stdout, verify.stderr))
        return text, statement, fits.getdata(out).astype(np.float64)

    def expect(cond, message):
        if not cond:
            failures.append(message)

    rows = [
        (grey, "GuideErrorCanceller Size=3 Angle=-30 Mul=0.5 Strength=0", "guide_error_correction",
         {"radius": 3.0, "angle": -30.0, "brighter": 0.5, "strength": 0.0},
         "ガイドエラー補正 大きさ=3 向き=-30 黒縁抑制=0.5 強さ=0", True),
        (grey, "NlMeansDenoise H=5 BrightnessThreshold=0 BrightnessBlurRadius=0 ", "nl_means_denoise",
         {"strength": 5.0, "threshold": 0.0, "radius": 0.0},
         "ノンローカル平均ノイズ低減 強さ=5 明るさのしきい値=0 しきい値のぼかし半径=0 ", True),
        # A script's threshold is taken unclamped: above the display maximum
        # no pixel of the smooth sky counts as a star.
        (plain, "StarRemoval EdgeDetection=100 BrightnessThreshold=101 MaskSize=1 InpaintRadius=3 "
         "CreateStars=FALSE CreateStarsMethod=0", "star_removal", {"edge_detection": 100, "mask_size": 1},
         "スター分離 エッジ検出感度=100 明るさしきい値=101 マスク拡張サイズ=1 サンプリング半径=3 "
         "スター画像作成=なし スター画像作成方法=減算", True),
        (colour, "NebulaSmooth Radius=2,3,4 Mask=None,Medium,Large Threshold=5,6,7", "nebula_smoothing",
         {"radius": [2.0, 3.0, 4.0], "threshold": [5.0, 6.0, 7.0]},
         "ネビュラスムース 半径=2,3,4 マスク=なし,中,大 しきい値=5,6,7", False),
        (grey, "StarSharp StarSize=0.8 Threshold=5 Radius=3 KeepStarCore=False", "star_sharp",
         {"radius": 3.0, "size": 0.8, "threshold": 5.0, "leave_center": False},
         "スターシャープ 大きさ=0.8 しきい値=5 半径=3 星の芯=残さない", False),
        (colour, "StarEnhance Value=2,2,2 Range=1.5,1.5,1.5 Threshold=10,10,10", "star_enhance",
         {"radius": 1.5, "weight": 2.0, "threshold": 10.0}, "スターエンハンス 加算係数=2,2,2 範囲=1.5,1.5,1.5 しきい値=10,10,10",
         False),
    ]
    for source, line, operation, values, readable, same in rows:
        text, statement, got = run(source, line, operation)
        if got is None:
            continue
        expect(text == readable, "readable text %r for %r" % (text, line))
        kw = keywords(statement) if operation in statement else {}
        for k, v in values.items():
            expect(kw.get(k) == v, "%s=%r in %r" % (k, kw.get(k), statement))
        before = fits.getdata(source).astype(np.float64)
        if same:
            expect(np.array_equal(got, before), "%r changed the pixels by up to %g" %
                   (line, np.abs(got - before).max()))
        else:
            expect(not np.array_equal(got, before), "%r changed nothing" % line)
    # The nebula smoothing names its mask sizes by their registered names.
    _, statement, _ = run(colour, "NebulaSmooth Radius=2,3,4 Mask=None,Medium,Large Threshold=5,6,7", "names")
    expect(statement and "MaskSize.NONE" in statement and "MaskSize.LARGE" in statement,
           "mask sizes in %r" % statement)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
