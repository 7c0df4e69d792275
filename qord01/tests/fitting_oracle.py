"""Least-squares surface coefficients by numpy.linalg.lstsq.

Input: cases, each a line "kind n" (kind 0 flat, 1 parabolic, 2 cubic,
3 quartic) followed by n lines "x y z". Output: one line per case, the
coefficients in the fitting classes' order, "%.17g" separated by blanks.
"""
import sys

import numpy as np


def columns(kind, x, y):
    if kind == 0:
        return [x, y, np.ones_like(x)]
    if kind == 1:
        return [x * x + y * y, x, y, np.ones_like(x)]
    degree = 3 if kind == 2 else 4
    cols = []
    for d in range(degree + 1):
        for k in range(d + 1):
            cols.append(x ** (d - k) * y ** k)
    return cols


def main(src, dst):
    with open(src) as f:
        tokens = f.read().split()
    pos = 0
    out = []
    while pos < len(tokens):
        kind, n = int(tokens[pos]), int(tokens[pos + 1])
        pos += 2
        data = np.array([float(t) for t in tokens[pos:pos + 3 * n]]).reshape(n, 3)
        pos += 3 * n
        a = np.column_stack(columns(kind, data[:, 0], data[:, 1]))
        coef, *_ = np.linalg.lstsq(a, data[:, 2], rcond=None)
        out.append(" ".join("%.17g" % c for c in coef))
    with open(dst, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
