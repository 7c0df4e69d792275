#!/usr/bin/python3
"""numpy models of the flattening fits and of the mask blend.

Usage: flat_oracle.py CASES

CASES holds one case per line: a command, the output file and key=value
arguments, as adjust_oracle.py takes them. Arrays are raw little-endian
files (float32 planes plane after plane, line after line; int32 point lists;
float64 samples as x, y, value triples). Results are float64 files.

  samples   the sample of each point on an unscaled image: box half-size
            max(w // 50, h // 50) // 2, edges clamped to 0..w-1 / 0..h-1
            with right and bottom exclusive, empty boxes skipped, the upper
            median (element n // 2 of the sorted values), the luminance of
            the plane medians unless compatible or one plane; x, y, value
  solve     the normal equations of the parabolic (4 terms) or planar (3)
            model built from the samples, numpy.linalg.solve, rescaled by s
  lstsq     the cubic (10) or quartic (15) design matrix, numpy.linalg.lstsq
            (the minimum-norm solution), rescaled by s to each term's degree
  blend     b + w (a - b), w = clip((mask - lo) / (hi - lo), 0, 1), with a and
            b exchanged when reversed; the second source's last plane serves
            for planes it lacks
"""

import sys

import numpy as np


def floats(path):
    return np.fromfile(path, dtype=np.float32)


def image(a, key="in", planes_key="planes"):
    h, w, p = int(a["h"]), int(a["w"]), int(a[planes_key])
    return floats(a[key]).reshape(p, h, w).astype(np.float64)


def samples(a):
    img = image(a)
    p, h, w = img.shape
    pts = np.fromfile(a["points"], dtype=np.int32)
    compatible = a["compatible"] == "1"
    half = max(w // 50, h // 50) // 2
    out = []
    for i in range(min(len(pts) // 2, 100)):
        x, y = int(pts[2 * i]), int(pts[2 * i + 1])
        left, right = np.clip([x - half, x + half + 1], 0, w - 1)
        top, bottom = np.clip([y - half, y + half + 1], 0, h - 1)
        if right <= left or bottom <= top:
            continue
        med = [np.sort(img[q, top:bottom, left:right].ravel())[((bottom - top) * (right - left)) // 2]
               for q in range(p)]
        v = med[0] if compatible or p < 3 else 0.299 * med[0] + 0.587 * med[1] + 0.114 * med[2]
        out += [x, y, v]
    return np.array(out, dtype=np.float64)


def sample_triples(a):
    s = np.fromfile(a["samples"], dtype=np.float64).reshape(-1, 3)
    return s[:, 0], s[:, 1], s[:, 2]


def solve(a):
    x, y, z = sample_triples(a)
    s = float(a["s"])
    if a["model"] == "parabolic":
        t = np.stack([x * x + y * y, x, y, np.ones_like(x)])
        scale = [s * s, s, s, 1.0]
    else:
        t = np.stack([x, y, np.ones_like(x)])
        scale = [s, s, 1.0]
    k = np.linalg.solve(t @ t.T, t @ z)
    return k * np.array(scale)


def lstsq(a):
    x, y, z = sample_triples(a)
    s = float(a["s"])
    terms = [(0, 0), (1, 0), (0, 1), (2, 0), (1, 1), (0, 2), (3, 0), (2, 1), (1, 2), (0, 3),
             (4, 0), (3, 1), (2, 2), (1, 3), (0, 4)][: int(a["terms"])]
    design = np.stack([x ** i * y ** j for i, j in terms], axis=1)
    k, *_ = np.linalg.lstsq(design, z, rcond=None)
    return k * np.array([s ** (i + j) for i, j in terms])


def blend(a):
    first, second = image(a, "a", "planes_a"), image(a, "b", "planes_b")
    mask = image(a, "mask", "planes_mask")[0]
    lo, hi = float(a["lo"]), float(a["hi"])
    wgt = np.clip((mask - lo) / (hi - lo), 0.0, 1.0)
    out = []
    for p in range(first.shape[0]):
        fa, sb = first[p], second[min(p, second.shape[0] - 1)]
        if a["reverse"] == "1":
            fa, sb = sb, fa
        out.append(sb + wgt * (fa - sb))
    return np.array(out, dtype=np.float64)


COMMANDS = {"samples": samples, "solve": solve, "lstsq": lstsq, "blend": blend}


def main():
    for line in open(sys.argv[1]):
        parts = line.split()
        if not parts:
            continue
        command, out = parts[0], parts[1]
        args = dict(p.split("=", 1) for p in parts[2:])
        np.asarray(COMMANDS[command](args), dtype=np.float64).tofile(out)


if __name__ == "__main__":
    main()
