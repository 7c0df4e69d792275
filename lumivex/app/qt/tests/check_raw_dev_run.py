#!/usr/bin/env python3
"""A development and stacking run started from the composite panel's
control bar in the real program: three light frames written here are added
through the light pane's add button, the bar's "実行" button runs, the
stacked result is listed and shown, the file it wrote reads back with
astropy as the average of the lights, and "画像ウィンドウで編集" hands the
result to an image window that saves it again.

usage (on a virtual display): check_raw_dev_run.py LUMIVEX IMAGE WORKDIR
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import BOX_CAPTION, DriveError, Program, fail
from raw_dev_checks import add_button, add_frame, last_band, open_panel


def write_lights(folder, n):
    """Float frames with the same round stars on a flat sky, their own noise."""
    rng = np.random.default_rng(5)
    yy, xx = np.mgrid[0:96, 0:128]
    paths, images = [], []
    for i in range(n):
        image = np.full((96, 128), 200.0)
        for x, y, peak in [(30.0, 20.0, 900.0), (90.0, 60.0, 1200.0), (64.0, 40.0, 700.0), (100.0, 20.0, 500.0)]:
            image += peak * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / (2 * 1.6**2))
        image += rng.normal(0.0, 20.0, image.shape)
        header = fits.Header()
        header["DATE-OBS"] = "2024-03-05T14:%02d:00" % (10 + i)
        header["EXPTIME"] = 30.0
        header["ISO"] = 800
        path = os.path.join(folder, "light%d.fits" % i)
        fits.writeto(path, image.astype(np.float32), header, overwrite=True)
        paths.append(path)
        images.append(image)
    return paths, np.mean(images, axis=0)


def green_label(shown):
    r, g, b = (shown[:, :, i].astype(int) for i in range(3))
    green = (g > 170) & (r < 150) & (b < 150) & (g - r > 60)
    # The bar's right column below its upper third (the program's ribbon,
    # with green icons of its own, lies above).
    green[:, :shown.shape[1] - 300] = False
    green[:shown.shape[0] // 3] = False
    return green


def run_button(shown):
    """The bar's green "実行" label."""
    ys, xs = np.nonzero(green_label(shown))
    if len(xs) < 10:
        raise DriveError("no green run button in the control bar")
    return int(xs.mean()), int(ys.mean())


def edit_button(shown):
    """"画像ウィンドウで編集": the second button below the bar's last band
    ("保存/編集")."""
    left, top = last_band(shown)
    return left + 8 + 54 + 25, top + 24 + 20


def results(folder):
    """The stacked results: "<serial>-C<count>-<method>..." (the developed
    frames beside them are named after their lights)."""
    found = []
    for path in glob.glob(os.path.join(folder, "**", "*"), recursive=True):
        name = os.path.basename(path)
        if os.path.isfile(path) and re.match(r"\d{3}-C\d{3}-.*\.(fts|fit|fits)$", name, re.I):
            found.append(path)
    return found


def run_label(shown, at):
    """The green of the run button's place `at` (the side bar beside the
    views has green marks of its own): near nothing once the panel is gone."""
    bx, by = at
    return green_label(shown)[max(0, by - 30):by + 30, max(0, bx - 70):bx + 70].sum()


def run_stack(p, lights, composit):
    """The panel opened, the lights listed and stacked from the bar's "実行";
    returns the panel's window, its screenshots with the frames listed and
    with the result listed, the written results and the run button's place."""
    window, shown = open_panel(p, 0.3)
    x, y = add_button(shown)
    for light in lights:
        add_frame(p, window, x, y, light)
    listed = p.settled_screenshot(window, what="the listed frames")
    already = set(results(composit))
    bx, by = run_button(listed)
    p.xdotool("mousemove", "--window", str(window), str(bx), str(by))
    p.xdotool("click", "1")
    # The run's summary (and any question) in a message box: answered with
    # Return until the result is written and no box is left.
    written = []
    deadline = time.time() + p.patience(90)
    while time.time() < deadline:
        for box in p.windows(BOX_CAPTION):
            p.keys(box, "Return")
        written = [f for f in results(composit) if f not in already]
        if written and not p.windows(BOX_CAPTION):
            break
        if not p.alive():
            fail("the program ended during the run", p)
        time.sleep(0.3)
    if not written:
        fail("the run wrote no stacked result under %s" % composit, p)
    # A box the run shows after its last write is there once the result has
    # stopped changing and the window has settled.
    p.wait_file(written[0])
    p.settled_screenshot(window, what="the window after the run")
    for box in p.windows(BOX_CAPTION):
        p.press_until_gone(box, "Return")
    done = p.settled_screenshot(window, what="the listed result")
    return window, listed, done, written, (bx, by)


def main():
    lumivex, image, work = sys.argv[1:4]
    image = os.path.abspath(image)
    work = os.path.abspath(work)
    frames = os.path.join(os.path.dirname(work), os.path.basename(work) + "-frames")
    shutil.rmtree(frames, ignore_errors=True)
    os.makedirs(frames)
    lights, mean = write_lights(frames, 3)
    composit = os.path.join(work, "composit")
    try:
        p = Program(lumivex, work, [image], timeout=150, settings={
            ("General", "ThumbnailDialog_Ref"): "no",
            ("General", "CompositBaseDir"): composit,
            # Frames that lie on each other: stacked without alignment.
            ("PanelRawDevFrame", "RawDevComposit_PosAlign"): "0",
            ("PanelRawDevFrame", "RawDevComposit_Method"): "2",
            # No hot or cool pixel removal: the stars' peaks stay.
            ("PanelRawDevFrame", "RawDevDispose_Hot"): "0",
            ("PanelRawDevFrame", "RawDevDispose_Cool"): "0",
        })
    except DriveError as e:
        fail(str(e))
    try:
        window, listed, done, written, at = run_stack(p, lights, composit)
        kept = os.path.join(work, "result.fits")
        shutil.copy(written[0], kept)
        # "画像ウィンドウで編集": the result in an image window of its own, the
        # panels hidden; saved from there under a new name.
        ex, ey = edit_button(done)
        p.xdotool("mousemove", "--window", str(window), str(ex), str(ey))
        p.xdotool("click", "1")
        shot = p.settled_screenshot(window, accept=lambda s: run_label(s, at) < 10, what="the image window", patience=20)
        if run_label(shot, at) >= 10:
            fail("the panel still shows after the edit in an image window", p)
        edited = os.path.join(work, "edited.fits")
        replies = []
        p.save_as(edited, replies)
        if not os.path.exists(edited):
            fail("the edited result was not saved", p)
        # The program would ask at its end whether to keep the composite
        # folder; nothing of it is needed any more.
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    Image.fromarray(listed).save(os.path.join(work, "raw-dev-run-before.png"))
    Image.fromarray(done).save(os.path.join(work, "raw-dev-run.png"))
    with fits.open(kept) as f:
        data = np.asarray(f[0].data, dtype=np.float64)
    if data.shape[-2:] != mean.shape:
        fail("the result is %r, the lights %r" % (data.shape, mean.shape))
    plane = data if data.ndim == 2 else data[0]
    # The stack of frames that lie on each other: the lights' average up to
    # the development's scale and offset, its noise reduced.
    corr = float(np.corrcoef(plane.ravel(), mean.ravel())[0, 1])
    if corr < 0.999:
        fail("the result does not follow the lights' average (correlation %.4f)" % corr)
    # The bar lists the result and the views show it: the processed view is
    # no longer black, and the result list holds a line of text.
    h, w, _ = done.shape
    view = done[60:h // 2, 80:w - 340]
    if np.all(view == 0, axis=2).mean() > 0.99:
        fail("the views show no result")
    if np.abs(done[:, w - 300:].astype(int) - listed[:, w - 300:]).sum() == 0:
        fail("the control bar did not change: no result listed")
    if "-C003-" not in os.path.basename(written[0]):
        fail("the result %s does not count the three lights" % os.path.basename(written[0]))
    for path in (kept, edited):
        if shutil.which("fitsverify"):
            r = subprocess.run(["fitsverify", "-q", path], capture_output=True, text=True)
            if "verification OK" not in r.stdout:
                fail("fitsverify refuses %s: %s" % (os.path.basename(path), r.stdout.strip()))
    with fits.open(edited) as f:
        again = np.asarray(f[0].data, dtype=np.float64)
    again = again if again.ndim == 2 else again[0]
    if again.shape != plane.shape or np.corrcoef(again.ravel(), plane.ravel())[0, 1] < 0.999:
        fail("the image window holds %r, not the result" % (again.shape,))
    print("ok: %s written, correlation with the lights' average %.4f; edited in an image window and saved" %
          (os.path.basename(written[0]), corr))


if __name__ == "__main__":
    main()
