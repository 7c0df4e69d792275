#!/usr/bin/python3
"""Pillow's side of bench_gif: the read (the first image decoded and
converted to RGB, as ours gives planes) and the save (an RGB picture
quantised to 256 colours, as ours is, then fsync) of the benchmark's files,
each the mean of REPEATS runs. Prints one "name milliseconds" line per row.

    /usr/bin/python3 peers_gif.py SAMPLE.gif SOURCE.ppm OUT_FOLDER REPEATS
"""
import os
import sys
import time

from PIL import Image


def mean_ms(f, repeats):
    f()
    t0 = time.perf_counter()
    for _ in range(repeats):
        f()
    return (time.perf_counter() - t0) * 1e3 / repeats


def save(image, path):
    with open(path, "wb") as out:
        image.save(out, "GIF")
        out.flush()
        os.fsync(out.fileno())


def main(sample, source, folder, repeats):
    repeats = int(repeats)
    print("read/gif/pil %.3f" % mean_ms(lambda: Image.open(sample).convert("RGB"), repeats))
    rgb = Image.open(source)
    rgb.load()
    print("write/gif/pil %.3f" % mean_ms(lambda: save(rgb, os.path.join(folder, "pil.gif")), repeats))


if __name__ == "__main__":
    main(*sys.argv[1:])
