#!/usr/bin/env python3
"""Movies made by ffmpeg whose frame k is flat colour (8k, 255 - 8k, 128),
with what PyAV and ffprobe make of them: NAME.rgb holds every frame as
rgb24 in presentation order (PyAV's decode, to_ndarray(format="rgb24")),
and facts.txt a line NAME count=... rate=... tag=... per movie
(ffprobe -count_frames).

Beside them, pal8-cut.avi: the frames as ffmpeg's pal8 AVI, the file ending
a row and a byte before the end of the last frame (a recording stopped
inside it); its .rgb holds the 29 whole frames as PyAV decodes them."""
import json
import pathlib
import subprocess
import sys

import av
import av.logging

import palette_avi

FRAMES = 30
SOURCE = ["-f", "lavfi", "-i",
          "color=c=black:s=48x32:r=25,format=rgb24,geq=r='8*N':g='255-8*N':b='128'", "-frames:v", str(FRAMES)]
MOVIES = {
    "ffv1.avi": ["-c:v", "ffv1", "-pix_fmt", "bgr0"],
    "raw.avi": ["-c:v", "rawvideo", "-pix_fmt", "bgr24"],
    "mjpeg.avi": ["-c:v", "mjpeg", "-q:v", "2"],
    "mpeg1.mpg": ["-c:v", "mpeg1video", "-q:v", "2", "-g", "12", "-bf", "2", "-f", "mpeg"],
    "mpeg2.mpg": ["-c:v", "mpeg2video", "-q:v", "2", "-g", "12", "-bf", "2", "-f", "vob"],
    "h264.mp4": ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "30", "-bf", "3", "-crf", "10"],
    # Frames 0 to 9 at 25 per second, then ever longer gaps.
    "vfr.mkv": ["-vf", "setpts='if(lt(N,10),N,10+(N-10)*(N-9))/(25*TB)'", "-fps_mode", "passthrough", "-c:v", "ffv1",
                "-pix_fmt", "bgr0"],
}


def main(out):
    av.logging.set_level(av.logging.ERROR)
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    lines = []
    for name, args in MOVIES.items():
        path = out / name
        subprocess.run(["ffmpeg", "-v", "error", "-y", *SOURCE, *args, str(path)], check=True)
        with av.open(str(path)) as movie:
            frames = b"".join(f.to_ndarray(format="rgb24").tobytes() for f in movie.decode(video=0))
        (out / (name + ".rgb")).write_bytes(frames)
        probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                           "-show_streams", "-of", "json", str(path)], check=True,
                                          capture_output=True, text=True).stdout)["streams"][0]
        num, den = (int(v) for v in probe["avg_frame_rate"].split("/"))
        tag = probe.get("codec_tag_string", "")
        tag = "none" if tag.startswith("[0]") or not tag else tag.replace(" ", "_")
        lines.append("%s count=%s rate=%.6f tag=%s w=%d h=%d" % (name, probe["nb_read_frames"], num / den, tag,
                                                               probe["width"], probe["height"]))
    (out / "facts.txt").write_text("\n".join(lines) + "\n")

    cut = out / "pal8-cut.avi"
    subprocess.run(["ffmpeg", "-v", "error", "-y", *SOURCE, "-c:v", "rawvideo", "-pix_fmt", "pal8", str(cut)],
                   check=True)
    palette_avi.cut_last_frame(cut, palette_avi.stride(48, 8) + 1)
    with av.open(str(cut)) as movie:
        frames = [f.to_ndarray(format="rgb24").tobytes() for f in movie.decode(video=0)]
    if len(frames) != FRAMES:
        raise SystemExit("pal8-cut.avi: PyAV decoded %d frames" % len(frames))
    (out / "pal8-cut.avi.rgb").write_bytes(b"".join(frames[:-1]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
