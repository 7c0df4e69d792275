#!/usr/bin/env python3
"""An independent model of the thumbnail tone of a Bayer development: each
developed plane keeps its pixels and takes the display range that gives it
the camera's view image's tone, its mean at the view's relative mean and
its spread at the view's relative spread:

    k = sd / (st / 255),  low = m - (mt / 255) k,  high = m + (1 - mt / 255) k

m, sd: mean and standard deviation of the developed plane; mt, st: those
of the view image's plane (0 to 255), both over all pixels.

tone IN OUT: IN holds "W H JPEG", then the three developed planes of W*H
values each; the view image is the JPEG, decoded here (PIL). OUT gets one
line "low high" a plane ("%.12g").
"""
import sys

import numpy as np
from PIL import Image


def main():
    mode, src, dst = sys.argv[1:4]
    if mode != "tone":
        sys.exit("unknown mode %r" % mode)
    words = open(src).read().split()
    w, h, jpeg = int(words[0]), int(words[1]), words[2]
    planes = np.array([float(v) for v in words[3:]], dtype=np.float64).reshape(3, h * w)
    view = np.asarray(Image.open(jpeg).convert("RGB"), dtype=np.float64).reshape(-1, 3).T
    lines = []
    for developed, reference in zip(planes, view):
        m, sd = developed.mean(), developed.std()
        mt, st = reference.mean(), reference.std()
        k = sd / (st / 255.0)
        lines.append("%.12g %.12g" % (m - (mt / 255.0) * k, m + (1.0 - mt / 255.0) * k))
    open(dst, "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
