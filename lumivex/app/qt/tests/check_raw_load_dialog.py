#!/usr/bin/env python3
"""The camera-raw load question of the real program: started on a synthetic
DNG, the program shows the DNG dialog "DNG形式・読み込み設定 [ NAME ]" before
the image; a screenshot shows it with content. "RAW現像" chosen (manual
colour is stored beforehand) enables "設定(&S)...", which opens "色調整"
with a developed preview of the file; its OK stores the camera's colour
settings, and OK of the load dialog opens the image and stores the answer.

usage (on a virtual display): check_raw_load_dialog.py LUMIVEX MAKE_FIXTURES WORKDIR
"""
import importlib.util
import os
import pathlib
import subprocess
import sys
import threading
import time

import numpy as np

from program_driver import MIN_DEADLINE, DriveError, Program, fail, load_factor, read_settings


def fixtures(make_fixtures):
    spec = importlib.util.spec_from_file_location("make_fixtures", make_fixtures)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def search(title):
    """Visible windows of the virtual display with the title."""
    r = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--name", "^%s$" % title],
                       capture_output=True, text=True, timeout=20)
    return [int(w) for w in r.stdout.split()]


# Every wait of the run ends on its condition, at the latest here (a loaded
# machine may need much longer than an idle one).
DEADLINE = time.time() + MIN_DEADLINE


def wait(condition, what):
    while True:
        value = condition()
        if value:
            return value
        if time.time() > DEADLINE:
            fail("%s in time" % what)
        time.sleep(0.2)


def close(title, press):
    """Presses until no window has the title; a press is repeated only
    after long enough for a loaded machine to close the window."""
    while search(title):
        press()
        pressed = time.time()
        while search(title) and time.time() < pressed + 10 * load_factor():
            time.sleep(0.2)
        if time.time() > DEADLINE:
            fail("the window %r did not close" % title)


def main():
    lumivex, make_fixtures, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "IMG_0001.dng")
    pathlib.Path(image).write_bytes(fixtures(make_fixtures).dng("RGGB"))
    title = "DNG形式・読み込み設定 \\[ IMG_0001.dng \\]"

    # The program shows its first image only after the question: it is
    # started aside while the dialog is answered here.
    holder = {}

    def start():
        try:
            holder["p"] = Program(lumivex, os.path.join(work, "run"), [image],
                                  settings={("Dialog\\LoadDng", "ColorCorrect"): "1"})
        except DriveError as e:
            holder["error"] = str(e)

    starter = threading.Thread(target=start, daemon=True)
    starter.start()
    found = []
    while not found and time.time() < DEADLINE and starter.is_alive():
        found = search(title)
        time.sleep(0.2)
    if not found:
        starter.join(1)
        fail("no DNG load dialog appeared: %s" % holder.get("error", "timeout"))
    dialog = found[-1]
    env = dict(os.environ)

    def shot():
        path = os.path.join(work, "dialog.png")
        subprocess.run(["import", "-window", str(dialog), path], env=env, check=True, capture_output=True,
                       timeout=30)
        from PIL import Image
        return np.asarray(Image.open(path).convert("RGB"))

    previous, picture = None, None
    while True:
        picture = shot()
        if previous is not None and picture.shape == previous.shape and np.array_equal(picture, previous):
            break
        if time.time() > DEADLINE:
            fail("the dialog's picture did not settle in time")
        previous = picture
        time.sleep(0.2)
    h, w = picture.shape[:2]
    if w < 200 or h < 300:
        fail("the dialog is %dx%d" % (w, h))
    grey = picture.astype(int).mean(axis=2)
    # Text and frames: many light and dark pixels, not a blank window.
    if np.count_nonzero(np.abs(grey - np.median(grey)) > 60) < 1500:
        fail("the dialog shows no content")

    def key(*keys, window=None):
        # The keys go once the server has given the window the keyboard.
        target = str(window or dialog)
        until = time.time() + 5 * load_factor()
        while True:
            subprocess.run(["xdotool", "windowfocus", target], capture_output=True, timeout=20)
            r = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True, timeout=20)
            if r.stdout.strip() == target or time.time() > until:
                break
            time.sleep(0.1)
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], capture_output=True, timeout=20)

    def settle(window, name):
        previous, picture = None, None
        while time.time() < DEADLINE:
            path = os.path.join(work, name + ".png")
            subprocess.run(["import", "-window", str(window), path], env=env, check=True, capture_output=True,
                           timeout=30)
            from PIL import Image
            picture = np.asarray(Image.open(path).convert("RGB"))
            if previous is not None and picture.shape == previous.shape and np.array_equal(picture, previous):
                break
            previous = picture
            time.sleep(0.3)
        return picture

    # The image group's mnemonic reaches "ベイヤー配列"; the arrow moves to
    # "RAW現像", which enables the Settings button of the manual colour.
    key("alt+i", "Right")
    key("alt+s")
    colour = wait(lambda: search("色調整"), "the Settings button opened no 色調整 window")
    # The first preview is developed after the window shows, later on a
    # loaded machine: wait for it, not for a fixed time.
    coloured = 0
    while time.time() < DEADLINE:
        adjust = settle(colour[-1], "colour-adjustment")
        if search("ルミベクス"):
            fail("a message box came with the colour adjustment (no preview?)")
        spread = adjust.astype(int).max(axis=2) - adjust.astype(int).min(axis=2)
        coloured = int(np.count_nonzero(spread > 40))
        if coloured >= 100:
            break
        time.sleep(0.5)
    if coloured < 100:
        fail("the colour adjustment shows no developed preview (%d coloured pixels)" % coloured)
    close("色調整", lambda: key("Return", window=colour[-1]))
    close(title, lambda: key("Return"))
    starter.join(max(1.0, DEADLINE - time.time()))
    if "p" not in holder:
        fail("the image did not open after OK: %s" % holder.get("error", "timeout"))
    p = holder["p"]
    try:
        main_window = p.main_window()
        view = p.settled_screenshot(main_window, what="the image window")
        reply, status = p.exit()
        settings = read_settings(os.path.join(p.work, "user.reg"))
    except DriveError as e:
        fail(str(e), p)
    from PIL import Image
    Image.fromarray(view).save(os.path.join(work, "after.png"))
    stored = {name: value for (key_, name), value in settings.items() if key_ == "Dialog\\LoadDng"}
    camera = {name: value for (key_, name), value in settings.items() if key_ == "Dialog\\LoadDng\\BayerToRgbCorrect"}
    if "WBGainValue" not in camera:
        fail("the colour adjustment's OK stored nothing: %r" % camera)
    if reply.strip() != b"1" or status != 0:
        fail("the exit command was answered %r, status %r" % (reply, status))
    if stored.get("ImageType") != "1":
        fail("the stored answer is %r, expected ImageType 1" % stored)
    print("ok: dialog %dx%d, %d coloured preview pixels, stored %r" % (w, h, coloured, sorted(stored.items())))


if __name__ == "__main__":
    main()
