#!/usr/bin/python3
"""The lightened colours of a grid by colorsys, with the byte truncations of
the packed hue, lightness and saturation and the single-precision way back: one "RRGGBB" line per colour and
percentage, channels in range(0, 256, 15) plus 255, red outermost, then the
percentages 0, 25, 50, 60, 100."""
import colorsys

import numpy as np

F = np.float32


def hue_value(m1, m2, hue):
    if hue > F(360):
        hue = F(hue - F(360))
    elif hue < F(0):
        hue = F(hue + F(360))
    if hue < F(60):
        return F(m1 + F(F(m2 - m1) * hue) / F(60))
    if hue < F(180):
        return m2
    if hue < F(240):
        return F(m1 + F(F(m2 - m1) * F(F(240) - hue)) / F(60))
    return m1


def from_hls(hb, lb, sb):
    """The way back in single precision, as the Part writes it."""
    h = F(F(hb) * F(360)) / F(255)
    l = F(lb) / F(255)
    s = F(sb) / F(255)
    m2 = F(l * F(F(1) + s)) if l <= F(0.5) else F(F(l + s) - F(l * s))
    m1 = F(F(F(2) * l) - m2)
    return tuple(max(0, min(255, int(F(hue_value(m1, m2, F(h + off)) * F(255))))) for off in (F(120), F(0), F(-120)))

VALUES = list(range(0, 256, 15)) + [255]
PERCENTS = [0, 25, 50, 60, 100]

for r in VALUES:
    for g in VALUES:
        for b in VALUES:
            h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
            # Truncated as exact values: a whole number is not cut below.
            hb, lb, sb = (int(v * 255 + 1e-9) for v in (h, l, s))
            for p in PERCENTS:
                s2 = sb // 2
                l2 = lb + (255 - lb) * p // 100
                if s2 == 0:
                    out = (l2, l2, l2)
                else:
                    out = from_hls(hb, l2, s2)
                print("%02X%02X%02X" % out)
