#!/usr/bin/env python3
"""A movie at the frame width of a common planetary camera, opened by name
as a user opens it (`lumivex cam1304.avi`): an MJPEG AVI of 1304 × 976,
five frames of ffmpeg's test picture, made here by ffmpeg. The movie window
opens on frame 1; three presses of 「>」 (clicked) show frames 2, 3 and 4,
each the frame ffmpeg decodes; "静止画キャプチャ(&G)" (its access key) and
the question's OK capture the range, which is every frame when none was
chosen: the last document, frame 5, shows once the window is closed; the
program is alive all along and its exit command ends it with status 0. The frames are told apart by the test picture's moving
parts: each screenshot lies nearest the frame it should show, clearly
nearer than any other frame.

usage (on a virtual display): check_movie_capture.py LUMIVEX WORKDIR
"""
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail

W, H, FRAMES = 1304, 976, 5


def write_movie(path):
    """The movie, and ffmpeg's own rgb24 decode of its frames (the converter's
    flags the reader's, bicubic) as a (frames, height, width, 3) array."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=5" % (W, H),
                    "-frames:v", str(FRAMES), "-c:v", "mjpeg", path], check=True)
    rgb = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-sws_flags", "bicubic", "-fps_mode", "passthrough",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return np.frombuffer(rgb, np.uint8).reshape(FRAMES, H, W, 3)


def run(line):
    """How many pixels from the start of the line lie before its first gap
    of four unsaturated ones (the anti-aliased edge of a drawn line is
    narrower, a window's border or title bar wider)."""
    gaps = np.convolve(~line, np.ones(4, int), "valid") == 4
    return int(np.argmax(gaps)) if gaps.any() else len(line)


def picture_box(shot):
    """The bounding box (x0, y0, x1, y1) of the drawn test picture lowest
    and furthest right on the screenshot (the top one of cascaded
    documents), or None. The test picture's colour bars are saturated,
    which none of the dark scheme's greys is and the few red labels are too
    small to fill: the picture's corner is the last row and column of them,
    and its bottom row and right column (bars only, in every frame) run on
    saturated to its other edges."""
    s = shot.astype(int)
    saturated = (s.max(axis=2) - s.min(axis=2)) >= 120
    ys = np.nonzero(saturated.sum(axis=1) >= 60)[0]
    xs = np.nonzero(saturated.sum(axis=0) >= 60)[0]
    if len(xs) < 100 or len(ys) < 60:
        return None
    x1, y1 = xs.max(), ys.max()
    x0, y0 = x1 - run(saturated[y1 - 2, :x1 + 1][::-1]) + 1, y1 - run(saturated[:y1 + 1, x1 - 2][::-1]) + 1
    # The whole picture drawn, not a part: its aspect is the movie's.
    if x1 - x0 < 100 or abs((x1 - x0 + 1) / float(y1 - y0 + 1) - W / float(H)) > 0.03:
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
    to it, and nearer by a margin than to any other frame (the frames share
    their bars and differ in their moving parts)."""
    d = distances(shot, frames)
    if d is None:
        return False
    others = min(v for k, v in enumerate(d) if k != index)
    return d[index] == min(d) and d[index] <= 0.8 * others


def holds_decoded_frame(target, frame, number):
    """The capture of frame `number` saved as FITS into `target` holds in
    each plane the samples of `frame`, ffmpeg's rgb24 decode of it (height,
    width, 3)."""
    if not os.path.exists(target):
        fail("名前を付けて保存 wrote no %s" % target)
    saved = fits.getdata(target)
    want = np.moveaxis(frame, 2, 0).astype(np.float64)
    if saved.shape != want.shape:
        fail("the captured frame %d is saved as %r, not %r" % (number, saved.shape, want.shape))
    wrong = np.count_nonzero(saved.astype(np.float64) != want)
    if wrong:
        fail("%d of the captured frame %d's samples differ from ffmpeg's decode (saved %g to %g, ffmpeg's %g to %g)" %
             (wrong, number, saved.min(), saved.max(), want.min(), want.max()))


def close_movie_window(p, dialog):
    """Closes the movie window (Escape) and then the start-mode question a
    start with nothing but a movie asks once that window has closed (Escape
    keeps the documents as they are)."""
    p.press_until_gone(dialog, "Escape")
    chooser = p.wait_window("起動モード選択", "the start-mode question")
    p.press_until_gone(chooser, "Escape")


def next_button(shot, box):
    """Where to click 「>」, the fourth of the five buttons under the slider,
    which share the dialog's width: the first row of light glyph pixels
    below the picture in the middle button's column, at the fourth
    button's centre; or None."""
    grey = shot.astype(int).mean(axis=2)
    x = grey.shape[1] // 2
    bright = grey[:, x - 6:x + 7].max(axis=1) > 170
    for y in range(box[3] + 8, grey.shape[0] - 4):
        if bright[y:y + 4].all():
            return int(grey.shape[1] * 0.7), y + 2
    return None


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    movie = os.path.join(os.path.abspath(work), "cam1304.avi")
    frames = write_movie(movie)
    # The first screenshot comes with the first document, after the capture.
    try:
        p = Program(lumivex, os.path.join(work, "run"), [movie], wait_image=False)
    except DriveError as e:
        fail(str(e))
    try:
        dialog = p.wait_window("動画 \\[ cam1304.avi \\]", "the movie window")
        shot = p.settled_screenshot(dialog, lambda s: shows(s, frames, 0), "frame 1 in the movie window")
        Image.fromarray(shot).save(os.path.join(work, "movie-frame-1.png"))
        box = picture_box(shot)
        button = next_button(shot, box)
        if button is None:
            fail("no button row below the picture (%s)" % os.path.join(work, "movie-frame-1.png"), p)
        for k in (1, 2, 3):
            x, y, _, _ = p.geometry(dialog)
            p.xdotool("mousemove", str(x + button[0]), str(y + button[1]))
            p.xdotool("click", "1")
            shot = p.settled_screenshot(dialog, lambda s: shows(s, frames, k), "frame %d after 「>」" % (k + 1),
                                        patience=30)
            Image.fromarray(shot).save(os.path.join(work, "movie-frame-%d.png" % (k + 1)))
            if not p.alive():
                fail("the program ended after %d presses of 「>」 (status %d)" % (k, p.proc.returncode), p)
            if not shows(shot, frames, k):
                fail("after %d presses of 「>」 the movie window shows no frame %d (differences %r; %s)" %
                     (k, k + 1, distances(shot, frames), os.path.join(work, "movie-frame-%d.png" % (k + 1))), p)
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
        shot = p.settled_screenshot(main_window, lambda s: shows(s, frames, 4), "the captured frame 5",
                                    patience=30)
        Image.fromarray(shot).save(os.path.join(work, "captured.png"))
        if not shows(shot, frames, 4):
            fail("the last captured document shows no frame 5 (differences %r; %s)" %
                 (distances(shot, frames), os.path.join(work, "captured.png")), p)
        if not p.alive():
            fail("the program ended", p)
        # The document is new and unsaved: the exit's question, answered No.
        p.exit_answering("n", main_window, before)
    except DriveError as e:
        fail(str(e), p)
    except subprocess.TimeoutExpired as e:
        # A screenshot of a window that went with its program never ends.
        status = p.proc.poll()
        fail("%s (the program %s)" % (e, "is alive" if status is None else "ended with status %d" % status), p)
    if p.proc.returncode != 0:
        fail("the program ended with status %d:\n%s" % (p.proc.returncode, p.log()))
    print("ok: frames 1 to 4 of the 1304-wide movie shown, all five captured, the program ended with status 0")


if __name__ == "__main__":
    main()
