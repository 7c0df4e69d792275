"""Independent models of the tone-curve tables for the C++ tests.

spline IN OUT: IN holds one case per line "N x0 y0 x1 y1 ..."; OUT gets, per
case, N float32 values: scipy's natural cubic spline through the points,
evaluated at i/(N-1) held inside the end points, clipped to 0..1.
presets N OUT: the five preset tables, float32, one after the other.
pad IN OUT: IN lines "N F H presses dir dir ... | t0 t1 ..." (the table
after the "|"); OUT the table after the presses, float32.
ini PATH: the file's sections and keys as read by configparser, printed.
"""
import configparser
import ctypes
import math
import sys

import numpy as np
from scipy.interpolate import CubicSpline


def spline(src, dst):
    out = []
    with open(src) as f:
        for line in f:
            v = [float(t) for t in line.split()]
            n = int(v[0])
            x = np.array(v[1::2], dtype=np.float32).astype(np.float64)
            y = np.array(v[2::2], dtype=np.float32).astype(np.float64)
            t = np.clip(np.arange(n, dtype=np.float64) / (n - 1), x[0], x[-1])
            s = CubicSpline(x, y, bc_type="natural")
            out.append(np.clip(s(t), 0.0, 1.0).astype(np.float32))
    np.concatenate(out).tofile(dst)


def expf(x):
    """The C library's single-precision exponential, element by element: the
    float e**x of the pattern's formula."""
    libm = ctypes.CDLL("libm.so.6")
    libm.expf.restype = ctypes.c_float
    libm.expf.argtypes = [ctypes.c_float]
    return np.array([libm.expf(float(v)) for v in x], dtype=np.float32)


def presets(n, dst):
    x = (np.arange(n, dtype=np.float64) / (n - 1)).astype(np.float32)
    e = math.exp(1.0)
    two_x = (np.float32(2.0) * x).astype(np.float64)
    tables = [
        x,
        np.sqrt(x),
        ((expf(x) - np.float32(1.0)).astype(np.float64) / (e - 1.0)).astype(np.float32),
        (x.astype(np.float64) + 0.1 * np.sin(two_x * math.pi - math.pi)).astype(np.float32),
        (x.astype(np.float64) + 0.1 * np.sin(two_x * math.pi)).astype(np.float32),
    ]
    np.concatenate(tables).tofile(dst)


FACTORS = {0: (0.5, 0.525), 1: (0.5, 0.475), 2: (0.525, 0.5), 3: (0.475, 0.5)}


def press(t, foot, shoulder, direction):
    a, b = FACTORS[direction]
    d = t.astype(np.float64)
    n = len(t)
    if not foot + 1 < shoulder - 1:
        return t
    t_f, t_h = float(t[foot]), float(t[shoulder])
    w = float(shoulder - foot - 1)
    out = t.copy()
    for j in range(foot + 1, shoulder - 1):
        p = foot + w * ((j - foot) / w) ** (math.log(0.5) / math.log(a))
        p = min(max(p, foot + 1), shoulder + 1)
        i0 = int(math.floor(p))
        v = d[min(i0, n - 1)] + (p - i0) * (d[min(i0 + 1, n - 1)] - d[min(i0, n - 1)])
        if v < t_f:
            continue
        r = t_f + (w / 1024.0) * (1024.0 * (v - t_f) / w) ** (math.log(b) / math.log(0.5))
        r = t_h if r > t_h else (t_f if r < t_f else r)
        out[j] = np.float32(r)
    return out


def pad(src, dst):
    out = []
    with open(src) as f:
        for line in f:
            head, table = line.split("|")
            h = [int(v) for v in head.split()]
            n, foot, shoulder, count = h[:4]
            t = np.array(table.split(), dtype=np.float64).astype(np.float32)
            assert len(t) == n
            for direction in h[4:4 + count]:
                t = press(t, foot, shoulder, direction)
            out.append(t)
    np.concatenate(out).tofile(dst)


def ini(path):
    p = configparser.ConfigParser(interpolation=None)
    p.optionxform = str
    with open(path, encoding="utf-8") as f:
        p.read_file(f)
    for section in p.sections():
        for key, value in p[section].items():
            print(f"{section}\t{key}\t{value}")


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "spline":
        spline(sys.argv[2], sys.argv[3])
    elif cmd == "presets":
        presets(int(sys.argv[2]), sys.argv[3])
    elif cmd == "pad":
        pad(sys.argv[2], sys.argv[3])
    elif cmd == "ini":
        ini(sys.argv[2])
    else:
        sys.exit(2)
