#!/usr/bin/python3
"""Independent model of the auto stretch dialog's texts and of its
measurement and stretch.

auto_stretch_oracle.py text IN OUT
    IN: one case a line, "fr fg fb left top right bottom crop offset" (reals
    as %.17g). OUT: the script line, a tab, its display text.
auto_stretch_oracle.py stretch RAW W H CROP L T R B FR FG FB OFFSET OUT
    RAW: three float32 planes of W x H, row by row. OUT: the three
    deviations, the three sky levels, the two display levels for the
    source levels 0..1000 (one a line), then the stretched float32 planes
    (raw, appended as text lines of %.9g).
"""
import sys

import numpy as np


def replace_in_order(text, pairs):
    for old, new in pairs:
        text = text.replace(old, new)
    return text


def text(inp, out):
    with open(inp) as f, open(out, "w", newline="\n") as o:
        for line in f:
            w = line.split()
            fr, fg, fb = (float(x) for x in w[:3])
            l, t, r, b, crop = (int(x) for x in w[3:8])
            off = float(w[8])
            s = "AutoStretch Filter=%g,%g,%g Background=%d,%d,%d,%d Crop=%d Offset=%g" % (
                fr, fg, fb, l, t, r, b, crop, off)
            d = replace_in_order(s, [("AutoStretch", "オートストレッチ"), ("Filter", "フィルタ"),
                                     ("Background", "背景"), ("Crop", "クロップ"), ("Offset", "オフセット")])
            o.write(s + "\t" + d + "\n")


def stretch(args):
    raw, w, h, crop = args[0], int(args[1]), int(args[2]), int(args[3])
    l, t, r, b = (int(x) for x in args[4:8])
    filt = np.array([float(x) for x in args[8:11]])
    pct = float(args[11])
    img = np.fromfile(raw, dtype=np.float32).reshape(3, h, w).astype(np.float64)
    inner = img[:, crop:h - crop, crop:w - crop]
    sigma = inner.reshape(3, -1).std(axis=1)  # population deviation
    l, r = (min(max(v, crop), w - crop) for v in (l, r))
    t, b = (min(max(v, crop), h - crop) for v in (t, b))
    sky = np.sort(img[:, t:b, l:r].reshape(3, -1), axis=1)
    n = sky.shape[1]
    upper = min(n - 1, n // 2 + 1)  # the darker slice as the sky statistics define it
    bg = sky[:, :upper + 1].mean(axis=1)
    off = 2 * sigma[0] * pct / 100
    if (sigma == 0).any():
        k = np.ones(3)
        off = 0.0
        shown = [1.0, 1.0, 1.0]
    else:
        k = sigma.max() / sigma * filt
        shown = list(sigma)
    lo = (0 - bg[0]) * k[0] + bg[0]
    hi = (1000 - bg[0]) * k[0] + bg[0]
    res = ((img - bg[:, None, None]) * k[:, None, None] + float(np.float32(off)) + bg[0]).astype(np.float32)
    with open(args[12], "w") as o:
        for v in shown + list(bg) + [lo, hi]:
            o.write("%.17g\n" % v)
        for v in res.reshape(-1):
            o.write("%.9g\n" % v)


if __name__ == "__main__":
    if sys.argv[1] == "text":
        text(sys.argv[2], sys.argv[3])
    else:
        stretch(sys.argv[2:])
