"""Python model of the 256-colour palette of 8-bit colour bitmaps.

Usage: palette_oracle.py CASES; each line "palette IN OUT" reads 32768 int32
counts from IN and writes to OUT the 256 entries (blue, green, red, 0 as
uint8) followed by the 32768 int32 bins of the index map.
"""
import math
import sys

import numpy as np

WEIGHTS = [20, 28, 37, 48, 45, 32, 20, 10]
BINS = 32768


def centre(i):
    return ((i >> 10) * 8 + 4, ((i >> 5) % 32) * 8 + 4, (i % 32) * 8 + 4)


def dist(a, b):
    return (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2


def palette(hist):
    hist = [int(v) for v in hist]
    entries = [(0, 0, 0)] * 256
    cen = [centre(i) for i in range(BINS)]
    light = [(min(c) + max(c)) // 2 for c in cen]
    n = [0.0] * 8
    d = [0.0] * 8
    for i in range(BINS):
        if hist[i] > 0:
            b = (255 - light[i]) // 32
            n[b] += hist[i]
            d[b] += 1
    s = sum(math.sqrt(v) for v in n)
    alloc = []
    for b in range(8):
        a = WEIGHTS[b] * math.sqrt(n[b]) / s * 8 if s > 0 else 0.0
        if a < 8:
            a = 8.0
        if a > d[b]:
            a = d[b]
        if a > 1.5 * WEIGHTS[b]:
            a = 1.5 * WEIGHTS[b]
        alloc.append(a)
    total = 0.0
    for a in alloc:
        total += a
    scale = 240 / total if total > 0 else 0.0
    start = [0]
    acc = 0.0
    for a in alloc:
        acc += a * scale
        start.append(int(acc + 0.5))
    mapped = [-1] * BINS
    counted = [i for i in range(BINS) if hist[i] > 0]
    for b in range(8):
        lo, hi = 256 - 32 * (b + 1), 256 - 32 * b
        for e in range(start[b], min(start[b + 1], 256)):
            best = None
            for i in counted:
                if mapped[i] < 0 and lo <= light[i] <= hi:
                    if best is None or hist[i] > hist[best] or (hist[i] == hist[best] and i > best):
                        best = i
            best = 0 if best is None else best
            entries[e] = cen[best]
            mapped[best] = e
    u = min(start[8], 256)
    far = {}
    for i in counted:
        if mapped[i] < 0:
            far[i] = min([65536] + [dist(cen[i], entries[e]) for e in range(u - 1)]) if u >= 2 else 195075
    for s_ in range(u, 256):
        best = None
        for i in counted:
            if mapped[i] >= 0:
                continue
            if s_ >= 1:
                far[i] = min(far[i], min(65536, dist(cen[i], entries[s_ - 1])))
            if best is None or far[i] > far[best]:
                best = i
        best = 0 if best is None else best
        entries[s_] = cen[best]
        mapped[best] = s_
    ent = np.array(entries, np.int64)
    out = np.zeros(BINS, np.int32)
    for i in range(BINS):
        if mapped[i] >= 0:
            out[i] = mapped[i]
        elif hist[i] > 0:
            dd = ((ent - np.array(cen[i])) ** 2).sum(axis=1)
            out[i] = int(np.argmin(dd))  # the first of equal distances
    table = np.zeros((256, 4), np.uint8)
    table[:, 0] = ent[:, 2]
    table[:, 1] = ent[:, 1]
    table[:, 2] = ent[:, 0]
    return table, out


def main():
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        hist = np.fromfile(f[1], np.int32)
        table, index = palette(hist)
        with open(f[2], "wb") as o:
            o.write(table.tobytes())
            o.write(index.tobytes())


if __name__ == "__main__":
    main()
