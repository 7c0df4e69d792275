#!/usr/bin/python3
"""The peers of bench_movie: every frame of a 16-bit mono SER file through a
numpy.memmap, converted to float32, the mean of REPEATS runs; the middle
frame alone through a memmap opened for it, the mean of 100; and, given a
movie and a file of frame indices (one a line, counted from 0), PyAV's exact
seek-and-decode of each (seek to the keyframe at or before it, decode on to
the frame of that index, to_ndarray(format="rgb24")) on one thread, and the
same for a second movie (of key frames alone) and its indices. Prints one
"name milliseconds" line each.

    /usr/bin/python3 peers_movie.py FILE.ser WIDTH HEIGHT FRAMES REPEATS [MOVIE INDICES [KEYS INDICES]]
"""
import sys
import time
from fractions import Fraction

import av
import numpy as np


def pyav_seeks(movie, indices, row="lav/pyav-seek"):
    indices = [int(v) for v in open(indices).read().split()]
    with av.open(movie) as container:
        stream = container.streams.video[0]
        stream.thread_type = "NONE"
        stream.codec_context.thread_count = 1
        rate = Fraction(stream.average_rate)
        tb = Fraction(stream.time_base)
        start = stream.start_time or 0
        t0 = time.perf_counter()
        for n in indices:
            target = start + round(Fraction(n) / rate / tb)
            container.seek(target, stream=stream, backward=True, any_frame=False)
            for frame in container.decode(stream):
                if frame.pts is not None and frame.pts >= target:
                    frame.to_ndarray(format="rgb24")
                    break
            else:
                raise SystemExit("frame %d not found" % n)
        print("%s %.3f" % (row, (time.perf_counter() - t0) * 1e3))


def main(path, width, height, frames, repeats, movie=None, indices=None, keys_movie=None, keys_indices=None):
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

    frame = frames // 2
    def one():
        f = np.memmap(path, dtype="<u2", mode="r", offset=178 + frame * width * height * 2, shape=(height, width))
        f.astype(np.float32)
        del f

    one()
    t0 = time.perf_counter()
    for _ in range(100):
        one()
    print("ser/numpy-one %.3f" % ((time.perf_counter() - t0) * 1e3 / 100))
    if movie and indices:
        pyav_seeks(movie, indices)
    if keys_movie and keys_indices:
        pyav_seeks(keys_movie, keys_indices, "lav/pyav-seek-keys")


if __name__ == "__main__":
    main(*sys.argv[1:])
