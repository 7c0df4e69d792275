#!/usr/bin/python3
"""Independent model of the histogram picture and of the colour scaling.

histogram_oracle.py colours IN OUT
    IN: "r g b ratio" a line; OUT: "r g b" of the colour whose HSV value is
    scaled by the ratio (colorsys), each component truncated.
histogram_oracle.py picture IN OUT
    IN: "width height colour plane limit heightscale brightness", then the
    lines "posmin a b c", "posmax a b c" and three lines of bins. OUT: the
    picture, one row a line, pixels as six hexadecimal digits.
"""
import colorsys
import sys

import numpy as np

BG = (64, 64, 64)
GREY = (141, 141, 141)
BRIGHT = (125, 125, 125)
CHANNELS = [(233, 49, 61), (0, 197, 0), (63, 96, 228)]


def scaled(r, g, b, ratio):
    h, s, v = colorsys.rgb_to_hsv(r / 255.0, g / 255.0, b / 255.0)
    v *= ratio
    if v > 1.0:
        v = 1.0
        s = min(max(1.0 - (1.0 - s) * ratio, 0.0), 1.0)
    return tuple(int(c * 255.0) for c in colorsys.hsv_to_rgb(h, s, v))


def tops(bins, height, scale):
    counts = np.asarray(bins, dtype=np.float64)
    h = np.trunc(counts * height / scale).astype(np.int64) if scale > 0 else np.zeros(len(bins), np.int64)
    return np.clip(height - h - 1, 0, height - 1)


def picture(head, pmin, pmax, planes):
    w, hgt, colour, plane, limit, scale, bright = head
    img = np.empty((hgt, w, 3), dtype=np.int64)
    img[:, :] = BG
    nb = w - 2

    def bars(bins, col):
        t = tops(bins, hgt, scale)
        for x in range(1, nb + 1):
            img[t[x - 1]:, x] = col

    if not colour:
        bars(planes[0], GREY)
    elif plane in (0, 1, 2):
        bars(planes[plane], CHANNELS[plane])
    elif bright:
        bars(planes[0], BRIGHT)
    else:
        for c in range(3):
            if c == 0:
                sc, off = 1.0, 0.0
            else:
                dc = pmax[c] - pmin[c]
                if dc == 0:
                    continue
                sc = (pmax[0] - pmin[0]) / dc
                off = pmin[0] - pmin[c] * sc
            t = tops(planes[c], hgt, scale)
            for k in range(nb):
                x = int(k * sc + off)
                if x > nb:
                    break
                if x < 0 or x + 1 >= w:
                    continue
                column = img[t[k]:, x + 1]
                empty = np.all(column == BG, axis=1)
                summed = np.minimum(column + np.asarray(CHANNELS[c]), limit)
                column[empty] = CHANNELS[c]
                column[~empty] = summed[~empty]
    return img


def main():
    mode, src, dst = sys.argv[1:4]
    lines = open(src).read().split("\n")
    with open(dst, "w") as out:
        if mode == "colours":
            for line in lines:
                if line.strip():
                    r, g, b, ratio = line.split()
                    out.write("%d %d %d\n" % scaled(int(r), int(g), int(b), float(ratio)))
        else:
            head = [int(v) for v in lines[0].split()]
            pmin = [int(v) for v in lines[1].split()[1:]]
            pmax = [int(v) for v in lines[2].split()[1:]]
            planes = [[int(v) for v in lines[3 + i].split()] for i in range(3)]
            img = picture(head, pmin, pmax, planes)
            for row in img:
                out.write(" ".join("%02x%02x%02x" % tuple(p) for p in row) + "\n")


if __name__ == "__main__":
    main()
