#!/usr/bin/env python3
"""A camcorder's movie trimmed by a stream copy, opened by name as a user
opens it (`lumivex trimmed.m2ts`): H.264 with three B-frames in an MPEG-2
transport stream with timecodes, 64 × 48, sixty frames at 25 a second with
a key frame every twelve, copied by ffmpeg from 0.3 s on with the frames
before the first key frame kept (`-ss 0.3 -c copy -copyinkf`), so that the
file starts with frames nothing can decode. Its frames are the ones ffmpeg
decodes, as many as ffprobe counts (fewer than the file's packets). In the
movie window, 実行(&R) (clicked) composites the range, the whole movie, and
its result opens with no box on the way; "静止画キャプチャ(&G)" (its access
key) of that range asks about ffprobe's count of frames (「48枚のフレームを
画像に変換します。」 for this file, read from the program's dialog record),
and Escape leaves it; then 開始(&S) and 終了(&E) on the frame shown, frame 1,
make it the range, the capture asks about one frame and its OK opens it;
once the window is closed, that document, saved as FITS through
名前を付けて保存, holds in each plane the samples of ffmpeg's rgb24 decode
of its first frame; the program's exit command then ends it with status 0.

usage (on a virtual display): check_movie_trimmed_stream.py LUMIVEX WORKDIR
"""
import os
import subprocess
import sys

import numpy as np

from batch_files import answer
from check_movie_camcorder_stream import H, W, encode, frame_one_captured, rgb24
from program_driver import BOX_CAPTION, fail, reported_boxes

FRAMES = 60
NAME = "trimmed.m2ts"


def probe(path, entries):
    """ffprobe's values of the video stream's `entries`, one line each."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", *entries, "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout
    return [line.strip(",") for line in out.split() if line.strip(",")]


def write_movie(path):
    """The trimmed movie, and ffmpeg's own rgb24 decode of its frames (the
    converter's flags the reader's, bicubic) as a (frames, height, width, 3)
    array of as many frames as ffprobe counts."""
    whole = path + ".whole.m2ts"
    encode(whole, FRAMES)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", "0.3", "-i", whole, "-c", "copy", "-copyinkf", path],
                   check=True)
    os.remove(whole)
    flags = probe(path, ["-show_entries", "packet=flags"])
    counted = int(probe(path, ["-count_frames", "-show_entries", "stream=nb_read_frames"])[0])
    if flags[0].startswith("K") or not 0 < counted < len(flags):
        raise SystemExit("%s: %d packets, the first %s, and %d frames decoded: not a trimmed movie" %
                         (path, len(flags), flags[0], counted))
    rgb = rgb24(path, False)
    if len(rgb) != counted * H * W * 3:
        raise SystemExit("%s: ffmpeg decoded %d bytes, ffprobe %d frames" % (path, len(rgb), counted))
    return np.frombuffer(rgb, np.uint8).reshape(counted, H, W, 3)


def question(p, report, seen):
    """The text of the box shown after the `seen` ones of the record, once
    it shows, and its window."""
    p.wait_condition(lambda: p.windows(BOX_CAPTION), "the capture question")
    texts = [b["text"].replace("\n", "") for b in p.poll(lambda: reported_boxes(report)[seen:])]
    return texts, p.windows(BOX_CAPTION)[-1]


def capture_whole_then_frame_one(p, dialog, report, frames):
    # The whole movie is the range: the capture asks about every frame
    # ffmpeg decodes.
    p.keys(dialog, "alt+g")
    texts, box = question(p, report, 0)
    if texts != ["%d枚のフレームを画像に変換します。" % len(frames)]:
        fail("the capture of the whole movie asked %r, not about its %d frames" % (texts, len(frames)), p)
    answer(p, box, "Escape")
    # The frame shown after the composite is the range's first, frame 1.
    p.keys(dialog, "alt+s", "alt+e", "alt+g")
    texts, box = question(p, report, 1)
    if texts != ["1枚のフレームを画像に変換します。"]:
        fail("the capture of the frame shown asked %r, not about that one frame" % texts, p)
    answer(p, box)
    return 2


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    frames = frame_one_captured(lumivex, work, NAME, write_movie, capture_whole_then_frame_one)
    print("ok: the trimmed movie has ffmpeg's %d frames, composited whole, and its frame 1 captured as ffmpeg "
          "decodes it" % len(frames))


if __name__ == "__main__":
    main()
