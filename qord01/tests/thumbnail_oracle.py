#!/usr/bin/python3
"""An independent model of a thumbnail's picture: the image placed at the
centre of a canvas of 64.0 (image units) and every plane taken to bytes
through its display window (truncated, clamped to 0..255).

Input: a text file "w h planes tw th rw rh" then one "min max" line per
plane, and a raw float32 file of the pixels (plane after plane, rows top
down). Output: the canvas as rows top down of R, G, B bytes.

When the reduced size (rw, rh) differs from the image's, the image is first
reduced with OpenCV's bilinear resize; that picture is only a sanity model
(the program's own resampling differs in its sample positions).

usage: thumbnail_oracle.py IN.txt IN.raw OUT.raw
"""
import sys

import cv2
import numpy as np


def main():
    text = open(sys.argv[1]).read().split("\n")
    w, h, planes, tw, th, rw, rh = (int(v) for v in text[0].split())
    windows = [tuple(float(v) for v in text[1 + p].split()) for p in range(planes)]
    pixels = np.fromfile(sys.argv[2], dtype=np.float32).reshape(planes, h, w)
    if (rw, rh) != (w, h):
        pixels = np.stack([cv2.resize(pixels[p], (rw, rh), interpolation=cv2.INTER_LINEAR) for p in range(planes)])
    canvas = np.full((planes, th, tw), 64.0, dtype=np.float32)
    x0, y0 = (tw - rw) // 2, (th - rh) // 2
    canvas[:, y0:y0 + rh, x0:x0 + rw] = pixels
    out = np.zeros((th, tw, 3), dtype=np.uint8)
    for c in range(3):
        p = min(c, planes - 1)
        lo, hi = windows[p]
        v = canvas[p].astype(np.float64)
        t = np.floor((v - lo) / (hi - lo) * 255.0)
        out[:, :, c] = np.where(v <= lo, 0, np.where(v >= hi, 255, np.clip(t, 0, 255))).astype(np.uint8)
    out.tofile(sys.argv[3])


main()
