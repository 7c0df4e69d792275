"""numpy statistics of the eyedropper's samples: for each case line
"x0 y0 x1 y1 statistic" (a rectangle, right and bottom exclusive, clipped to
the image) prints brightness, red, green and blue as the slot holds them.
Arguments: the raw float32 image (plane, line, column), planes, height,
width, the case file."""
import sys

import numpy as np

path, planes, h, w, cases = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
img = np.fromfile(path, dtype=np.float32).reshape(planes, h, w).astype(np.float64)
for line in open(cases):
    x0, y0, x1, y1, stat = (int(v) for v in line.split())
    # Each edge clamped into the image on its own (numpy would read a
    # negative end as counted from the far side).
    x0, x1 = min(max(x0, 0), w), min(max(x1, 0), w)
    y0, y1 = min(max(y0, 0), h), min(max(y1, 0), h)
    vals = []
    for p in range(min(planes, 3)):
        v = img[p, y0:y1, x0:x1].ravel()
        if v.size == 0:
            vals.append(0.0)
        elif stat == 0:
            vals.append(v.max())
        elif stat == 1:
            vals.append(v.min())
        elif stat == 2:
            vals.append(v.mean())
        else:
            vals.append(np.sort(v)[v.size // 2])
    if planes >= 3:
        out = [0.299 * vals[0] + 0.587 * vals[1] + 0.114 * vals[2]] + vals[:3]
    else:
        out = [vals[0], vals[0], 0.0, 0.0]
    print(" ".join(repr(float(np.float32(x))) for x in out))
