#!/usr/bin/env python3
"""A monochrome camera's movie as capture programs write it, opened by name
as a user opens it (`lumivex mono640.avi`): an uncompressed AVI of 640 ×
480, 8-bit indices into a grey palette of 256 entries, five frames (made
here, qormov/tests/palette_avi.py), each a ramp through every grey level
with an inverted square that moves from frame to frame, inside a white
edge. The movie window opens on frame 1; four presses of 「>」 (clicked)
show frames 2 to 5, each the frame ffmpeg decodes, in its greys (nearest to
it, clearly nearer than to any other frame, and near it in level);
"静止画キャプチャ(&G)" (its access key) and the question's OK capture every
frame; once the window is closed, the last document, frame 5, saved as
FITS through 名前を付けて保存 holds in each plane the samples of ffmpeg's
rgb24 decode of frame 5; the program's exit command then ends it with
status 0.

usage (on a virtual display): check_movie_grey_palette.py LUMIVEX WORKDIR
"""
import os
import subprocess
import sys

import numpy as np
from PIL import Image

from check_movie_capture import close_movie_window, holds_decoded_frame, next_button
from program_driver import DriveError, Program, fail

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qormov", "tests"))
import palette_avi  # noqa: E402 - the movie writer of the reader's tests, found through the path above

W, H, FRAMES = 640, 480, 5
EDGE = 6
SQUARE = 96


def frame_levels(k):
    """Frame k's indices (the grey levels themselves): a ramp from black at
    the left to white at the right, the square at its place for the frame
    inverted, a white edge."""
    x, y = np.meshgrid(np.arange(W), np.arange(H))
    levels = (x * 255 // (W - 1)).astype(np.uint8)
    left, top = 40 + 130 * k, 120 + 40 * (k % 3)
    square = (x >= left) & (x < left + SQUARE) & (y >= top) & (y < top + SQUARE)
    levels[square] = 255 - levels[square]
    edge = (x < EDGE) | (x >= W - EDGE) | (y < EDGE) | (y >= H - EDGE)
    levels[edge] = 255
    return levels


def write_movie(path):
    """The movie, and ffmpeg's own rgb24 decode of its frames (the converter's
    flags the reader's, bicubic) as a (frames, height, width, 3) array."""
    palette_avi.write(path, W, H, [frame_levels(k).tobytes() for k in range(FRAMES)], palette_avi.grey_palette(8))
    rgb = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-sws_flags", "bicubic", "-fps_mode", "passthrough",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return np.frombuffer(rgb, np.uint8).reshape(FRAMES, H, W, 3)


def picture_box(shot):
    """The bounding box (x0, y0, x1, y1) of the drawn movie picture on a
    screenshot of the movie window, or None: its white edge, the only long
    runs of white in the window (the dark scheme's greys and glyphs are
    darker or shorter), spans the picture's rows and columns, in the
    movie's aspect."""
    white = shot.min(axis=2) >= 245
    ys = np.nonzero(white.sum(axis=1) >= 150)[0]
    xs = np.nonzero(white.sum(axis=0) >= 110)[0]
    if len(xs) < 2 or len(ys) < 2:
        return None
    x0, x1, y0, y1 = int(xs.min()), int(xs.max()), int(ys.min()), int(ys.max())
    if x1 - x0 < 150 or abs((x1 - x0 + 1) / float(y1 - y0 + 1) - W / float(H)) > 0.03:
        return None
    return x0, y0, x1, y1


def distances(shot, frames):
    """The mean difference of the drawn picture from each frame scaled to
    its size, or None when no whole picture is drawn."""
    box = picture_box(shot)
    if box is None:
        return None
    x0, y0, x1, y1 = box
    drawn = shot[y0:y1 + 1, x0:x1 + 1].astype(float)
    size = (drawn.shape[1], drawn.shape[0])
    return [float(np.abs(np.asarray(Image.fromarray(f).resize(size, Image.BOX), float) - drawn).mean())
            for f in frames]


def shows(shot, frames, index):
    """Whether the screenshot's picture is frame `index` (0-based): nearest
    to it, nearer by a margin than to any other frame (the frames share
    their ramp and differ in their squares), and near it in level (within
    two grey levels on average: scaling to the window's size leaves less
    than one)."""
    d = distances(shot, frames)
    if d is None:
        return False
    others = min(v for k, v in enumerate(d) if k != index)
    return d[index] == min(d) and d[index] <= 0.8 * others and d[index] <= 2.0


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    movie = os.path.join(os.path.abspath(work), "mono640.avi")
    target = os.path.join(os.path.abspath(work), "frame5.fits")
    if os.path.exists(target):
        os.remove(target)
    frames = write_movie(movie)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [movie], wait_image=False)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        dialog = p.wait_window("動画 \\[ mono640.avi \\]", "the movie window")
        shot = p.settled_screenshot(dialog, lambda s: shows(s, frames, 0), "frame 1 in the movie window")
        Image.fromarray(shot).save(os.path.join(work, "movie-frame-1.png"))
        if not shows(shot, frames, 0):
            fail("the movie window shows no frame 1 in its greys (differences %r; %s)" %
                 (distances(shot, frames), os.path.join(work, "movie-frame-1.png")), p)
        button = next_button(shot, picture_box(shot))
        if button is None:
            fail("no button row below the picture (%s)" % os.path.join(work, "movie-frame-1.png"), p)
        for k in range(1, FRAMES):
            x, y, _, _ = p.geometry(dialog)
            p.xdotool("mousemove", str(x + button[0]), str(y + button[1]))
            p.xdotool("click", "1")
            shot = p.settled_screenshot(dialog, lambda s: shows(s, frames, k), "frame %d after 「>」" % (k + 1),
                                        patience=30)
            Image.fromarray(shot).save(os.path.join(work, "movie-frame-%d.png" % (k + 1)))
            if not p.alive():
                fail("the program ended after %d presses of 「>」 (status %d)" % (k, p.proc.returncode), p)
            if not shows(shot, frames, k):
                fail("after %d presses of 「>」 the movie window shows no frame %d in its greys (differences %r; %s)"
                     % (k, k + 1, distances(shot, frames), os.path.join(work, "movie-frame-%d.png" % (k + 1))), p)
        # The capture of the range (all five frames): its question, then
        # the documents.
        before = set(p.all_windows())
        p.keys(dialog, "alt+g")
        question = p.wait_new_window(before, "the capture question")
        p.press_until_gone(question, "Return")
        p.wait_image()
        if not p.alive():
            fail("the program ended after the capture (status %d)" % p.proc.returncode, p)
        close_movie_window(p, dialog)
        main_window = p.main_window()
        p.save_as(target, replies)
        if not p.alive():
            fail("the program ended after the save (status %d)" % p.proc.returncode, p)
        # The four other documents are new and unsaved: the exit's
        # questions, answered No.
        before = set(p.all_windows())
        p.exit_answering("n", main_window, before)
    except DriveError as e:
        fail(str(e), p)
    except subprocess.TimeoutExpired as e:
        # A screenshot of a window that went with its program never ends.
        status = p.proc.poll()
        fail("%s (the program %s)" % (e, "is alive" if status is None else "ended with status %d" % status), p)
    if p.proc.returncode != 0:
        fail("the program ended with status %d:\n%s" % (p.proc.returncode, p.log()))
    holds_decoded_frame(target, frames[FRAMES - 1], FRAMES)
    print("ok: frames 1 to 5 of the grey palette movie shown in their greys, frame 5 captured as ffmpeg decodes it")


if __name__ == "__main__":
    main()
