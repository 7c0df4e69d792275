#!/usr/bin/python3
"""Writes a pixel dump with numpy's tofile and its values as float64.

    dump_oracle.py DUMP VALUES DTYPE WIDTH HEIGHT PLANES SKIP

DTYPE is a numpy type text with its byte order ("<u2", ">i2", "<f4", "u1").
The dump holds SKIP bytes of 0xA5, then the planes one after another, each
row after row; VALUES holds the same samples as little-endian float64.
"""
import sys

import numpy as np

dump, values, dtype, width, height, planes, skip = sys.argv[1:8]
width, height, planes, skip = int(width), int(height), int(planes), int(skip)
dt = np.dtype(dtype)
rng = np.random.default_rng(width * 1000 + height * 10 + planes + skip)
shape = (planes, height, width)
if dt.kind == "f":
    data = rng.normal(0.0, 1.0e4, shape)
    data.flat[0] = -1.5e30 if dt.itemsize == 4 else -1.5e300
    data.flat[-1] = 0.25
else:
    info = np.iinfo(dt)
    data = rng.integers(info.min, info.max, shape, endpoint=True, dtype=np.int64)
    data.flat[0] = info.min
    data.flat[-1] = info.max
data = data.astype(dt)
with open(dump, "wb") as f:
    f.write(b"\xa5" * skip)
    data.tofile(f)
data.astype("<f8").tofile(values)
