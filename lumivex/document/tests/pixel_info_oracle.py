"""Independent statistics of image rectangles for the pixel-information window.

Usage: pixel_info_oracle.py RAW WIDTH HEIGHT PLANES RECTS_JSON
RAW holds the planes one after another as float32; RECTS_JSON is a list of
[left, top, right, bottom] (right and bottom exclusive). Each rectangle is
cut to the image, then per plane one line: n, max, min, mean, std (ddof=0),
the median as sorted[n // 2] and the total mean * n, in repr form.
"""
import json
import sys

import numpy as np

raw, w, h, planes, rects = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), json.loads(sys.argv[5])
data = np.fromfile(raw, dtype=np.float32).reshape(planes, h, w).astype(np.float64)
for left, top, right, bottom in rects:
    left, right = min(max(left, 0), w), min(max(right, 0), w)
    top, bottom = min(max(top, 0), h), min(max(bottom, 0), h)
    for p in range(planes):
        v = data[p, top:bottom, left:right].ravel()
        n = v.size
        s = np.sort(v)
        print(n, repr(v.max()), repr(v.min()), repr(v.mean()), repr(v.std(ddof=0)), repr(s[n // 2]),
              repr(v.mean() * n))
