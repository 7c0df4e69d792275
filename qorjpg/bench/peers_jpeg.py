#!/usr/bin/python3
"""Pillow's side of bench_jpeg: the read (decode into memory) and the save
at quality 90, baseline and progressive, of the benchmark's files, each the
mean of REPEATS runs, the save followed by fsync as ours. Prints one
"name milliseconds" line per row.

    /usr/bin/python3 peers_jpeg.py BASELINE.jpg PROGRESSIVE.jpg OUT_FOLDER REPEATS
"""
import os
import sys
import time

from PIL import Image


def mean_ms(f, repeats):
    f()  # the first run warms the caches as the benchmark's own first run does
    t0 = time.perf_counter()
    for _ in range(repeats):
        f()
    return (time.perf_counter() - t0) * 1e3 / repeats


def save(image, path, progressive):
    with open(path, "wb") as out:
        image.save(out, "JPEG", quality=90, progressive=progressive)
        out.flush()
        os.fsync(out.fileno())


def main(baseline, progressive, folder, repeats):
    repeats = int(repeats)
    for kind, path in (("baseline", baseline), ("progressive", progressive)):
        print("read/%s/pil %.3f" % (kind, mean_ms(lambda: Image.open(path).load(), repeats)))
        image = Image.open(path)
        image.load()
        out = os.path.join(folder, "pil-%s.jpg" % kind)
        print("write/%s/pil %.3f" % (kind, mean_ms(lambda: save(image, out, kind == "progressive"), repeats)))


if __name__ == "__main__":
    main(*sys.argv[1:])
