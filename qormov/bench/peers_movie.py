#!/usr/bin/python3
"""numpy's side of bench_movie: every frame of a 16-bit mono SER file through
a numpy.memmap, converted to float32, the mean of REPEATS runs. Prints one
"name milliseconds" line.

    /usr/bin/python3 peers_movie.py FILE.ser WIDTH HEIGHT FRAMES REPEATS
"""
import sys
import time

import numpy as np


def main(path, width, height, frames, repeats):
    width, height, frames, repeats = int(width), int(height), int(frames), int(repeats)
    m = np.memmap(path, dtype="<u2", mode="r", offset=178, shape=(frames, height, width))

    def read():
        for i in range(frames):
            m[i].astype(np.float32)

    read()  # the page cache, as the benchmark's first run
    t0 = time.perf_counter()
    for _ in range(repeats):
        read()
    print("ser/numpy %.3f" % ((time.perf_counter() - t0) * 1e3 / repeats))


if __name__ == "__main__":
    main(*sys.argv[1:])
