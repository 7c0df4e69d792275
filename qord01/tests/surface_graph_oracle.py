"""Box medians and least-squares surfaces of the flat sample-point graph.

Input file: "w h planes r kind n", then w*h*planes float32 values (plane
after plane, row after row) as text, then n pairs "x y" of held-image
positions. Output: n measured values, then the lstsq coefficients (one
line each, "%.17g").
"""
import sys

import numpy as np


def columns(kind, x, y):
    if kind == 0:
        return [x, y, np.ones_like(x)]
    if kind == 1:
        return [x * x + y * y, x, y, np.ones_like(x)]
    cols = []
    for d in range((3 if kind == 2 else 4) + 1):
        for k in range(d + 1):
            cols.append(x ** (d - k) * y ** k)
    return cols


def main(src, dst):
    tokens = open(src).read().split()
    w, h, planes, r, kind, n = (int(t) for t in tokens[:6])
    pos = 6
    img = np.array(tokens[pos:pos + w * h * planes], dtype=np.float32).reshape(planes, h, w)
    pos += w * h * planes
    pts = np.array(tokens[pos:pos + 2 * n], dtype=np.int64).reshape(n, 2)
    z = []
    for x, y in pts:
        left, right = min(w - 1, max(0, x - r)), min(w - 1, max(0, x + r + 1))
        top, bottom = min(h - 1, max(0, y - r)), min(h - 1, max(0, y + r + 1))
        med = []
        for p in range(planes):
            v = img[p, top:bottom, left:right].ravel().astype(np.float64)
            med.append(np.sort(v)[len(v) // 2] if len(v) else 0.0)
        z.append(0.299 * med[0] + 0.587 * med[1] + 0.114 * med[2] if planes > 2 else med[0])
    z = np.array(z)
    xs, ys = pts[:, 0].astype(np.float64), pts[:, 1].astype(np.float64)
    coef, *_ = np.linalg.lstsq(np.column_stack(columns(kind, xs, ys)), z, rcond=None)
    with open(dst, "w") as f:
        f.write("\n".join("%.17g" % v for v in z) + "\n")
        f.write(" ".join("%.17g" % c for c in coef) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
