#!/usr/bin/env python3
"""An independent model of the blend that limits a development to the
selection: each developed pixel is mixed with the mosaic pixel it was made
from (the development drops equal margins on every side, so the developed
image sits centred over the mosaic), the one mosaic plane standing for
every developed plane.

blend IN OUT: IN holds "W H DW DH P KIND REVERSE", then the mosaic's W*H
values, the P developed planes of DW*DH values each, and for KIND "mask"
the mask's level window "M0 M1" and its W*H values, for KIND "select" the
selection's W*H flags (1 selected), both on the mosaic's grid. OUT gets the
P blended planes, one value a line ("%.9g").
"""
import sys

import numpy as np


def main():
    mode, src, dst = sys.argv[1:4]
    if mode != "blend":
        sys.exit("unknown mode %r" % mode)
    words = open(src).read().split()
    w, h, dw, dh, planes = (int(v) for v in words[:5])
    kind, reverse = words[5], int(words[6]) != 0
    values = iter(words[7:])

    def take(n):
        return np.array([float(next(values)) for _ in range(n)], dtype=np.float64)

    mosaic = take(w * h).reshape(h, w)
    developed = take(planes * dw * dh).reshape(planes, dh, dw)
    if kind == "mask":
        m0, m1 = float(next(values)), float(next(values))
        weight = np.clip((take(w * h).reshape(h, w) - m0) / (m1 - m0), 0.0, 1.0)
    elif kind == "select":
        weight = take(w * h).reshape(h, w)
    else:
        sys.exit("unknown kind %r" % kind)
    if reverse:
        weight = 1.0 - weight
    left, top = (w - dw) // 2, (h - dh) // 2
    window = (slice(top, top + dh), slice(left, left + dw))
    source = np.broadcast_to(mosaic[window], developed.shape)
    out = source + weight[window] * (developed - source)
    with open(dst, "w") as f:
        for v in out.ravel():
            f.write("%.9g\n" % v)


if __name__ == "__main__":
    main()
