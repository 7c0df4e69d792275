"""Independent models of the tone-curve table for the C++ tests.

spline IN OUT: IN holds one case per line "N x0 y0 x1 y1 ..." (points in
ascending X); OUT gets, per case, N float32 values: scipy's natural cubic
spline evaluated at the float32 sample abscissae x0 + i * step of the foot
to shoulder entries, clipped to 0..1, with flat ends.
line IN OUT: the same cases of two points, the line stepping by
(y1 - y0) / (f + 1) computed in float32.
value REG SECTION NAME OUT: the binary value NAME of SECTION in the settings
file REG, unpacked as 32767 little-endian floats with struct, into OUT as
float32.
"""
import struct
import sys

import numpy as np
from scipy.interpolate import CubicSpline

F = np.float32


def cases(src):
    with open(src) as f:
        for line in f:
            v = [float(t) for t in line.split()]
            yield int(v[0]), np.array(v[1::2], dtype=F), np.array(v[2::2], dtype=F)


def bounds(n, x):
    d = int(F(n) * x[0])
    g = max(int(F(n - 1) * x[-1]), d)
    return d, g


def flat(t, d, g):
    t[:d] = t[d]
    t[g + 1:] = t[g]
    return t


def spline(src, dst):
    out = []
    for n, x, y in cases(src):
        d, g = bounds(n, x)
        f = g - d
        step = F(x[-1] - x[0]) / F(f)
        xs = (np.arange(f + 1, dtype=F) * step + x[0]).astype(F)
        s = CubicSpline(x.astype(np.float64), y.astype(np.float64), bc_type="natural")
        t = np.zeros(n, dtype=F)
        t[d:g + 1] = np.clip(s(xs.astype(np.float64)), 0.0, 1.0)
        out.append(flat(t, d, g))
    np.concatenate(out).astype(F).tofile(dst)


def line(src, dst):
    out = []
    for n, x, y in cases(src):
        d, g = bounds(n, x)
        f = g - d
        h = F(y[1] - y[0]) / F(f + 1)
        t = np.zeros(n, dtype=F)
        t[d:g + 1] = y[0] + np.arange(f + 1, dtype=F) * h
        out.append(flat(t, d, g))
    np.concatenate(out).astype(F).tofile(dst)


def value(reg, section, name, dst):
    current = None
    want = "software\\orlenwick\\lumivex\\10.0\\" + section.lower()
    with open(reg, encoding="utf-8") as f:
        for raw in f:
            s = raw.strip()
            if s.startswith("["):
                current = s[1:-1].lower()
            elif current == want and s.lower().startswith('"' + name.lower() + '"=binary:'):
                data = bytes.fromhex(s.split("=binary:", 1)[1])
                np.array(struct.unpack("<32767f", data), dtype=F).tofile(dst)
                return
    sys.exit("value not found")


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "spline":
        spline(sys.argv[2], sys.argv[3])
    elif cmd == "line":
        line(sys.argv[2], sys.argv[3])
    elif cmd == "value":
        value(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        sys.exit("unknown command")
