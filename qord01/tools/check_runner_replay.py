#!/usr/bin/python3
"""dlgreplay with the commands of the dialog-less runner on FITS files that
astropy wrote: the pixels against numpy (the file's first row is the
program's line 0, the top of the screen), the display text, the history
statement it prints and the history block of the file it writes.

usage: check_runner_replay.py DLGREPLAY CHECK_SAVED_HISTORY WORKDIR
"""
import ast
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

LEVEL_MIN, LEVEL_MAX = 0.0, 1000.0


def spatial(f):
    """f applied to the (line, column) axes of a grey or colour cube."""
    return lambda a: f(a) if a.ndim == 2 else np.stack([f(p) for p in a])


def block_sums(a, bx, by):
    """Sums of bx x by blocks; the size rounded down."""
    h, w = a.shape[0] // by, a.shape[1] // bx
    blocks = a[: h * by, : w * bx].astype(np.float64).reshape(h, by, w, bx)
    return blocks.sum(axis=(1, 3))


CASES = [
    # (planes, line, display text, expected pixels, history step)
    (1, "Rotate180", "180度回転", spatial(lambda a: np.rot90(a, 2)), "rotate180"),
    (3, "Rotate180", "180度回転", spatial(lambda a: np.rot90(a, 2)), "rotate180"),
    (1, "Rotate90 Mode=CW", "90度回転 方向=時計回り", spatial(lambda a: np.rot90(a, -1)), "rotate90"),
    (1, "rotate90 mode=ccw", "rotate90 mode=ccw", spatial(lambda a: np.rot90(a, 1)), "rotate90"),
    (3, "Rotate90 Mode=CCW", "90度回転 方向=反時計回り", spatial(lambda a: np.rot90(a, 1)), "rotate90"),
    (1, "Flip Mode=Vertical", "画像反転 方向=上下", spatial(lambda a: np.flip(a, 0)), "flip"),
    (3, "Flip Mode=Horizontal", "画像反転 方向=左右", spatial(lambda a: np.flip(a, 1)), "flip"),
    (1, "InverseColor", "階調反転",
     lambda a: (np.float32(LEVEL_MIN) + np.float32(LEVEL_MAX)) - a, "invert"),
    (1, "ToColor", "カラーモード", lambda a: np.stack([a, a, a]), "to_color"),
    (3, "ToGrayscale", "モノクロモード", None, "to_gray"),
    (1, "Calc Value=300 Operator=Sub", "演算 値=300 方法=減算",
     lambda a: np.maximum(a - np.float32(300), np.float32(0)), "arithmetic_calculation"),
    (1, "Calc Value=300 Operator=sub NegativeToZero=False", "演算 値=300 方法=sub 0以下=そのまま",
     lambda a: a - np.float32(300), "arithmetic_calculation"),
    (3, "Calc Value=12.5 Operator=Add", "演算 値=12.5 方法=加算", lambda a: a + np.float32(12.5),
     "arithmetic_calculation"),
    (1, "Calc Value=0.5 Operator=Mul", "演算 値=0.5 方法=乗算", lambda a: a * np.float32(0.5),
     "arithmetic_calculation"),
    (1, "Calc Value=4 Operator=Div", "演算 値=4 方法=除算", lambda a: a / np.float32(4), "arithmetic_calculation"),
    (1, "Rotate Angle=90 KeepSize=True Interp=Bicubic", "回転 角度=時計回り90 画像サイズ=変更しない 補間=バイキュービック",
     spatial(lambda a: np.rot90(a, -1)), "rotate90"),
    (3, "Rotate Angle=-90 KeepSize=False Interp=Bilinear", "回転 角度=反時計回り90 画像サイズ=拡大する 補間=バイリニア",
     spatial(lambda a: np.rot90(a, 1)), "rotate90"),
    (1, "Rotate Angle=180", "回転 角度=時計回り180", spatial(lambda a: np.rot90(a, 2)), "rotate180"),
    # Without a main window the background is black.
    (1, "Resize Width=70 Height=50 Orientation=TopLeft", "画像サイズ 幅=70 高さ=50 配置=左上",
     lambda a: np.pad(a, ((0, 2), (0, 6))), "resize"),
    (3, "Resize Width=70 Height=50 Orientation=bottomright", "画像サイズ 幅=70 高さ=50 配置=bottomright",
     spatial(lambda a: np.pad(a, ((2, 0), (6, 0)))), "resize"),
    (1, "Resize Width=60 Height=40 Orientation=TopLeft", "画像サイズ 幅=60 高さ=40 配置=左上", lambda a: a[:40, :60],
     "resize"),
    (1, "Resolution Width=32 Height=24 Unit=Pixel AspectRatio=Fix Method=Bilinear",
     "画像解像度 幅=32 高さ=24 単位=ピクセル 縦横比=固定 方法=バイリニア", (24, 32), "change_resolution"),
    (3, "Resolution Width=50 Height=25 Unit=% AspectRatio=Free Method=NearestNeighbor",
     "画像解像度 幅=50 高さ=25 単位=% 縦横比=自由 方法=ニアレストネイバー", (3, 12, 32), "change_resolution"),
    (1, "Resolution Width=16 Height=16 Unit=Pixel Method=None",
     "画像解像度 幅=16 高さ=16 単位=ピクセル 方法=None", (16, 16), "change_resolution"),
    (1, "Scroll Toward=Top Pixel=5", "スクロール 方向=上 移動量=5", spatial(lambda a: np.roll(a, -5, axis=0)), "roll"),
    (1, "Scroll Toward=bottom Pixel=5", "スクロール 方向=bottom 移動量=5", spatial(lambda a: np.roll(a, 5, axis=0)),
     "roll"),
    (3, "Scroll Toward=Right Pixel=7", "スクロール 方向=右 移動量=7", spatial(lambda a: np.roll(a, 7, axis=1)), "roll"),
    (1, "Scroll Toward=Left Pixel=70", "スクロール 方向=左 移動量=70", spatial(lambda a: np.roll(a, -70, axis=1)),
     "roll"),
    (1, "SwBinning BinX=3 BinY=2 AutoLevel=False", "ソフトビニング X=3 Y=2 自動レベル調整=オフ",
     lambda a: block_sums(a, 3, 2), "soft_binning"),
    (3, "SwBinning BinX=25 BinY=5 AutoLevel=True", "ソフトビニング X=25 Y=5 自動レベル調整=オン",
     spatial(lambda a: block_sums(a, 10, 5)), "soft_binning"),
]

# Lines refused: a division by zero, colour of colour, grey of grey, an unknown mode,
# a crop without a selection.
REFUSED = [(1, "Calc Value=0 Operator=Div"), (3, "ToColor"), (1, "ToGrayscale"), (1, "Rotate90 Mode=Up"), (1, "Flip"), (1, "Crop")]


def write_input(path, planes, rng):
    shape = (48, 64) if planes == 1 else (planes, 48, 64)
    data = rng.uniform(LEVEL_MIN, LEVEL_MAX, shape).astype(np.float32)
    hdu = fits.PrimaryHDU(data)
    for p in range(planes):
        hdu.header["QO-LMIN%d" % (p + 1)] = LEVEL_MIN
        hdu.header["QO-LMAX%d" % (p + 1)] = LEVEL_MAX
    hdu.writeto(path, overwrite=True)
    return data


def main():
    dlgreplay, check_saved, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["LUMIVEX_SETTINGS_USER"] = os.path.join(work, "user.reg")
    env["LUMIVEX_SETTINGS_MACHINE"] = os.path.join(work, "machine.reg")
    failures = 0
    rng = np.random.default_rng(11)
    for i, (planes, line, shown, expect, step) in enumerate(CASES):
        src = os.path.join(work, "in%d.fits" % i)
        out = os.path.join(work, "out%d.fits" % i)
        data = write_input(src, planes, rng)
        run = subprocess.run([dlgreplay, src, line, out], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            print("FAIL: %r ended with %d: %s" % (line, run.returncode, run.stderr))
            failures += 1
            continue
        text, statement = run.stdout.split("\n")[:2]
        if text != shown:
            print("FAIL: display text %r, expected %r" % (text, shown))
            failures += 1
        try:
            call = ast.parse(statement).body[0].value
            name = call.func.id if hasattr(call.func, "id") else call.func.attr
        except (SyntaxError, IndexError, AttributeError):
            name = None
        if name != step:
            print("FAIL: %r recorded %r, expected the step %r" % (line, statement, step))
            failures += 1
        saved = fits.getdata(out).astype(np.float32)
        if isinstance(expect, tuple):
            if saved.shape != expect:
                print("FAIL: %r wrote shape %s, expected %s" % (line, saved.shape, expect))
                failures += 1
        elif expect is None:
            if saved.ndim != 2 or saved.shape != data.shape[1:]:
                print("FAIL: %r wrote shape %s" % (line, saved.shape))
                failures += 1
        else:
            want = expect(data).astype(np.float32)
            # Moves and arithmetic are exact; the inversion maps through the level window.
            tolerance = {"invert": 1e-3, "soft_binning": 1e-2}.get(step, 0)
            if saved.shape != want.shape or not np.allclose(saved, want, rtol=0, atol=tolerance):
                print("FAIL: %r pixels differ (%s, expected %s)" % (line, saved.shape, want.shape))
                failures += 1
        verify = subprocess.run([sys.executable, check_saved, "--with-history", out], capture_output=True, text=True)
        if verify.returncode != 0:
            print("FAIL: the saved history of %r: %s %s" % (line, verify.stdout, verify.stderr))
            failures += 1
    for i, (planes, line) in enumerate(REFUSED):
        src = os.path.join(work, "refused%d.fits" % i)
        out = os.path.join(work, "refused-out%d.fits" % i)
        write_input(src, planes, rng)
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run([dlgreplay, src, line, out], env=env, capture_output=True, text=True, timeout=60)
        if run.returncode == 0 or os.path.exists(out):
            print("FAIL: %r on %d planes was not refused" % (line, planes))
            failures += 1
    if failures:
        sys.exit(1)
    print("ok: %d lines replayed, %d refused" % (len(CASES), len(REFUSED)))


if __name__ == "__main__":
    main()
