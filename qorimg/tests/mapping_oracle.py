#!/usr/bin/python3
"""Expected planes of the mapping operations, from numpy.

mapping_oracle.py bin IN P H W X Y CEILING OUT
    Block sums of X x Y pixels of P planes (H x W, float32) by a reshape-sum
    of the zero-padded planes (ceiling) or of the planes cut to whole blocks.
mapping_oracle.py project IN P H W DW DH CX CY R LAT ROLL RATIO GRID L T RR B OUT
    The planetary map of DW x DH over the working rectangle (L, T, RR, B) in
    float64: the geometry written out from the rotation matrices, the same
    bilinear read. OUT holds the planes; OUT.cls 1 where a pixel is decided
    by the model beyond rounding (not on the far-side edge or the source's
    edge), 0 elsewhere; pixels outside the rectangle hold NaN.
mapping_oracle.py ast FILE
    Every line of FILE parses as a Python statement.
"""
import ast
import sys

import numpy as np


def load(path, p, h, w):
    return np.fromfile(path, dtype="<f4").reshape(p, h, w)


def binning(args):
    src, p, h, w, bx, by, ceiling, out = args[0], *map(int, args[1:7]), args[7]
    a = load(src, p, h, w).astype(np.float64)
    if ceiling:
        nw, nh = -(-w // bx), -(-h // by)
        pad = np.zeros((p, nh * by, nw * bx))
        pad[:, :h, :w] = a
    else:
        nw, nh = w // bx, h // by
        pad = a[:, :nh * by, :nw * bx]
    s = pad.reshape(p, nh, by, nw, bx).sum(axis=(2, 4))
    s.astype("<f4").tofile(out)


def bilinear(plane, x, y):
    h, w = plane.shape
    ix = np.where(x < w - 1, np.floor(x), max(w - 2, 0)).astype(np.int64)
    x = np.where(x < w - 1, x, w - 1)
    iy = np.where(y < h - 1, np.floor(y), max(h - 2, 0)).astype(np.int64)
    y = np.where(y < h - 1, y, h - 1)
    ix1 = np.minimum(ix + 1, w - 1)
    iy1 = np.minimum(iy + 1, h - 1)
    a, b = x - ix, y - iy
    p = plane.astype(np.float64)
    return (1 - b) * (1 - a) * p[iy, ix] + b * (1 - a) * p[iy1, ix] + a * (1 - b) * p[iy, ix1] + a * b * p[iy1, ix1]


def project(args):
    src = args[0]
    p, h, w, dw, dh = map(int, args[1:6])
    cx_s, cy_s, radius, lat0, roll, ratio = map(float, args[6:12])
    grid = int(args[12])
    l, t, r, b = map(int, args[13:17])
    out = args[17]
    planes = load(src, p, h, w)
    levels = np.fromfile(out + ".levels", dtype="<f8").reshape(p, 2)
    if dh < dw // 2:
        left, top, right, bottom = (dw - 2 * dh) // 2, 0, (dw - 2 * dh) // 2 + 2 * dh, dh
    else:
        left, top, right, bottom = 0, (dh - dw // 2) // 2, dw, (dh - dw // 2) // 2 + dw // 2
    cx, cy = dw * 0.5, dh * 0.5
    d2r = np.pi / 180.0
    # Turning by the central latitude about the horizontal axis, then by the
    # roll about the line of sight (a positive roll turns up toward right).
    c, s = np.cos(lat0 * d2r), np.sin(lat0 * d2r)
    ry = np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])
    c, s = np.cos(roll * d2r), np.sin(roll * d2r)
    rx = np.array([[1, 0, 0], [0, c, s], [0, -s, c]])
    m = rx @ ry
    jj, ii = np.meshgrid(np.arange(dw, dtype=np.float64), np.arange(dh, dtype=np.float64))
    lon = (jj - cx) / (right - left) * 360.0 * d2r
    lat = -(ii - cy) / (bottom - top) * 180.0 * d2r
    d = np.stack([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat) * ratio])
    e = np.einsum("ij,jhw->ihw", m, d)
    sx = radius * e[1] + cx_s
    sy = cy_s - radius * e[2]
    inside_map = (jj >= left) & (jj < right) & (ii >= top) & (ii < bottom)
    front = e[0] >= 0
    in_src = (sx >= 0) & (sx <= w - 1) & (sy >= 0) & (sy <= h - 1)
    eps = 1e-7
    decided = ~inside_map | ((np.abs(e[0]) > eps) & ((~front) | (
        (np.abs(sx) > eps) & (np.abs(sx - (w - 1)) > eps) & (np.abs(sy) > eps) & (np.abs(sy - (h - 1)) > eps))))
    result = np.zeros((p, dh, dw))
    for k in range(p):
        v = np.where(front & in_src, bilinear(planes[k], np.clip(sx, 0, w - 1), np.clip(sy, 0, h - 1)), 0.0)
        result[k] = np.where(inside_map, v, levels[0, 0])
        if grid:
            top_value = np.float32(levels[k, 0] + (levels[k, 1] - levels[k, 0]))
            for q in range(0, 19, 3):
                yk = int((bottom - top - 1) / 18.0 * q + top)
                if t <= yk < b:
                    result[k, yk, l:r] = top_value
            for q in range(0, 37, 3):
                xk = int((right - left - 1) / 36.0 * q + left)
                if l <= xk < r:
                    result[k, max(top, t):min(bottom, b), xk] = top_value
    work = np.zeros((dh, dw), dtype=bool)
    work[t:b, l:r] = True
    result[:, ~work] = np.nan
    result.astype("<f4").tofile(out)
    np.broadcast_to(decided & work, (p, dh, dw)).astype("<f4").tofile(out + ".cls")


def check_ast(args):
    bad = 0
    with open(args[0], encoding="utf-8") as f:
        for line in f:
            try:
                ast.parse(line)
            except SyntaxError as e:
                print("not Python: %r (%s)" % (line, e))
                bad += 1
    return 1 if bad else 0


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "bin":
        binning(args)
    elif cmd == "project":
        project(args)
    elif cmd == "ast":
        return check_ast(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
