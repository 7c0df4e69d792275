#!/usr/bin/python3
"""The dark subtraction as numpy computes it, for the dark-frame tests.

    dark_oracle.py IMAGE DARK OUT WIDTH HEIGHT IMAGE_PLANES DARK_PLANES CLAMP

IMAGE and DARK hold float32 planes one after another (native order); OUT
receives the corrected image in the same layout. A plane that the dark has
is corrected by that plane, every plane by a one-plane dark, and any other
plane stays as it is.
"""
import sys

import numpy as np


def main():
    image_path, dark_path, out_path = sys.argv[1:4]
    w, h, ip, dp, clamp = (int(v) for v in sys.argv[4:9])
    a = np.fromfile(image_path, dtype=np.float32).reshape(ip, h, w)
    d = np.fromfile(dark_path, dtype=np.float32).reshape(dp, h, w)
    out = a.copy()
    for p in range(ip):
        q = p if p < dp else (0 if dp == 1 else None)
        if q is None:
            continue
        diff = a[p] - d[q]
        out[p] = np.maximum(diff, np.float32(0)) if clamp else diff
    out.astype(np.float32).tofile(out_path)


if __name__ == "__main__":
    main()
