#!/usr/bin/python3
"""numpy's vectorised unpacking of 14-bit samples packed 16 to 28 bytes,
least significant bits first, into float32 (the peer of bench_raf): every
sample k of a group is cut from the two or three bytes its bits touch, for
all groups of the file at once. Prints "unpack14 milliseconds", the median
of the repeats.

    unpack_peer.py FILE WIDTH HEIGHT REPEATS
"""
import sys
import time

import numpy as np


def unpack(raw, width, height):
    groups = (width + 15) // 16
    g = raw.reshape(height * groups, 28).astype(np.uint32)
    out = np.empty((height * groups, 16), dtype=np.float32)
    for k in range(16):
        b, s = divmod(14 * k, 8)
        v = g[:, b] | (g[:, b + 1] << 8)
        if s + 14 > 16:
            v |= g[:, b + 2] << 16
        out[:, k] = (v >> s) & 0x3FFF
    return out.reshape(height, groups * 16)[:, :width]


def main():
    path, width, height, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    raw = np.fromfile(path, dtype=np.uint8)
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        out = unpack(raw, width, height)
        times.append((time.perf_counter() - t0) * 1e3)
        del out
    times.sort()
    print("unpack14", "%.3f" % times[len(times) // 2])


if __name__ == "__main__":
    main()
