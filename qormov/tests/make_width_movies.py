#!/usr/bin/env python3
"""Movies of ffmpeg's test picture (testsrc2, a few frames of detail in
every colour) at the widths where converters' vector code runs past a row
(8, 24, 40, 41, 136, 1288, 1304, 1305 pixels), in each codec that keeps the
width, with ffmpeg's own rgb24 decode of each as the oracle: NAME holds the
movie, NAME.rgb every frame as rgb24 in presentation order, and list.txt a
line NAME width height frames per movie.

The oracle is the ffmpeg program's conversion, with the flags of the
reader's (bicubic) named: the same converter on the same frame with the
frame's own matrix and range, so the bytes agree exactly.

MJPEG and FFV1 take 4:4:4 at odd widths (4:2:0 needs an even width, and
ffmpeg would cut the column off); MPEG-4 holds only 4:2:0, so it has no odd
width. Raw RGB is rgb24 in NUT (AVI refuses it) and bgr24 in AVI, the
common uncompressed AVI."""
import pathlib
import subprocess
import sys

WIDTHS = (8, 24, 40, 41, 136, 1288, 1304, 1305)
HEIGHT = 30
FRAMES = 3


def codecs(width):
    odd = width % 2 == 1
    yield "mjpeg.avi", ("yuvj444p" if odd else "yuvj420p"), ["-c:v", "mjpeg", "-q:v", "2"]
    if not odd:
        yield "mpeg4.avi", "yuv420p", ["-c:v", "mpeg4", "-q:v", "2"]
    yield "ffv1.avi", ("yuv444p" if odd else "yuv420p"), ["-c:v", "ffv1"]
    yield "rgb24.nut", "rgb24", ["-c:v", "rawvideo"]
    yield "bgr24.avi", "bgr24", ["-c:v", "rawvideo"]


def make(out, width, height, frames, name, pixels, args):
    path = out / name
    source = "testsrc2=size=%dx%d:rate=5,format=%s" % (width, height, pixels)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", str(frames), *args,
                    str(path)], check=True)
    rgb = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-sws_flags", "bicubic", "-fps_mode",
                          "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True,
                         capture_output=True).stdout
    if len(rgb) != width * height * 3 * frames:
        raise SystemExit("%s: ffmpeg decoded %d bytes" % (name, len(rgb)))
    (out / (name + ".rgb")).write_bytes(rgb)
    return "%s %d %d %d" % (name, width, height, frames)


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    lines = []
    for width in WIDTHS:
        for suffix, pixels, args in codecs(width):
            lines.append(make(out, width, HEIGHT, FRAMES, "w%d-%s" % (width, suffix), pixels, args))
    (out / "list.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
