"""Independent models of the sample dialog's and the profile graph's rules.

  line CASES W H     each case line "x1 y1 x2 y2 keep": the clipped,
                     ordered integer line walked as a textbook Bresenham,
                     printed as "x,y x,y ..."
  bytes RAW P H W LEVELS BITS
                     the display bytes of a float32 image (plane, line,
                     column) with per-plane "min max range" lines: numpy in
                     single precision, printed one pixel a line as the
                     bitmap stores it (24: "b g r", 8: the packed byte)
"""
import sys

import numpy as np


def line(cases, w, h):
    for text in open(cases):
        x1, y1, x2, y2, keep = (int(v) for v in text.split())
        x1, x2 = min(max(x1, 0), w - 1), min(max(x2, 0), w - 1)
        y1, y2 = min(max(y1, 0), h - 1), min(max(y2, 0), h - 1)
        if not keep and x1 > x2:
            x1, y1, x2, y2 = x2, y2, x1, y1
        dx, dy = abs(x2 - x1), abs(y2 - y1)
        sx = 1 if x2 >= x1 else -1
        sy = 1 if y2 >= y1 else -1
        # One point per step of the longer axis; the shorter axis moves
        # when the accumulated error passes half a pixel.
        pts = []
        n = max(dx, dy)
        major_x = dy < dx
        err = (dx if major_x else dy) // 2
        x, y = x1, y1
        pts.append((x, y))
        for _ in range(n):
            if major_x:
                x += sx
                err -= dy
                if err < 0:
                    y += sy
                    err += dx
            else:
                y += sy
                err -= dx
                if err < 0:
                    x += sx
                    err += dy
            pts.append((x, y))
        print(" ".join("%d,%d" % p for p in pts))


def to_bytes(raw, planes, h, w, levels, bits):
    img = np.fromfile(raw, dtype=np.float32).reshape(planes, h, w)
    lv = [tuple(np.float32(v) for v in l.split()) for l in open(levels)]
    out = []
    for p in range(min(planes, 3) if planes >= 3 else 1):
        lo, hi, rng = lv[p]
        v = img[p]
        t = np.floor((v - lo) * np.float32(255) / rng).astype(np.float32)
        b = np.where(v <= lo, 0, np.where(v >= hi, 255, np.clip(t, 0, 255))).astype(np.int64)
        out.append(b)
    if planes < 3:
        out = [out[0]] * 3
    r, g, b = out
    for y in range(h):
        for x in range(w):
            if bits == 8:
                if planes >= 3:
                    print((b[y, x] & 0xC0) | ((g[y, x] & 0xE0) >> 2) | (r[y, x] >> 5))
                else:
                    print(r[y, x])
            else:
                print(b[y, x], g[y, x], r[y, x])


if sys.argv[1] == "line":
    line(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
else:
    to_bytes(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6], int(sys.argv[7]))
