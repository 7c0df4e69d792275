#!/usr/bin/env python3
"""Ctrl+S over the user's own -32 file at whole-number 16 bits asks before
the spread copy takes the picture away, in the real program as a person
drives it. Two files made by numpy and astropy: a flat divided by its mean
(1 +- 0.01) with 10 % of its pixels hot (100 ... 60,000), and an RGB flat
whose planes sit at 1, 2 and 4 with hot pixels alike. Each is opened,
flipped (左右反転) through the image menu and saved by Ctrl+S with 整数
and 16 ビット clicked on 「FITS保存設定」 and Return. The question over the
file names 「32 ビット浮動小数点のデータ (16 ビット整数で保存されます)」:
Y. 「FITS形式データ変換」 then offers 圧縮, which keeps the values that
fit, first: Return. Spread over 16 bits the flat's bulk would be two values
(each plane's one or two): a question names the file and
「16 ビット整数に丸めると失われる値の変化 (表示の階調に変換して保存されます)」,
No the default, and いいえ (N) keeps the file byte for byte; the image is
still changed (Ctrl+W asks to save; N closes it unsaved).

usage (on a virtual display): check_fits_save_back_spread.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np
from astropy.io import fits

from batch_files import CONVERSION, INTEGER, SIXTEEN_BITS, click_options, keep
from program_driver import BOX_CAPTION, ID_MIRROR, DriveError, digest, fail, menu, reported_boxes, unwrapped
from save_back_checks import closed_unsaved_and_kept, start

MB_YESNO, MB_DEFBUTTON2 = 0x4, 0x100
SHAPE = (48, 64)
DEPTH = "32 ビット浮動小数点のデータ (16 ビット整数で保存されます)"
LOSS = "16 ビット整数に丸めると失われる値の変化 (表示の階調に変換して保存されます)"


def hot(rng, plane):
    """10 % of the plane's pixels hot, 100 ... 60,000."""
    chosen = rng.random(plane.shape) < 0.1
    plane[chosen] = rng.uniform(100.0, 60000.0, chosen.sum())
    return plane


def flat(rng):
    return hot(rng, rng.normal(1.0, 0.01, SHAPE))


def rgb_flat(rng):
    return np.stack([hot(rng, level * rng.normal(1.0, 0.01, SHAPE)) for level in (1.0, 2.0, 4.0)])


def new_box(p, before, main, changed, label, replaced, instead):
    """The next message box after `before` (the windows there were); fails
    with `replaced` after `label` where `changed()` tells the file was
    replaced first, and with `instead` (naming the window's title) where
    the window that came is not a message box."""
    shown = p.poll(lambda: changed() or [w for w in p.all_windows() if w not in before and p.name(w) != main])
    if shown is True:
        fail(label + replaced, p)
    if not shown:
        fail("no window came", p)
    box = shown[-1]
    if p.name(box) != BOX_CAPTION:
        fail(label + instead % p.name(box), p)
    return box


def ctrl_s_at_sixteen_bits(p, work, window, main, label):
    """Ctrl+S (pressed again while the flip may be at work) and 整数 and 16
    ビット clicked on the FITS save options; returns the options."""
    before = set(p.all_windows())
    options = None
    while not options:
        p.keys(window, "ctrl+s")
        shown = p.poll(lambda: [w for w in p.all_windows() if w not in before and p.name(w) != main], patience=10)
        options = shown[-1] if shown else None
        if time.time() > p.deadline:
            fail("%sCtrl+S opened no window" % label, p)
    if p.name(options) != "FITS保存設定":
        fail("%sCtrl+S opened %r, not the FITS save options" % (label, p.name(options)), p)
    click_options(p, work, options, (INTEGER, SIXTEEN_BITS))
    return options


def asked(program, work, name, data):
    label = name + ": "
    files = os.path.join(work, name)
    os.makedirs(files)
    path = os.path.join(files, name + ".fits")
    fits.PrimaryHDU(data.astype(np.float32)).writeto(path)
    original = digest(path)

    def changed():
        return digest(path) != original

    p = None
    try:
        p, report, commands = start(program, work, name, path)
        window = p.main_window()
        main = p.name(window)
        menu(p, commands, ["alt+i", "i"], ID_MIRROR)
        options = ctrl_s_at_sixteen_bits(p, os.path.join(work, name), window, main, label)
        before = set(p.all_windows()) - {options}
        p.press_until_gone(options, "Return")
        # The question over the file: Y.
        box = new_box(p, before, main, changed, label, "the file was replaced without a question",
                      "the options' Return showed %r, not the question over the file")
        texts = p.poll(lambda: [b["text"] for b in reported_boxes(report)])
        if not texts or "・" + DEPTH not in texts[-1]:
            fail("%sthe question over the file does not name the float data: %r" % (label, texts), p)
        before = set(p.all_windows()) - {box}
        p.press_until_gone(box, "y")
        # 「FITS形式データ変換」, 圧縮 offered first: Return.
        conversion = p.wait_new_window(before, "the conversion question", CONVERSION)
        keep(p.settled_screenshot(conversion, lambda s: s.std() >= 10, "the conversion question"),
             os.path.join(work, name, "conversion.png"))
        before = set(p.all_windows()) - {conversion}
        p.press_until_gone(conversion, "Return")
        # The question about what the spread copy loses, or (the fault) the
        # file replaced without one.
        box = new_box(p, before, main, changed, label,
                      "OK on 圧縮 replaced the file without a question about the variation it loses",
                      "圧縮 showed %r, not the question")
        boxes = p.poll(lambda: reported_boxes(report)[1:])
        text = unwrapped(boxes[-1]["text"]) if boxes else ""
        if "・" + LOSS not in text or path not in text:
            fail("%sthe question does not name the file and the variation lost: %r" % (label, text), p)
        if boxes[-1]["type"] & 0xF0F != MB_YESNO | MB_DEFBUTTON2:
            fail("%sthe question's type is %#x, not Yes/No with No the default" % (label, boxes[-1]["type"]), p)
        p.press_until_gone(box, "n")
        closed_unsaved_and_kept(p, window, report, len(reported_boxes(report)), changed,
                                "いいえ at the question changed the file", label)
    except DriveError as e:
        fail("%s%s" % (label, e), p)
    finally:
        if p:
            p.kill()


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    rng = np.random.default_rng(23)
    for name, data in (("hotflat", flat(rng)), ("hotrgb", rgb_flat(rng))):
        asked(program, work, name, data)
    print("ok: Ctrl+S over a flat and an RGB flat with 10 % hot pixels at 整数 16 ビット, Y to the question over "
          "the file and 圧縮 on the conversion question, asked about the variation the spread copy loses, and "
          "いいえ kept each file byte for byte")


if __name__ == "__main__":
    main()
