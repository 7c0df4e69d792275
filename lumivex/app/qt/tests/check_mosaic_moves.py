#!/usr/bin/env python3
"""A Bayer mosaic moved by whole pixels in the real program develops to the
colours of the unmoved one. An RGGB FITS of even width (BAYERPAT 'RGGB',
XBAYROFF 0) of a scene of four tiles (red, green, blue, grey) is opened three
times: as it is, after 左右反転 (Alt+I, I) and after a 180° turn (Alt+I, O,
U); each time ベイヤー・RGB変換 (Alt+I, Y) is opened and taken with its
defaults (Return), and the development saved over the file with Ctrl+S.
With the move undone on the developed planes, each tile's plane means must
agree with the unmoved file's within 3 % of its brightest plane; the saved
steps must record the pattern the moved samples form (GRBG after the
mirror, BGGR after the turn), and the dialog must show its content.

usage (on a virtual display): check_mosaic_moves.py LUMIVEX WORKDIR
"""
import os
import shutil
import subprocess
import sys

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import ID_MIRROR, CommandRecord, DriveError, Program, fail, menu, save_in_place, saved_statements

W, H = 96, 64
# Red, green and blue of the tiles: top left, top right, bottom left,
# bottom right.
TILES = ((3000.0, 1000.0, 1000.0), (1000.0, 3000.0, 1000.0), (1000.0, 1000.0, 3000.0), (2000.0, 2000.0, 2000.0))
TOLERANCE = 0.03
ID_ROTATE_180 = 22830
ID_BAYER_TO_RGB = 23025


def make_image(path):
    """The scene sampled through an RGGB filter, with a little noise."""
    rng = np.random.default_rng(5)
    yy, xx = np.mgrid[0:H, 0:W]
    site = (yy % 2) * 2 + (xx % 2)  # 0 R, 1 and 2 G, 3 B
    tile = (yy >= H // 2) * 2 + (xx >= W // 2)
    scene = np.array(TILES)[tile]  # (H, W, 3)
    level = np.choose(site, [scene[..., 0], scene[..., 1], scene[..., 1], scene[..., 2]])
    data = (level + rng.normal(0.0, 20.0, (H, W))).round().astype(np.int16)
    header = fits.Header()
    header["BAYERPAT"] = "RGGB"
    header["XBAYROFF"] = 0
    header["YBAYROFF"] = 0
    fits.PrimaryHDU(data, header).writeto(path, overwrite=True)


def tile_means(planes):
    """Each tile's plane means, its edges (where the development reads across
    tiles or the border) left out."""
    m = 6
    out = []
    for top, left in ((0, 0), (0, W // 2), (H // 2, 0), (H // 2, W // 2)):
        part = planes[:, top + m:top + H // 2 - m, left + m:left + W // 2 - m]
        out.append(part.mean(axis=(1, 2)))
    return np.array(out)


def develop(program, work, path, commands, keys, command, shots, undo):
    """Opens the file, moves it through the menu (no move without keys),
    develops it with the dialog's defaults and saves it over the file."""
    p = None
    try:
        p = Program(program, work, [path])
        if keys:
            menu(p, commands, keys, command)
        main = p.main_window()
        p.focus(main)
        before = set(p.all_windows())
        count = len(commands.taken())
        p.xdotool("key", "--clearmodifiers", "alt+i")
        if not p.poll(lambda: set(p.all_windows()) - before, patience=60):
            raise DriveError("Alt+I opened no menu")
        p.xdotool("key", "--clearmodifiers", "y")
        if not p.poll(lambda: ID_BAYER_TO_RGB in commands.taken()[count:], patience=60):
            raise DriveError("the menu keys did not reach ベイヤー・RGB変換")
        dialog = p.wait_new_window(before, "the Bayer-to-RGB dialog")
        if not p.name(dialog).startswith("ベイヤー・RGB変換"):
            raise DriveError("the new window is %r" % p.name(dialog))
        # A window just mapped may not be drawn yet; a picture still blank
        # after a while is reported below.
        shot = p.settled_screenshot(dialog, accept=lambda s: s.std() >= 10, what="the dialog", patience=30)
        shots.append(shot)
        if shot.std() < 10:
            raise DriveError("the dialog shows no content")
        p.press_until_gone(dialog, "Return")
        p.wait_condition(lambda: set(p.all_windows()) <= before, "the dialog's windows closed")
        save_in_place(p, path)
        reply, status = p.exit()
        if status != 0:
            raise DriveError("the program ended with status %d" % status)
    except DriveError as e:
        fail(str(e), p)
    report = subprocess.run(["fitsverify", "-q", path], capture_output=True, text=True)
    if report.returncode != 0 or not report.stdout.startswith("verification OK"):
        fail("%s: fitsverify: %s" % (path, report.stdout + report.stderr))
    with fits.open(path) as hdul:
        data = np.array(hdul[0].data, dtype=np.float64)
    if data.ndim != 3 or data.shape[0] != 3:
        fail("%s: the development is %s, not three planes" % (path, data.shape))
    statements = [s for s in saved_statements(path) if "bayer_to_rgb" in s]
    if not statements:
        fail("%s: no bayer_to_rgb step in %r" % (path, saved_statements(path)))
    return tile_means(undo(data)), statements[-1]


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    commands = CommandRecord(os.path.join(files, "commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    runs = [("unmoved", None, None, "RGGB", lambda d: d),
            ("mirrored", ["alt+i", "i"], ID_MIRROR, "GRBG", lambda d: d[:, :, ::-1]),
            ("turned", ["alt+i", "o", "u"], ID_ROTATE_180, "BGGR", lambda d: d[:, ::-1, ::-1])]
    means, statements, shots = {}, {}, []
    for name, keys, command, pattern, undo in runs:
        path = os.path.join(files, name + ".fits")
        make_image(path)
        means[name], statements[name] = develop(program, os.path.join(work, name), path, commands, keys, command,
                                                shots, undo)
    for i, shot in enumerate(shots):
        Image.fromarray(shot).save(os.path.join(files, "dialog%d.png" % i))
    reference = means["unmoved"]
    # The unmoved development shows the tiles' colours: red, green and blue
    # each strongest in its own tile.
    if not all(np.argmax(reference[i]) == i for i in range(3)):
        fail("the unmoved development's tiles are %s, not red, green and blue" % np.round(reference, 1).tolist())
    for name in ("mirrored", "turned"):
        off = np.abs(means[name] - reference) / reference.max(axis=1, keepdims=True)
        if not np.all(off <= TOLERANCE):
            fail("%s: the tiles' plane means %s against %s for the unmoved file" %
                 (name, np.round(means[name], 1).tolist(), np.round(reference, 1).tolist()))
    for name, keys, command, pattern, undo in runs:
        if "CFAPattern." + pattern not in statements[name]:
            fail("%s: the development %r does not read the samples' pattern %s" %
                 (name, statements[name][:200], pattern))
    print("ok: tiles' plane means %s (unmoved), %s (mirrored), %s (turned)" %
          tuple(np.round(means[n], 1).tolist() for n in ("unmoved", "mirrored", "turned")))


if __name__ == "__main__":
    main()
