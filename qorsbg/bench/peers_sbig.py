#!/usr/bin/python3
"""numpy's side of bench_sbig: fromfile of the raw layout (2048 header bytes
skipped, little-endian 16-bit rows) and tofile of the same array, each the
mean of REPEATS runs, the write followed by fsync as ours. Prints one
"name milliseconds" line per row.

    /usr/bin/python3 peers_sbig.py RAW.sbig WIDTH HEIGHT OUT_FOLDER REPEATS
"""
import os
import sys
import time

import numpy as np


def mean_ms(f, repeats):
    f()  # the first run warms the caches as the benchmark's own first run does
    t0 = time.perf_counter()
    for _ in range(repeats):
        f()
    return (time.perf_counter() - t0) * 1e3 / repeats


def main(path, width, height, folder, repeats):
    width, height, repeats = int(width), int(height), int(repeats)

    def read():
        return np.fromfile(path, dtype="<u2", offset=2048, count=width * height).reshape(height, width)

    image = read()
    out = os.path.join(folder, "numpy.sbig")
    header = open(path, "rb").read(2048)

    def write():
        with open(out, "wb") as f:
            f.write(header)
            image.tofile(f)
            f.flush()
            os.fsync(f.fileno())

    print("read/raw/numpy %.3f" % mean_ms(read, repeats))
    print("write/raw/numpy %.3f" % mean_ms(write, repeats))


if __name__ == "__main__":
    main(*sys.argv[1:])
