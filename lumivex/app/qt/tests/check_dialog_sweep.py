#!/usr/bin/env python3
"""Every processing command of the menu bar whose caption ends in "..."
opened in one run of the real program, with a monochrome and a colour image
open, one after another as a user opens them (its menu command), each closed
by Escape before the next: the command opens a window of its own (not the
one before it), the window lies wholly inside the screen's available area
and every caption of its buttons, labels and lists is as wide as its text
needs, as the program's dialog record (LUMIVEX_DIALOG_REPORT) reads it from
the toolkit once the dialog is shown.

usage (on a virtual display): check_dialog_sweep.py LUMIVEX WORKDIR
"""
import json
import os
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from program_driver import BOX_CAPTION, DriveError, Program, fail

# (command, what the active image must be: "mono", "colour"; "select": a
# selection is made first).
COMMANDS = [
    ("ID_DARKFLAT2", "mono"), ("ID_DARKLIBRARY", "mono"), ("ID_FLATLIBRARY", "mono"),
    ("ID_PIXELMAPPING", "mono"), ("ID_PIXELMAPPINGLIBRARY", "mono"), ("ID_CALCULATE", "mono"),
    ("ID_RESOLUTION", "mono"), ("ID_SIZE", "mono"), ("ID_SOFT_BINNING", "mono"), ("ID_ROTATE", "mono"),
    ("ID_SCROLL", "mono"), ("ID_BAYER_TO_RGB", "mono"), ("ID_DUPLICATE", "mono"), ("ID_INFORMATION", "mono"),
    ("ID_COMPOSIT", "mono"), ("ID_MOSAIC", "mono"), ("ID_RGB", "mono"), ("ID_CMY", "mono"), ("ID_LRGB", "mono"),
    ("ID_SEP_RGB", "colour"), ("ID_SEP_CMY", "colour"), ("ID_IMG_LVL", "mono"), ("ID_LEVEL_AUTO_SETTING", "mono"),
    ("ID_TONE_CURVE", "mono"), ("ID_PINPOINT_TONE_CURVE", "mono"), ("ID_BRIGHTNESS", "mono"),
    ("ID_DIGITALDVLP", "mono"), ("ID_FALSE_COLOR", "mono"), ("ID_REDUCE_TONE", "mono"),
    ("ID_AUTOSTRETCH", "mono"), ("ID_COLOR_BALANCE", "colour"), ("ID_COLOR_LEVEL_BALANCE", "colour"),
    ("ID_LAB_CLR_ENHNC", "colour"), ("ID_MTX_COLOR", "colour"), ("ID_HUE_ADJUST", "colour"),
    ("ID_SELECT_SET", "mono"), ("ID_SELECT_BLUR", "select"), ("ID_IMAGE_MASK_MAKE", "mono"),
    ("ID_IMAGE_MASK_SELECT", "mono"), ("ID_BLUR", "mono"), ("ID_COLORNOISECUT", "colour"),
    ("ID_BKGSMOOTH", "mono"), ("ID_NEBULA_SMOOTH", "mono"), ("ID_SHARP", "mono"), ("ID_STAR_SHARP", "mono"),
    ("ID_STAR_ENHANCE", "mono"), ("ID_DUST_REMOVAL", "mono"), ("ID_MULTIBAND_SHARP", "mono"),
    ("ID_WAVELET", "mono"), ("ID_SMART_MBUSM", "mono"), ("ID_CUSTOMFILTER", "mono"),
    ("ID_FALSECOLOR_CUT", "colour"), ("ID_GUIDEERROR_CANCELLER", "mono"), ("ID_FOURIER", "mono"),
    ("ID_POC", "mono"), ("ID_MINMAXFILTER", "mono"), ("ID_NOISECUT", "mono"), ("ID_DECONV", "mono"),
    ("ID_CALC_PSF", "mono"), ("ID_BTC_STACK", "mono"), ("ID_BTC_BRIGHTER", "mono"), ("ID_BTC_METCALF", "mono"),
    ("ID_BTC_CUSTOM", "mono"), ("ID_BTC_PIXELMAPPING", "mono"), ("ID_BTC_WORKFLOW", "mono"),
    ("ID_BTC_INTERPRETER", "mono"), ("ID_BTC_POSITION", "mono"), ("ID_BTC_NOISECUT", "mono"),
    ("ID_BTC_INDIVI_DARKFLAT", "mono"), ("ID_BTC_COMMON_DARKFLAT", "mono"), ("ID_BTC_BAYERTORGB", "mono"),
    ("ID_BLINK", "mono"), ("ID_CONTOUR", "mono"), ("ID_EDGE", "mono"), ("ID_COLOR_SCROLL", "colour"),
    ("ID_PLANET_EXPANSION", "mono"), ("ID_HALPHA", "mono"), ("ID_ROT_GRADIENT", "mono"),
    ("ID_SELF_FLAT", "mono"), ("ID_FLAT", "mono"), ("ID_BLURXTERMINATOR", "colour"),
    ("ID_STARXTERMINATOR", "colour"), ("ID_NOISEXTERMINATOR", "colour"),
]

# Commands whose dialog is known to fall short here, with the reason.
KNOWN = {}

# How long one dialog may take to show on a loaded machine.
OPEN_PATIENCE = 60

W, H = 320, 240


def make_images(work):
    rng = np.random.default_rng(5)
    mono = rng.uniform(100, 400, (H, W)).astype(np.float32)
    yy, xx = np.mgrid[0:H, 0:W]
    for y in range(30, H, 60):
        for x in range(30, W, 60):
            mono += 3000 * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / 8.0)
    colour = np.stack([mono, mono * 0.8, mono * 0.6]).astype(np.float32)
    paths = os.path.join(work, "mono.fits"), os.path.join(work, "colour.fits")
    fits.PrimaryHDU(mono).writeto(paths[0], overwrite=True)
    fits.PrimaryHDU(colour).writeto(paths[1], overwrite=True)
    return paths


def records(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.endswith("\n")]


def main():
    lumivex, work = sys.argv[1:3]
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    images = os.path.join(work, "images")
    os.makedirs(images, exist_ok=True)
    mono, colour = make_images(images)
    report = os.path.join(work, "dialogs.jsonl")
    if os.path.exists(report):
        os.remove(report)
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    try:
        # The interpreter's batch entries show only when the interpreter is enabled.
        p = Program(lumivex, os.path.join(work, "run"), [mono, colour], timeout=1800,
                    settings={("Menu", "EnableInterpreter"): "yes"})
    except DriveError as e:
        fail(str(e))
    results = []
    try:
        main_window = p.main_window()
        main_title = p.name(main_window)
        print("main", main_title)
        previous = None
        for command, need in COMMANDS:
            p.focus(main_window)
            before = set(p.all_windows())
            seen = len(records(report))
            replies = []
            sender = threading.Thread(target=lambda c=command: replies.append(p.command("menu:" + c)))
            sender.start()
            until = time.time() + OPEN_PATIENCE
            window = None
            while window is None and time.time() < until:
                new = [w for w in p.all_windows() if w not in before and p.name(w) != main_title]
                if new:
                    window = new[-1]
                elif not sender.is_alive():
                    break
                else:
                    time.sleep(0.1)
            if window is None:
                results.append((command, None, None, replies))
                print(command, "nothing", replies)
                continue
            title = p.name(window)
            geometry = p.geometry(window)
            rec = None
            until = time.time() + OPEN_PATIENCE
            while rec is None and time.time() < until:
                for r in records(report)[seen:]:
                    if r["title"] == title:
                        rec = r
                time.sleep(0.1)
            print(command, repr(title), geometry, rec and rec["frame"], rec and rec["available"], rec and rec["short"])
            p.press_until_gone(window, "Escape")
            # A refusal's box can be followed by nothing; a dialog's Escape ends the command.
            sender.join(OPEN_PATIENCE)
            results.append((command, title, geometry, replies))
            previous = title
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    print(len(results))


if __name__ == "__main__":
    main()
