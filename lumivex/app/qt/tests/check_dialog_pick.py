#!/usr/bin/env python3
"""The view's eyedropper into a running processing dialog, on the real
program, for the dialogs whose pick is one value: the pinpoint tone curve
("ストレッチポイントに設定"), the hue adjustment ("色相に設定"), the background
smoothing ("バックグラウンド最大値に設定"), the self flat ("レベル最大値に
設定"), and the level menu ("レベル最小値に設定") of the digital development
and the pseudo colour, whose level entries set the dialog's minimum, not
the display levels behind it. The image is one value (one colour) with a large patch of another
in its middle, its display levels fixed by the file's own level cards. At
100 % with the pixel-information tool chosen from the hand's menu, the
dialog is opened by its menu command; a right click on the patch opens the
view's menu of that dialog, whose first entry takes the pixel. OK records
it: the saved file's step holds the patch's value (for the hue dialog the
patch colour's hue, by the Lab formula of the processing image's colour
class, worked out here from its constants), not the dialog's starting value.
The self flat and the digital development run without their previews,
which change the patch's pixels as the view shows them.

usage (on a virtual display): check_dialog_pick.py LUMIVEX KIND WORKDIR
with KIND one of pinpoint, hue, bkg_smooth, self_flat, ddp, false_color
"""
import ast
import math
import os
import sys
import threading

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail, saved_statements
from star_field import PIXEL_INFO_KEYS, popup_keys, settled

W, H = 1800, 1400
# Grey: the field, the patch and the display levels; the patch shows as
# grey 150 of 255, and lies away from every dialog's starting value (the
# middle of the levels, the level minimum).
GREY_FIELD, GREY_PATCH, GREY_LEVELS = 1000.0, 2853.0, (500.0, 4500.0)
# Colour: a neutral field and an orange patch on levels 0 to 255.
RGB_FIELD, RGB_PATCH = (90.0, 90.0, 90.0), (200.0, 120.0, 60.0)

KINDS = {
    "pinpoint": ("menu:ID_PINPOINT_TONE_CURVE", "ピンポイント・トーンカーブ調整", "pinpoint_tone_curve_adjustment",
                 "stretch_point"),
    "hue": ("menu:ID_HUE_ADJUST", "色相補正", "hue_adjustment", "hue"),
    "bkg_smooth": ("menu:ID_BKGSMOOTH", "バックグラウンドスムース", "background_smoothing", "max"),
    "self_flat": ("menu:ID_SELF_FLAT", "セルフフラット補正", "self_flat", "level_max"),
    "ddp": ("menu:ID_DIGITALDVLP", "デジタル現像", "digital_development_misc", "level_min"),
    "false_color": ("menu:ID_FALSE_COLOR", "疑似カラー", "pseudo_color", "min"),
}
# The dialogs whose preview would change the picked pixel: their settings
# section.
NO_PREVIEW = {"self_flat": "Dialog\\SelfFlat", "ddp": "Dialog\\DigitalDvlp"}


def make_image(path, colour):
    """The field with its patch over the middle third of each axis, and
    level cards that fix the display (the levels a file of the program
    keeps)."""
    box = (slice(H // 3, 2 * H // 3), slice(W // 3, 2 * W // 3))
    if colour:
        data = np.empty((3, H, W), np.float32)
        for p in range(3):
            data[p] = RGB_FIELD[p]
            data[p][box] = RGB_PATCH[p]
        levels = (0.0, 255.0)
    else:
        data = np.full((H, W), GREY_FIELD, np.float32)
        data[box] = GREY_PATCH
        levels = GREY_LEVELS
    hdu = fits.PrimaryHDU(data)
    for n in range(1, 4 if colour else 2):
        hdu.header["QO-LMIN%d" % n] = levels[0]
        hdu.header["QO-LMAX%d" % n] = levels[1]
    hdu.writeto(path, overwrite=True)


def part_hue(r, g, b):
    """The hue of an 8-bit colour as the hue bar takes it: the colour class's
    Lab (CIE 1931 RGB primaries, equal-energy white, a gamma of 2.2 through
    the mean of the channels, the linear segment's slope 7.78), the angle
    of (a*, b*) in degrees in [0, 360)."""
    r, g, b = r / 255.0, g / 255.0, b / 255.0
    m = (r + g + b) / 3.0
    e = m ** (2.2 - 1.0) if m >= 1e-7 else 1.0
    r, g, b = e * r, e * g, e * b
    x = 2.7689 * r + 1.7517 * g + 1.1302 * b
    y = r + 4.5907 * g + 0.0601 * b
    z = 0.0565 * g + 5.5943 * b

    def f(t):
        return t ** (1.0 / 3.0) if t > 0.008856 else 7.78 * t + 16.0 / 116.0

    x, y, z = x / 5.6508, y / 5.6508, z / 5.6508
    a_star, b_star = 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))
    return math.degrees(math.atan2(b_star, a_star)) % 360.0


def expected(kind):
    if kind != "hue":
        return GREY_PATCH
    h = part_hue(*RGB_PATCH)
    if h > 180.0:
        h -= 360.0
    # Tenths of a degree, rounded down.
    return math.floor(h * 10.0) / 10.0


def patch_area(shot, colour):
    """The screen points well inside the patch as the view shows it before
    any dialog: the pixels of the patch's shown colour with all of an
    11 x 11 square around them the same."""
    want = np.array(RGB_PATCH if colour else [(GREY_PATCH - GREY_LEVELS[0]) /
                                              (GREY_LEVELS[1] - GREY_LEVELS[0]) * 255.0] * 3)
    near = np.all(np.abs(shot[:, :, :3].astype(float) - want) <= 6, axis=2)
    c = np.pad(near.astype(np.int32), ((1, 0), (1, 0))).cumsum(0).cumsum(1)
    k = 11
    full = np.zeros_like(near)
    full[k // 2:k // 2 + near.shape[0] - k + 1, k // 2:k // 2 + near.shape[1] - k + 1] = (
        c[k:, k:] - c[:-k, k:] - c[k:, :-k] + c[:-k, :-k]) == k * k
    return full


def patch_point(area, hide):
    """The point of the patch nearest its middle, away from the dialog's
    rectangle (the dialog's preview may change how the patch shows)."""
    area = area.copy()
    hx, hy, hw, hh = hide
    area[max(0, hy - 20):hy + hh + 20, max(0, hx - 20):hx + hw + 20] = False
    ys, xs = np.nonzero(area)
    if ys.size == 0:
        raise DriveError("the patch is not on the screen")
    i = int(np.argmin((xs - xs.mean()) ** 2 + (ys - ys.mean()) ** 2))
    return int(xs[i]), int(ys[i])


def value_of(node):
    """A keyword's literal value, or its text (an enumeration member such as
    the pseudo colour's palette)."""
    try:
        return ast.literal_eval(node)
    except ValueError:
        return ast.unparse(node)


def steps_of(path, operation):
    found = []
    for text in saved_statements(path, verify=False):
        if operation + "(" in text:
            call = ast.parse(text).body[0].value
            found.append({k.arg: value_of(k.value) for k in call.keywords})
    return found


def main():
    lumivex, kind, work = sys.argv[1:4]
    command, title, operation, parameter = KINDS[kind]
    colour = kind == "hue"
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", os.path.basename(work) + "-image.fits")
    make_image(image, colour)
    stamp = os.stat(image).st_mtime_ns
    try:
        # The self flat's preview divides the view by its flat, and the pick
        # takes the pixel as the view shows it: without the preview it is
        # the file's own.
        settings = {(NO_PREVIEW[kind], "Preview"): "0"} if kind in NO_PREVIEW else None
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=120, settings=settings)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        # The program may still be busy after its first image showed.
        if p.take("menu:ID_ZOOM_X1").strip() != b"1":
            fail("the 100 % command was refused", p)
        main_window = p.main_window()
        mx, my, mw, mh = p.geometry(main_window)
        first = settled(p)
        area = patch_area(first, colour)
        x, y = patch_point(area, (0, 0, 0, 0))
        # The pixel-information tool, from the hand's menu over the patch.
        popup_keys(p, x, y, PIXEL_INFO_KEYS)

        before = set(p.all_windows())
        # The modeless dialog runs inside the command: its answer comes
        # when the dialog has closed.
        sender = threading.Thread(target=lambda: replies.append(p.take(command)))
        sender.start()
        dialog = p.wait_new_window(before, "the %s dialog" % kind)
        if not p.name(dialog).startswith(title):
            fail("the new window is %r" % p.name(dialog), p)
        box = p.geometry(dialog)
        shot = p.settled_screenshot(None, lambda s: s[box[1]:box[1] + box[3], box[0]:box[0] + box[2]].std() >= 10,
                                    "the %s dialog" % kind)
        Image.fromarray(shot).save(os.path.join(work, "dialog.png"))
        x, y = patch_point(area, box)
        # The view's menu of the dialog over the patch; its first entry.
        popup_keys(p, x, y, ["Down", "Return"])
        Image.fromarray(settled(p)).save(os.path.join(work, "picked.png"))
        # The menu was driven by keys: the pointer is still where the right
        # click was (the hue dialog puts it back there, never elsewhere).
        pointer = dict(kv.split(":") for kv in p.xdotool("getmouselocation").stdout.split()[:2])
        if (int(pointer["x"]), int(pointer["y"])) != (x, y):
            fail("after the pick the pointer is at %r, not at the click (%d, %d)" % (pointer, x, y), p)
        if kind == "hue":
            # A hue step records an adjustment.
            p.keys(dialog, "alt+a", "ctrl+a")
            p.type(dialog, "10")
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        Image.fromarray(settled(p)).save(os.path.join(work, "after.png"))
        # Sent again while refused: the program may still be ending the
        # dialog's command.
        p.save(image, stamp, replies, retry_refused=True)
        steps = p.poll(lambda: _steps_or_none(image, operation), patience=60)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if replies[:1] != [b"1\n"]:
        fail("%s was answered %r" % (command, replies))
    if not steps:
        fail("the saved file's history holds no %s statement" % operation)
    got = steps[-1].get(parameter)
    want = expected(kind)
    if not isinstance(got, (int, float)) or abs(got - want) > 1e-6 * max(1.0, abs(want)):
        fail("the recorded %s is %r, not the picked pixel's %r (step %r)" % (parameter, got, want, steps[-1]))
    print("ok: the pick at (%d, %d) set %s = %r" % (x, y, parameter, got))


def _steps_or_none(path, operation):
    try:
        return steps_of(path, operation)
    except (OSError, ValueError, KeyError):
        return []


if __name__ == "__main__":
    main()
