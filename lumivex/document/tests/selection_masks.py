#!/usr/bin/python3
"""Masks of box and ellipse selections as the image selection's span rules
give them, written with numpy: a box selects lines top .. bottom - 1 and
columns left .. right (both ends); an ellipse selects on each line y the
columns cx - h .. cx + h, h = trunc(sqrt(1 - t*t) * (right - cx)) with
t = (y - cy) / (bottom - cy), or the column cx alone where 1 - t*t <= 0.

Usage: selection_masks.py WIDTH HEIGHT "shape,left,top,right,bottom ..."
Prints one line per selection: the mask row by row as 0 and 1.
"""
import sys

import numpy as np


def mask(width, height, shape, left, top, right, bottom):
    m = np.zeros((height, width), dtype=bool)
    xs = np.arange(width)
    if shape == 0:
        m[top:bottom, :] = (xs >= left) & (xs <= right)
        return m
    cx = int((left + right) / 2)
    cy = int((top + bottom) / 2)
    ys = np.arange(top, bottom)
    t = (ys - cy) / float(bottom - cy)
    f = 1.0 - t * t
    half = np.where(f > 0, np.trunc(np.sqrt(np.maximum(f, 0.0)) * (right - cx)), 0).astype(int)
    for y, h in zip(ys, half):
        if 0 <= y < height:
            m[y, :] = (xs >= cx - h) & (xs <= cx + h)
    return m


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    for item in sys.argv[3].split():
        shape, left, top, right, bottom = (int(v) for v in item.split(","))
        m = mask(width, height, shape, left, top, right, bottom)
        print("".join("1" if v else "0" for v in m.ravel()))


if __name__ == "__main__":
    main()
