#!/usr/bin/env python3
"""The movie dialog of the real program, opened as a user opens it
("menu:ID_MOVIE_OPEN", "動画を開く(&M)...", the movie chosen by typing its
path into the file dialog): an AVI movie of two frames, each a bright
square on a grey ground, with a tone, made here by ffmpeg. The dialog is drawn in the
program's dark scheme and its "ヘルプ(&H)" opens the guide beside it. It
shows frame 1 (the square where
frame 1 has it, not where frame 2 has it) and, once the crop check box is
on, the green crop outline; played, it shows frame 2 and opens no
message about the sound device the machine lacks; "静止画キャプチャ" of the whole two-frame range
opens two documents, which, tiled, show the two frames' squares as the crop
box cuts them.

usage (on a virtual display): check_movie_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import struct
import subprocess
import sys
import threading
import time

import numpy as np
from PIL import Image
from scipy import ndimage

from program_driver import DriveError, Program, fail

W, H = 160, 120
GROUND = 150


def write_ser(path, frames):
    """An 8-bit grey SER movie of the (frames, height, width) array, without
    time stamps."""
    n, h, w = frames.shape
    header = b"LUCAM-RECORDER" + struct.pack("<7i", 0, 0, 0, w, h, 8, n) + b"\0" * 120 + struct.pack("<qq", 0, 0)
    with open(path, "wb") as f:
        f.write(header + frames.astype(np.uint8).tobytes())


def write_avi(path, frames):
    """An uncompressed AVI of the grey (frames, height, width) array at 10
    frames a second with a tone as long as its pictures, written by ffmpeg."""
    n, h, w = frames.shape
    rgb = np.repeat(frames.astype(np.uint8)[..., None], 3, axis=3)
    command = ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "%dx%d" % (w, h),
               "-r", "10", "-i", "pipe:0", "-f", "lavfi", "-i", "sine=f=440:r=44100:d=%g" % (n / 10.0),
               "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", path]
    subprocess.run(command, input=rgb.tobytes(), check=True)


def write_movie(path):
    # A mid-grey ground, which none of the dark scheme's greys is.
    frames = np.full((2, H, W), GROUND, dtype=np.uint8)
    frames[0, 20:50, 20:50] = 250  # frame 1: the square at the upper left
    frames[1, 70:100, 110:140] = 250  # frame 2: at the lower right
    write_avi(path, frames)


def frame_box(shot):
    """The bounding box (x0, y0, x1, y1) of the drawn frame: the pixels of
    its ground (grey GROUND), or None."""
    s = shot.astype(int)
    ground = (np.abs(s - GROUND) <= 4).all(axis=2)
    # Rows and columns that hold a run of it (stray text pixels do not).
    ys = np.nonzero(ground.sum(axis=1) >= 40)[0]
    xs = np.nonzero(ground.sum(axis=0) >= 40)[0]
    if len(xs) < 40 or len(ys) < 40:
        return None
    return xs.min(), ys.min(), xs.max(), ys.max()


def bright_box(shot):
    """The bounding box of the bright square's pixels inside the drawn
    frame, relative to the frame's corner, with the frame's box; or None."""
    frame = frame_box(shot)
    if frame is None:
        return None
    fx0, fy0, fx1, fy1 = frame
    grey = shot[fy0:fy1 + 1, fx0:fx1 + 1].astype(int).mean(axis=2)
    ys, xs = np.nonzero(grey > 230)
    if len(xs) < 100:
        return None
    return (xs.min(), ys.min(), xs.max(), ys.max()), frame


def outline(shot):
    s = shot.astype(int)
    return (s[..., 1] > 200) & (s[..., 0] < 60) & (s[..., 2] < 60)


def squares(shot):
    """The bright, filled rectangles of at least 10 × 10 pixels (the stars
    of the sample image are smaller) as (x, y, width, height)."""
    grey = shot.astype(int).mean(axis=2)
    labels, n = ndimage.label(grey > 230)
    found = []
    for k, (ys, xs) in enumerate(ndimage.find_objects(labels), start=1):
        h, w = ys.stop - ys.start, xs.stop - xs.start
        area = np.count_nonzero(labels[ys, xs] == k)
        if h >= 10 and w >= 10 and area >= 0.9 * h * w:
            found.append((xs.start, ys.start, w, h))
    return found


def play_button(shot, frame):
    """Where to click the play button ("▶", the middle one of the five
    under the slider, which spans the dialog): the first bright pixels of
    the dialog's middle column below the drawn frame; or None."""
    grey = shot.astype(int).mean(axis=2)
    x = grey.shape[1] // 2
    bright = grey[:, x - 6:x + 7].max(axis=1) > 170
    # The glyph is light over several rows; the slider's groove and the
    # buttons' edges are darker or one row high.
    for y in range(frame[3] + 8, grey.shape[0] - 4):
        if bright[y:y + 4].all():
            return x, y + 4
    return None


def green_pixels(shot):
    return int(np.count_nonzero(outline(shot)))


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    movie = os.path.join(os.path.abspath(work), "planet.avi")
    write_movie(movie)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_MOVIE_OPEN")))
        sender.start()
        chooser = p.wait_new_window(before, "the movie file dialog")
        p.settled_screenshot(chooser, lambda s: s.std() >= 10, "the movie file dialog")
        p.type(chooser, movie)
        p.keys(chooser, "Return")
        p.wait_gone(chooser)
        dialog = p.wait_new_window(before, "the movie dialog")
        if p.name(dialog) != "動画 [ planet.avi ]":
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: bright_box(s) is not None, "the movie dialog's frame")
        (x0, y0, x1, y1), frame = bright_box(shot)
        # Frame 1's square: 30 of 160 frame pixels at (20, 20); frame 2's
        # would lie at (110, 70).
        scale = (frame[2] - frame[0] + 1) / float(W)
        got = (x0 / scale, y0 / scale, (x1 - x0 + 1) / scale)
        if not all(abs(g - w) <= 3 for g, w in zip(got, (20, 20, 30))):
            fail("the bright square at %r (frame pixels) is not frame 1's" % (got,), p)
        if green_pixels(shot) > 0:
            fail("a crop outline before the crop is on", p)
        # The dialog takes the program's dark scheme: its ground is dark,
        # not the light default style's grey.
        Image.fromarray(shot).save(os.path.join(work, "movie-dialog.png"))
        grey = shot.astype(int).mean(axis=2)
        light = float((grey >= 200).mean())
        if np.median(grey) >= 80 or light > 0.1:
            fail("the movie dialog is drawn light (median grey %.0f, %.0f %% light pixels; %s)" %
                 (np.median(grey), light * 100, os.path.join(work, "movie-dialog.png")), p)
        # Played (the movie has a tone; this machine has no sound device):
        # frame 2 shows, play ends by itself and no message box opens.
        button = play_button(shot, frame)
        if button is None:
            fail("no play button below the frame (%s)" % os.path.join(work, "movie-dialog.png"), p)
        before_play = set(p.all_windows())
        x, y, _, _ = p.geometry(dialog)
        p.xdotool("mousemove", str(x + button[0]), str(y + button[1]))
        p.xdotool("click", "1")
        shot = p.settled_screenshot(dialog, lambda s: bright_box(s) is not None and bright_box(s)[0][0] / scale > 90,
                                    "frame 2 played")
        (x0, y0, x1, y1), _ = bright_box(shot)
        if abs(x0 / scale - 110) > 3 or abs(y0 / scale - 70) > 3:
            fail("after play the bright square is at %r, not frame 2's" % ((x0 / scale, y0 / scale),), p)
        new = set(p.all_windows()) - before_play
        if new:
            fail("playing opened %r" % [p.name(w) for w in new], p)
        # Its help button, by its mnemonic, opens the guide in a window of
        # its own beside the modal dialog.
        before_help = set(p.all_windows())
        p.keys(dialog, "alt+h")
        guide = p.wait_new_window(before_help, "the guide window of the movie dialog's help")
        if p.name(guide) != "操作ガイド":
            fail("the movie dialog's help opened %r" % p.name(guide), p)
        # The crop check box ("切り抜き(&R)：" shares its letter with "実行(&R)":
        # the first press reaches the check box, space turns it on).
        p.keys(dialog, "alt+r", "space")
        shot = p.settled_screenshot(dialog, lambda s: green_pixels(s) >= 40, "the crop outline", patience=10)
        if green_pixels(shot) < 40:
            fail("no crop outline after the crop was turned on", p)
        ys, xs = np.nonzero(outline(shot))
        # The 2/3 box around the frame's centre: 106 × 80 of 160 × 120.
        width = (xs.max() - xs.min() + 1) / scale
        if not 95 <= width <= 115:
            fail("the crop outline is %.0f frame pixels wide" % width, p)
        # Both frames of the range as documents.
        before_box = set(p.all_windows())
        p.keys(dialog, "alt+g")
        question = p.wait_new_window(before_box, "the capture question")
        p.press_until_gone(question, "Return")
        # The capture runs after the question, and the dialog's Cancel does
        # nothing until it has ended: the program takes a command by name
        # again once it is idle. Side by side, the two new documents show
        # the two squares as the crop box cut them: the 2/3 box spans frame
        # columns 27 to 132 and rows 20 to 99, so each keeps 23 × 30 of its
        # 30 × 30 (views at 100%).
        p.poll(lambda: p.take("menu:ID_WINDOW_TILE_VERT") == b"1\n", 0.2)
        p.press_until_gone(dialog, "Escape")
        sender.join(max(1.0, p.deadline - time.time()))
        shot = p.settled_screenshot(main_window, lambda s: len(squares(s)) == 2, "the tiled documents", patience=15)
        found = squares(shot)
        if len(found) != 2 or any(abs(w - 23) > 1 or abs(h - 30) > 1 for _, _, w, h in found):
            fail("the tiled documents show %r, not two cropped squares" % (found,), p)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended")
    print("ok: movie dialog showed frame 1 and the crop box; the capture opened two documents %r" % (found,))


if __name__ == "__main__":
    main()
