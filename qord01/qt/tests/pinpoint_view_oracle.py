"""Checks a picture of the pinpoint histogram view against a numpy model.

Usage: pinpoint_view_oracle.py CASE.txt PICTURE.raw
CASE.txt: "W H" / "low high dh" / "m1 m2 m3 pixel" / counts line / curve
line (may be empty). PICTURE.raw: W*H little-endian 0xFFRRGGBB words.
Prints the mismatches and exits 1 when there are any.
"""
import math
import sys

import numpy as np


def ref(c):
    """A colour reference 0x00BBGGRR as (r, g, b)."""
    return (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)


BACK, BARS, GRID = ref(0x404040), ref(0x949494), ref(0xA2A2A2)
YELLOW, GREEN, RED = ref(0x00C0C0), ref(0x00C000), ref(0x0000C0)


def main(case, raw):
    with open(case) as f:
        lines = f.read().split("\n")
    w, h = (int(t) for t in lines[0].split())
    low, high, dh = (float(t) for t in lines[1].split())
    m1, m2, m3, pix = (float(t) for t in lines[2].split())
    counts = [int(t) for t in lines[3].split()]
    curve = [float(t) for t in lines[4].split()] if len(lines) > 4 else []
    words = np.fromfile(raw, dtype="<u4").reshape(h, w)
    rgb = np.stack([(words >> 16) & 255, (words >> 8) & 255, words & 255], axis=-1)

    expect = np.zeros((h, w, 3), dtype=np.int64)
    expect[:, :] = BACK
    check = np.ones((h, w), dtype=bool)
    bins = w - 2
    assert len(counts) == bins
    if dh > 0:
        tops = [max(h - 1 - (c * h) // int(dh), 0) for c in counts]
        for i, t in enumerate(tops):
            expect[t:, i + 1] = BARS
        # The dotted outline through (x, top - 1) is left out of the check.
        for i in range(bins):
            near = tops[max(i - 1, 0):i + 2]
            lo, hi = max(min(near) - 3, 0), min(max(near) + 1, h)
            check[lo:hi, i + 1] = False
        check[:, 0] &= True
    for k in range(5):
        x, y = w * k // 4, h * k // 4
        if x < w:
            expect[:, x] = GRID
            check[:, x] = True
        if y < h:
            expect[y, :] = GRID
            check[y, :] = True

    def column(v):
        return math.trunc((v - low) / (high - low) * w - 0.5)

    for v, colour in ((m1, YELLOW), (m2, GREEN), (m3, GREEN)):
        x = column(v)
        if 0 <= x < w:
            expect[:, x] = colour
            check[:, x] = True
    problems = []
    if low < pix < high:
        x = column(pix) - 1
        if 0 <= x < w:
            col = rgb[1:h - 1, x]
            yellow = np.all(col == YELLOW, axis=1).sum()
            if yellow < (h - 2) // 4:
                problems.append("pixel mark: %d yellow pixels in column %d" % (yellow, x))
            check[:, x] = False
        # The short stroke's first pixel, (x + 1, 1).
        if 0 <= x + 1 < w:
            check[1, x + 1] = False
    else:
        if np.any(np.all(rgb == YELLOW, axis=2).sum(axis=0) > 0) and not (0 <= column(m1) < w):
            problems.append("a yellow column without marker 1 or pixel mark")
    if curve:
        # Curve pixels: red within two rows of the sampled value in every
        # inner column, nowhere far from the polyline.
        ys = [h - math.trunc(h * curve[(len(curve) - 1) * i // w]) for i in range(w)]
        red = np.all(rgb == RED, axis=2)
        for i in range(1, w - 1):
            lo = min(ys[i - 1], ys[i], ys[i + 1]) - 2
            hi = max(ys[i - 1], ys[i], ys[i + 1]) + 2
            rows = np.nonzero(red[:, i])[0]
            if not any(abs(r - ys[i]) <= 2 for r in rows):
                problems.append("curve: no red pixel near (%d, %d)" % (i, ys[i]))
            if any(r < lo or r > hi for r in rows):
                problems.append("curve: red pixel far from the line in column %d" % i)
        check[:, :] = False
    else:
        if np.any(np.all(rgb == RED, axis=2)):
            problems.append("red pixels without a curve")
    bad = check & np.any(rgb != expect, axis=2)
    for y, x in list(zip(*np.nonzero(bad)))[:20]:
        problems.append("(%d, %d): %s, expected %s" % (x, y, tuple(rgb[y, x]), tuple(expect[y, x])))
    if bad.sum() > 20:
        problems.append("%d mismatching pixels in all" % bad.sum())
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
