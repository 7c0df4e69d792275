#!/usr/bin/env python3
"""The auto stretch dialog's automatic background selection ("自動選択(&A)",
ALT+A) on the real program.

centre: a colour star field of 2400 x 1800 with a sky gradient, shown at
200 % (its middle); the selection finds a sky square outside the part
shown, and the main window centres the view on it: the square's outline
(the background marker's orange) is then on the screen, twice as large as
the rectangle OK records in the saved file's "auto_stretch" step.

composite: three float planes of a star field (a sky with a mild gradient,
333 stars, read and shot noise) opened as three images and composed by the
RGB composite dialog ("menu:ID_RGB", the green and blue planes chosen in
their lists); on the new colour window the selection finds a sky square,
its outline shows, and the message that nothing was found does not come
(the new document's undo image has its size but no pixels yet, and the
selection measured that).

none: a colour image too small to search; the message "バックグラウンドを自動
選択できませんでした。" comes, takes the keyboard by itself and closes on
Return (sent to whatever window has the keyboard, as a person presses it).

usage (on a virtual display): check_auto_stretch_select.py LUMIVEX MODE WORKDIR
"""
import ast
import os
import sys

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import BOX_CAPTION, DriveError, Program, fail, saved_statements

W, H = 2400, 1800


def make_field(path):
    rng = np.random.default_rng(42)
    yy, xx = np.mgrid[0:H, 0:W]
    xs, ys = rng.uniform(0, W, 333), rng.uniform(0, H, 333)
    amps, sig = rng.uniform(300, 20000, 333), rng.uniform(1.2, 2.5, 333)
    planes = []
    for p in range(3):
        plane = 800.0 + 60 * p + 600.0 * (xx + 0.5 * yy) / W + rng.normal(0, 5, (H, W))
        for x, y, a, s in zip(xs, ys, amps, sig):
            box = (slice(max(0, int(y) - 15), min(H, int(y) + 16)), slice(max(0, int(x) - 15), min(W, int(x) + 16)))
            plane[box] += a * np.exp(-((xx[box] - x) ** 2 + (yy[box] - y) ** 2) / (2 * s * s))
        planes.append(plane)
    fits.PrimaryHDU(np.array(planes, np.float32)).writeto(path, overwrite=True)


def make_planes(work):
    """Three mono FITS files, red, green and blue, of one star field: the
    stars photon-counted over the sky, then the read noise."""
    rng = np.random.default_rng(164)
    w, h = 1600, 1200
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    xs, ys = rng.uniform(0, w, 333), rng.uniform(0, h, 333)
    amps, sig = 10 ** rng.uniform(2, 4, 333), rng.uniform(1.2, 2.5, 333)
    paths = []
    for p, name in enumerate("rgb"):
        plane = 1000.0 + 100 * p + 150.0 * (xx / w + 0.5 * yy / h)
        for x, y, a, s in zip(xs, ys, amps, sig):
            box = (slice(max(0, int(y) - 15), min(h, int(y) + 16)), slice(max(0, int(x) - 15), min(w, int(x) + 16)))
            plane[box] += a * np.exp(-((xx[box] - x) ** 2 + (yy[box] - y) ** 2) / (2 * s * s))
        plane = rng.poisson(plane).astype(np.float64) + rng.normal(0, 10, plane.shape)
        path = os.path.join(os.path.abspath(work), "..", os.path.basename(work) + "-%s.fits" % name)
        fits.PrimaryHDU(plane.astype(np.float32)).writeto(path, overwrite=True)
        paths.append(os.path.abspath(path))
    return paths


def orange(shot):
    """The background marker's colour (0x0080FF as a Windows colour)."""
    s = shot[:, :, :3].astype(int)
    return (s[:, :, 0] >= 230) & (s[:, :, 1] >= 100) & (s[:, :, 1] <= 156) & (s[:, :, 2] <= 40)


def outline(shot, hide):
    """The orange pixels outside the dialog: their bounding box, or None."""
    mask = orange(shot)
    hx, hy, hw, hh = hide
    mask[max(0, hy - 2):hy + hh + 2, max(0, hx - 2):hx + hw + 2] = False
    ys, xs = np.nonzero(mask)
    if xs.size < 40:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1, int(xs.size)


def open_dialog(p, replies):
    dialog, sender = p.open_by_command("menu:ID_AUTOSTRETCH", "the auto stretch dialog", replies)
    if not p.name(dialog).startswith("オートストレッチ"):
        fail("the new window is %r" % p.name(dialog), p)
    box = p.geometry(dialog)
    p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the auto stretch dialog")
    return sender, dialog, box


def centre(lumivex, work):
    image = os.path.join(os.path.abspath(work), "..", os.path.basename(work) + "-image.fits")
    make_field(image)
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=120)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        if p.take("menu:ID_ZOOM_X2").strip() != b"1":
            fail("the 200 % command was refused", p)
        mx, my, mw, mh = p.geometry(p.main_window())
        sender, dialog, box = open_dialog(p, replies)
        # The dialog opens over the view's middle, where the view puts the
        # rectangle: into the screen's bottom-right corner with it.
        p.xdotool("windowmove", str(dialog), str(1280 - box[2]), str(1024 - box[3]))
        p.poll(lambda: p.geometry(dialog)[0] == 1280 - box[2], patience=20)
        box = p.geometry(dialog)
        first = p.settled_screenshot(what="the view at 200 %")
        if outline(first, box):
            fail("an orange outline shows before the selection", p)
        p.keys(dialog, "alt+a")
        shot = p.settled_screenshot(None, lambda s: outline(s, box) is not None, "the selected rectangle on the view",
                                    patience=60)
        Image.fromarray(first).save(os.path.join(work, "before.png"))
        Image.fromarray(shot).save(os.path.join(work, "selected.png"))
        found = outline(shot, box)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        # Sent again while refused: the program may still be ending the
        # dialog's command.
        p.save(image, stamp, replies, retry_refused=True)
        steps = p.poll(lambda: _steps(image))
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not found:
        fail("the selected rectangle is not on the screen")
    if not steps or not isinstance(steps[-1].get("background"), list):
        fail("the saved history holds no auto_stretch step with its background: %r" % steps)
    left, top, right, bottom = steps[-1]["background"]
    # At 200 % the outline is twice as large as the rectangle.
    x0, y0, x1, y1, count = found
    if abs((x1 - x0) - 2 * (right - left)) > 3 or abs((y1 - y0) - 2 * (bottom - top)) > 3:
        fail("the outline on the screen is %r, the recorded rectangle %r" % (found, steps[-1]["background"]))
    # Out of the middle that the view showed first: at 200 % the view, no
    # larger than the main window, showed at most half its size in image
    # pixels about the image's middle.
    if abs((left + right) / 2 - W / 2) <= mw / 4 + 64 and abs((top + bottom) / 2 - H / 2) <= mh / 4 + 64:
        fail("the rectangle %r lies in the part first shown: nothing to centre" % steps[-1]["background"])
    print("ok: the view shows the selected %r as the outline %r" % (steps[-1]["background"], found[:4]))


def composite(lumivex, work):
    from check_rgb_composite_dialog import choose
    from composite_check import compose

    planes = make_planes(work)
    try:
        p = Program(lumivex, os.path.join(work, "run"), planes, timeout=120)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        # The composite's window, active, shows the coloured stars.
        compose(p, "menu:ID_RGB", "RGB合成", "the RGB composite dialog", replies, choose)
        sender, dialog, box = open_dialog(p, replies)
        p.xdotool("windowmove", str(dialog), str(1280 - box[2]), str(1024 - box[3]))
        p.poll(lambda: p.geometry(dialog)[0] == 1280 - box[2], patience=20)
        box = p.geometry(dialog)
        before = set(p.all_windows())
        p.keys(dialog, "alt+a")

        def outcome():
            if any(w not in before and p.name(w) == BOX_CAPTION for w in p.all_windows()):
                return "the message that nothing was found"
            return "found" if outline(p.screenshot(), box) else None

        seen = p.poll(outcome)
        if seen != "found":
            fail("the selection on the composite found no background: %s" % seen, p)
        p.press_until_gone(dialog, "Escape")
        p.join(sender)
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    print("ok: the selection on the composite of three planes found a sky square")


def none(lumivex, work):
    image = os.path.join(os.path.abspath(work), "..", os.path.basename(work) + "-image.fits")
    rng = np.random.default_rng(3)
    fits.PrimaryHDU(rng.uniform(100, 200, (3, 16, 16)).astype(np.float32)).writeto(image, overwrite=True)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=120)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        sender, dialog, box = open_dialog(p, replies)
        before = set(p.all_windows())
        p.keys(dialog, "alt+a")
        message = p.wait_new_window(before, "the message that nothing was found")
        if p.name(message) != BOX_CAPTION:
            fail("the new window is %r" % p.name(message), p)
        p.settled_screenshot(message, lambda s: s.std() >= 10, "the message")
        # The box takes the keyboard by itself (nothing here gives it).
        p.wait_condition(lambda: p.xdotool("getwindowfocus").stdout.strip() == str(message),
                         "the message taking the keyboard")
        # Return as a person presses it: to the window that has the keyboard.
        p.xdotool("key", "Return")
        # Within the run's deadline: a loaded machine may take its time.
        p.wait_condition(lambda: message not in p.all_windows(), "the message closing on Return")
        p.press_until_gone(dialog, "Escape")
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended")
    print("ok: the message closed on Return")


def _steps(path):
    try:
        found = []
        for text in saved_statements(path, verify=False):
            if "auto_stretch(" in text:
                call = ast.parse(text).body[0].value
                found.append({k.arg: ast.literal_eval(k.value) for k in call.keywords})
        return found
    except (OSError, ValueError, KeyError):
        return []


def main():
    lumivex, mode, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    {"centre": centre, "none": none, "composite": composite}[mode](lumivex, work)


if __name__ == "__main__":
    main()
