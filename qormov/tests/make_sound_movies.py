#!/usr/bin/env python3
"""Movies with a tone, made by ffmpeg, and ffmpeg's own PCM decoding of
their sound: NAME.f32 holds the first audio stream as interleaved 32-bit
floats (ffmpeg -f f32le), and facts.txt a line NAME rate=... channels=... base=...
video=... audio=... per movie (the streams' start times, as ffprobe
reads them). Every movie has 50 pictures at 25 per second (2 s); the sound
of long.mkv goes on for a second after the last picture, and silent.avi
has none. The AAC tone is coded without noise substitution: its noise
comes from a generator that runs from the stream's start, so decoded after
a seek it is other noise, in ffmpeg as in any decoder."""
import pathlib
import subprocess
import sys

PICTURES = ["-f", "lavfi", "-i", "testsrc=s=32x24:r=25:d=2"]
MOVIES = {
    # name: (video codec arguments, audio source, audio codec arguments)
    "pcm16.avi": (["-c:v", "mjpeg"], "sine=f=440:r=44100:d=2", ["-c:a", "pcm_s16le", "-ac", "2"]),
    "pcm8.avi": (["-c:v", "mjpeg"], "sine=f=300:r=22050:d=2", ["-c:a", "pcm_u8"]),
    "aac.mp4": (["-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2"], "sine=f=523:r=48000:d=2",
                ["-c:a", "aac", "-b:a", "96k", "-aac_pns", "0"]),
    "mp3.mkv": (["-c:v", "ffv1"], "sine=f=660:r=44100:d=2", ["-c:a", "libmp3lame", "-ac", "2"]),
    "flac32.mkv": (["-c:v", "ffv1"], "sine=f=880:r=32000:d=2", ["-c:a", "flac", "-sample_fmt", "s32"]),
    "long.mkv": (["-c:v", "ffv1"], "sine=f=220:r=16000:d=3", ["-c:a", "pcm_s16le"]),
    "silent.avi": (["-c:v", "mjpeg"], None, []),
}


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    lines = []
    for name, (video, tone, audio) in MOVIES.items():
        path = out / name
        inputs = PICTURES + (["-f", "lavfi", "-i", tone] if tone else [])
        subprocess.run(["ffmpeg", "-v", "error", "-y", *inputs, *video, *audio, str(path)], check=True)
        if not tone:
            continue
        pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-map", "0:a:0", "-f", "f32le", "-"],
                             check=True, capture_output=True).stdout
        (out / (name + ".f32")).write_bytes(pcm)
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                "stream=sample_rate,channels,time_base", "-of", "csv=p=0", str(path)],
                               check=True, capture_output=True, text=True).stdout.strip().split(",")
        starts = {}
        for stream in ("v:0", "a:0"):
            starts[stream] = subprocess.run(["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                             "stream=start_time", "-of", "csv=p=0", str(path)],
                                            check=True, capture_output=True, text=True).stdout.strip()
        lines.append("%s rate=%s channels=%s base=%s video=%s audio=%s" % (name, probe[0], probe[1], probe[2],
                                                                           starts["v:0"], starts["a:0"]))
    (out / "facts.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
