#!/usr/bin/python3
"""The peer of bench_movie_stack: every frame of a movie decoded by PyAV to
rgb24 as float32 planes, the brightness centroid of each (the mean of the
planes as weight), and the sum of the frames moved onto the first frame's
centroid with scipy.ndimage.shift(order=3) plane by plane; then the decode
and conversion alone. Prints one "name milliseconds" line each.

    /usr/bin/python3 peers_movie_stack.py MOVIE FRAMES
"""
import sys
import time

import av
import numpy as np
from scipy import ndimage


def frames(movie, count):
    with av.open(movie) as container:
        stream = container.streams.video[0]
        stream.thread_type = "NONE"
        stream.codec_context.thread_count = 1
        for k, frame in enumerate(container.decode(stream)):
            if k >= count:
                break
            yield np.moveaxis(frame.to_ndarray(format="rgb24"), 2, 0).astype(np.float32)


def centroid(planes):
    weight = planes.mean(axis=0, dtype=np.float64)
    total = weight.sum()
    h, w = weight.shape
    if total <= 0:
        return (w // 2, h // 2)
    return ((weight.sum(axis=0) * np.arange(w)).sum() / total, (weight.sum(axis=1) * np.arange(h)).sum() / total)


def stack(movie, count):
    total = ref = None
    for planes in frames(movie, count):
        cx, cy = centroid(planes)
        if total is None:
            total, ref = planes.astype(np.float64), (cx, cy)
            continue
        for p in range(planes.shape[0]):
            total[p] += ndimage.shift(planes[p], (ref[1] - cy, ref[0] - cx), order=3)
    return total


def main(movie, count):
    count = int(count)
    t0 = time.perf_counter()
    stack(movie, count)
    print("stack/pyav %.3f" % ((time.perf_counter() - t0) * 1e3))
    t0 = time.perf_counter()
    for _ in frames(movie, count):
        pass
    print("stack/pyav-decode %.3f" % ((time.perf_counter() - t0) * 1e3))


if __name__ == "__main__":
    main(*sys.argv[1:])
