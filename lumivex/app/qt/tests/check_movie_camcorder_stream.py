#!/usr/bin/env python3
"""A camcorder's movie, opened by name as a user opens it (`lumivex
camcorder.m2ts`): H.264 with three B-frames in an MPEG-2 transport stream
with timecodes (the form camcorders record as AVCHD), 64 × 48, thirty frames
of ffmpeg's test picture with a key frame every twelve, made here by
ffmpeg. In the movie window, 実行(&R) (clicked) composites the range, all
thirty frames, and its result opens as the first document with no box on
the way; then 開始(&S) and 終了(&E) (their access keys) on the frame shown,
frame 1, make it the range, "静止画キャプチャ(&G)" asks about that one frame
(「1枚のフレームを画像に変換します。」, read from the program's dialog record)
and its OK opens it; once the window is closed, that document, saved as FITS
through 名前を付けて保存, holds in each plane the samples of ffmpeg's rgb24
decode of frame 1; the program's exit command then ends it with status 0.

usage (on a virtual display): check_movie_camcorder_stream.py LUMIVEX WORKDIR
"""
import os
import subprocess
import sys

import numpy as np

from batch_files import answer
from check_movie_capture import close_movie_window, holds_decoded_frame
from check_movie_composite_cut import RUN
from program_driver import BOX_CAPTION, DriveError, Program, fail, reported_boxes

W, H, FRAMES = 64, 48, 30
NAME = "camcorder.m2ts"


def encode(path, frames):
    """`frames` frames of ffmpeg's test picture, W × H at 25 a second, made
    by ffmpeg into `path` as H.264 with three B-frames and a key frame every
    twelve (in an MPEG-2 transport stream for a .m2ts name)."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=25" % (W, H),
                    "-frames:v", str(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "3", "-g", "12",
                    "-crf", "10", path], check=True)


def rgb24(path, check):
    """ffmpeg's own rgb24 decode of the movie's frames, the converter's flags
    the reader's (bicubic), as bytes; `check` fails where ffmpeg does."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-sws_flags", "bicubic", "-fps_mode", "passthrough",
                           "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=check, capture_output=True).stdout


def write_movie(path):
    """The movie, and ffmpeg's own rgb24 decode of its frames (the converter's
    flags the reader's, bicubic) as a (frames, height, width, 3) array."""
    encode(path, FRAMES)
    return np.frombuffer(rgb24(path, True), np.uint8).reshape(FRAMES, H, W, 3)


def movie_files(work, name):
    """The movie's path in `work` and the FITS file its capture is saved as
    (removed where an earlier run left it), and the program's dialog record
    (LUMIVEX_DIALOG_REPORT), new."""
    os.makedirs(work, exist_ok=True)
    movie = os.path.join(work, name)
    target = os.path.join(work, "frame1.fits")
    if os.path.exists(target):
        os.remove(target)
    report = os.path.join(work, "dialogs.jsonl")
    if os.path.exists(report):
        os.remove(report)
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    return movie, target, report


def composite_whole(p, name, report):
    """The movie window of the movie `name`, and 実行(&R) in it over the
    whole movie: fails where a box shows instead of its result. Returns the
    window."""
    dialog = p.wait_window("動画 \\[ %s \\]" % name.replace(".", "\\."), "the movie window")
    # 実行(&R) shares its access key with 切り抜き(&R): the button is
    # clicked, at its place in the window's layout.
    x, y, w, h = p.geometry(dialog)
    p.xdotool("mousemove", str(x + round(w * RUN[0])), str(y + round(h * RUN[1])))
    p.xdotool("click", "1")
    # The composite's result is the run's first image; a box instead
    # says why there is none.
    p.wait_condition(lambda: p.ready.is_set() or p.windows(BOX_CAPTION), "the composite's result or a box")
    boxes = reported_boxes(report)
    if boxes or not p.ready.is_set():
        texts = [b["text"].replace("\n", "") for b in p.poll(lambda: reported_boxes(report))]
        fail("実行 over the whole movie showed the boxes %r, not its result" % texts, p)
    return dialog


def save_capture_and_exit(p, dialog, target, report, seen):
    """The movie window closed, the captured frame saved as `target` through
    名前を付けて保存 with no box after the `seen` ones, and the program's exit
    command; returns the program's status."""
    replies = []
    close_movie_window(p, dialog)
    main_window = p.main_window()
    p.save_as(target, replies)
    if not p.alive():
        fail("the program ended after the save (status %d)" % p.proc.returncode, p)
    later = [b["text"].replace("\n", "") for b in reported_boxes(report)[seen:]]
    if later:
        fail("the capture and the save showed the boxes %r" % later, p)
    # The composite's result is new and unsaved: the exit's question,
    # answered No.
    before = set(p.all_windows())
    _, status = p.exit_answering("n", main_window, before)
    return status


def frame_one_captured(lumivex, work, name, make, capture):
    """The movie `name` made in `work` by `make` (which returns ffmpeg's
    frames of it) and opened by name, composited whole (composite_whole),
    `capture(p, window, report, frames)` in its window, which captures
    frame 1 and returns how many boxes the run has shown, then the capture
    saved and the program ended (save_capture_and_exit): the saved frame
    must be ffmpeg's frame 1. Returns the frames."""
    movie, target, report = movie_files(work, name)
    frames = make(movie)
    p = None
    try:
        p = Program(lumivex, os.path.join(work, "run"), [movie], wait_image=False)
        dialog = composite_whole(p, name, report)
        seen = capture(p, dialog, report, frames)
        status = save_capture_and_exit(p, dialog, target, report, seen)
    except DriveError as e:
        fail(str(e), p)
    if status != 0:
        fail("the program ended with status %d:\n%s" % (status, p.log()))
    holds_decoded_frame(target, frames[0], 1)
    return frames


def capture_frame_one(p, dialog, report, frames):
    # The frame shown after the composite is the range's first, frame 1.
    p.keys(dialog, "alt+s", "alt+e", "alt+g")
    p.wait_condition(lambda: p.windows(BOX_CAPTION), "the capture question")
    texts = [b["text"].replace("\n", "") for b in p.poll(lambda: reported_boxes(report))]
    if texts != ["1枚のフレームを画像に変換します。"]:
        fail("the capture of the frame shown asked %r, not about that one frame" % texts, p)
    answer(p, p.windows(BOX_CAPTION)[-1])
    return 1


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    frame_one_captured(lumivex, work, NAME, write_movie, capture_frame_one)
    print("ok: the camcorder movie composited whole, and its frame 1 captured as ffmpeg decodes it")


if __name__ == "__main__":
    main()
