"""io.movie_frame on movies whose palette the container holds: the grey
AVI capture programs write for monochrome cameras (8-bit indices, a grey
palette in the stream format, a change of palette ahead of frame 3) and
ffmpeg's pal8 AVI and MOV and 8-bit grey raw in MOV; and AVIs of codecs that
show frames in another order than they are coded (MPEG-4 with B-frames, an
ordinary DivX-style file, and H.264), whose packets carry no presentation
stamps; and MPEG transport and program streams with B-frames (H.264 in .m2ts
as camcorders record it, MPEG-2 in .mpg, MPEG-4 in .ts), where a timestamp
seek lands on any packet; and such streams of two recordings joined end to
end (each starting at stamp 0, the second mirrored) and one trimmed by a
stream copy, which starts with frames nothing decodes. Every frame, asked in
order, backwards and whole or cropped, holds in each plane the samples of
ffmpeg's own rgb24 decode of the movie, and a frame past the ones ffmpeg
decodes is none."""
import os
import subprocess
import sys
import tempfile

import numpy as np

import lumivex

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qormov", "tests"))
import palette_avi  # noqa: E402 - the movie writer of the reader's tests, found through the path above

W, H, FRAMES = 37, 21, 4

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def ffmpeg_rgb(path, width=W, height=H):
    """ffmpeg's decode of every frame, as (frames, height, width, 3) bytes;
    the converter's flags the reader's (bicubic)."""
    rgb = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-sws_flags", "bicubic", "-fps_mode", "passthrough",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return np.frombuffer(rgb, np.uint8).reshape(-1, height, width, 3)


folder = tempfile.mkdtemp()
# Every grey level in every frame, moved along from frame to frame.
x, y = np.meshgrid(np.arange(W), np.arange(H))
levels = [((x + W * y + 61 * k) % 256).astype(np.uint8) for k in range(FRAMES)]
movies = []
grey = os.path.join(folder, "grey.avi")
palette_avi.write(grey, W, H, [f.tobytes() for f in levels], palette_avi.grey_palette(8),
                  changes={2: (0, [(255 - i, 255 - i, 255 - i) for i in range(256)])})
movies.append(grey)
raw = os.path.join(folder, "levels.gray")
with open(raw, "wb") as f:
    f.write(b"".join(level.tobytes() for level in levels))
for name, pixels in [("pal8.avi", "pal8"), ("pal8.mov", "pal8"), ("gray.mov", "gray")]:
    path = os.path.join(folder, name)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s", "%dx%d" % (W, H), "-r",
                    "5", "-i", raw, "-pix_fmt", pixels, "-c:v", "rawvideo", path], check=True)
    movies.append(path)

for path in movies:
    want = ffmpeg_rgb(path)
    name = os.path.basename(path)
    check(want.shape[0] == FRAMES, "%s: ffmpeg decodes %d frames" % (name, want.shape[0]))
    check(want.min() == 0 and want.max() == 255, "%s: ffmpeg decodes %d to %d" % (name, want.min(), want.max()))
    for frame in list(range(1, FRAMES + 1)) + list(range(FRAMES, 0, -1)):
        got = lumivex.io.movie_frame(path, frame=frame).ToArray()
        expected = np.moveaxis(want[frame - 1], 2, 0).astype(np.float32)
        if got.shape != expected.shape or not np.array_equal(got, expected):
            wrong = "shape %r" % (got.shape,) if got.shape != expected.shape else "%d samples differ, %r to %r" % (
                np.count_nonzero(got != expected), float(got.min()), float(got.max()))
            failures.append("%s frame %d: %s, ffmpeg's %r to %r" % (name, frame, wrong, float(expected.min()),
                                                                  float(expected.max())))
    # (left, top, right, bottom)
    got = lumivex.io.movie_frame(path, frame=3, crop=[5, 2, 30, 19]).ToArray()
    check(np.array_equal(got, np.moveaxis(want[2, 2:19, 5:30], 2, 0).astype(np.float32)), name + ": cropped frame 3")

# Twelve frames of ffmpeg's test picture, key frames every five; 4:2:0 needs
# even sides. The streams' frames are large enough to span several of a
# program stream's packs.
RFRAMES = 12
for name, RW, RH, args in [
        ("divx.avi", 48, 32, ["-c:v", "mpeg4", "-q:v", "2", "-bf", "2", "-g", "5"]),
        ("h264.avi", 48, 32, ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2", "-g", "5", "-crf", "10"]),
        ("camcorder.m2ts", 48, 96, ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "3", "-g", "5", "-crf", "10"]),
        ("mpeg2.mpg", 48, 96, ["-c:v", "mpeg2video", "-q:v", "2", "-bf", "2", "-g", "5"]),
        ("mpeg4.ts", 48, 96, ["-c:v", "mpeg4", "-q:v", "2", "-bf", "2", "-g", "5"])]:
    path = os.path.join(folder, name)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=5" % (RW, RH),
                    "-frames:v", str(RFRAMES), *args, path], check=True)
    want = ffmpeg_rgb(path, RW, RH)
    check(want.shape[0] == RFRAMES, "%s: ffmpeg decodes %d frames" % (name, want.shape[0]))
    for frame in list(range(1, RFRAMES + 1)) + list(range(RFRAMES, 0, -1)) + [7, 2, 11, 6, 12, 1]:
        image = lumivex.io.movie_frame(path, frame=frame)
        if image is None:
            failures.append("%s frame %d: no image" % (name, frame))
            continue
        got = image.ToArray()
        check(np.array_equal(got, np.moveaxis(want[frame - 1], 2, 0).astype(np.float32)),
              "%s frame %d: not ffmpeg's frame %d" % (name, frame, frame))



def stream(path, frames, args, graph):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", graph, "-frames:v", str(frames), *args, path],
                   check=True)


STREAM_ARGS = {".m2ts": ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "3", "-g", "5", "-crf", "10"],
               ".mpg": ["-c:v", "mpeg2video", "-q:v", "2", "-bf", "2", "-g", "5"]}
SW, SH = 48, 96
made = []
for ext in (".m2ts", ".mpg"):
    path = os.path.join(folder, "joined" + ext)
    parts = []
    for k, flip in enumerate(("", ",hflip")):
        part = os.path.join(folder, "part%d%s" % (k, ext))
        stream(part, RFRAMES, STREAM_ARGS[ext], "testsrc2=size=%dx%d:rate=5%s" % (SW, SH, flip))
        with open(part, "rb") as f:
            parts.append(f.read())
    with open(path, "wb") as f:
        f.write(b"".join(parts))
    made.append(path)
whole = os.path.join(folder, "whole.m2ts")
stream(whole, 2 * RFRAMES, STREAM_ARGS[".m2ts"], "testsrc2=size=%dx%d:rate=25" % (SW, SH))
trimmed = os.path.join(folder, "trimmed.m2ts")
subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", "0.3", "-i", whole, "-c", "copy", "-copyinkf", trimmed],
               check=True)
made.append(trimmed)
for path in made:
    name = os.path.basename(path)
    want = ffmpeg_rgb(path, SW, SH)
    counted = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_frames", "-of", "csv=p=0", path], check=True, capture_output=True,
                             text=True).stdout.split()[0].strip(",")
    n = want.shape[0]
    check(str(n) == counted, "%s: ffmpeg decodes %d frames, ffprobe counts %s" % (name, n, counted))
    for frame in list(range(1, n + 1)) + list(range(n, 0, -1)) + [7, 2, 11, 6, 12, 1, n - 3]:
        image = lumivex.io.movie_frame(path, frame=frame)
        if image is None:
            failures.append("%s frame %d: no image" % (name, frame))
            continue
        check(np.array_equal(image.ToArray(), np.moveaxis(want[frame - 1], 2, 0).astype(np.float32)),
              "%s frame %d: not ffmpeg's frame %d" % (name, frame, frame))
    check(lumivex.io.movie_frame(path, frame=n + 1) is None, "%s: a frame %d past ffmpeg's %d" % (name, n + 1, n))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
