#!/usr/bin/python3
"""Checks display bitmaps written by the qorimg tests against numpy models.

dib_oracle.py getdib DIR   every DIR/*.json case with its .bmp file (a packed
                           bitmap behind a 14-byte file header) and .f32 planes:
                           decoded by Pillow and ImageMagick (when installed)
                           and read byte by byte, against a float64 model of
                           the level windows and gamma.
dib_oracle.py todib DIR    every DIR/*.json case with its .bytes (the bitmap's
                           pixels, top row first) and .f32 planes, against a
                           float32 model of the painted rectangle.
Prints one line per failing case and exits 1 when any failed.
"""
import json
import math
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

np.seterr(all="ignore")


def load(case_dir, name):
    with open(os.path.join(case_dir, name + ".json")) as f:
        c = json.load(f)
    planes = np.fromfile(os.path.join(case_dir, name + ".f32"), dtype="<f4")
    c["planes"] = planes.reshape(c["nplanes"], c["h"], c["w"])
    return c


def byte_double(v, lo, hi):
    v = v.astype(np.float64)
    t = np.trunc((v - lo) / (hi - lo) * 255.0)
    out = np.where(v <= lo, 0.0, np.where(v >= hi, 255.0, np.where(np.isnan(v), 255.0, t)))
    return out.astype(np.uint8)


def gamma_bytes(b, g, apply):
    if not apply:
        return b
    # C's pow through math.pow: numpy's vectorised power is not exact even
    # for an exponent of 1 (pow(139 / 255, 1) x 255 gives 138.99...).
    table = np.array([min(max(math.trunc(math.pow(i / 255.0, g) * 255.0), 0), 255) for i in range(256)],
                     dtype=np.uint8)
    return table[b]


def getdib_model(c):
    """The expected RGB picture (top row first) and, for grey 8-bit, indices."""
    p, lo, hi, gm = c["planes"], c["min"], c["max"], c["gamma"]
    gamma = any(g != 1.0 for g in gm)
    colour = c["nplanes"] > 1
    if not colour:
        b = gamma_bytes(byte_double(p[0], lo[0], hi[0]), gm[0], gamma)
        return np.stack([b, b, b], axis=-1), b
    # 8-bit colour forms: every plane through plane 0's window.
    win = [0, 0, 0] if c["bits"] == 8 else [0, 1, 2]
    rgb = [gamma_bytes(byte_double(p[k], lo[win[k]], hi[win[k]]), gm[k], gamma) for k in range(3)]
    rgb = np.stack(rgb, axis=-1)
    if c["bits"] == 8:
        # Fewer than 257 occupied cells: every cell is a palette entry, shown
        # as the cell's centre.
        rgb = (rgb >> 3).astype(np.int32) * 8 + 4
        return rgb.astype(np.uint8), None
    return rgb, None


def check_getdib(case_dir, name):
    c = load(case_dir, name)
    w, h, bits = c["w"], c["h"], c["bits"]
    want, index = getdib_model(c)
    path = os.path.join(case_dir, name + ".bmp")
    raw = np.fromfile(path, dtype=np.uint8)
    errors = []
    stride = ((w * bits + 31) // 32) * 4
    table = 1024 if bits == 8 else 0
    hdr = raw[14:54].view("<u4")
    if hdr[0] != 40 or raw[14 + 14] != bits or hdr[5] != stride * h:
        errors.append("header")
    if raw.size != 14 + 40 + table + stride * h:
        errors.append("size %d" % raw.size)
        return errors
    rows = raw[54 + table:].reshape(h, stride)[::-1]  # top row first
    pad = rows[:, w * bits // 8:]
    if pad.size and pad.any():
        errors.append("padding not zero")
    if bits == 8 and index is not None:
        colours = raw[54:54 + 1024].reshape(256, 4)
        if not (colours[:, 0] == np.arange(256)).all() or not (colours[:, 1] == colours[:, 0]).all() or \
                not (colours[:, 2] == colours[:, 0]).all() or colours[:, 3].any():
            errors.append("grey table")
        if not np.array_equal(rows[:, :w], index):
            errors.append("indices")
    elif bits == 24:
        bgr = rows[:, :w * 3].reshape(h, w, 3)
        if not np.array_equal(bgr[..., ::-1], want):
            errors.append("raw bytes")
    decoded = np.asarray(Image.open(path).convert("RGB"))
    if not np.array_equal(decoded, want):
        bad = np.argwhere(decoded != want)[0]
        errors.append("pillow at %s: %s vs %s" % (bad, decoded[bad[0], bad[1]], want[bad[0], bad[1]]))
    magick = shutil.which("convert", path="/usr/bin")
    if magick:
        out = subprocess.run([magick, path, "-depth", "8", "rgb:-"], capture_output=True, check=False).stdout
        got = np.frombuffer(out, dtype=np.uint8)
        if got.size != w * h * 3 or not np.array_equal(got.reshape(h, w, 3), want):
            errors.append("imagemagick")
    return errors


def byte_float(v, lo, hi, rng):
    lo32, hi32 = np.float32(lo), np.float32(hi)
    scale = np.float32(255.0) / np.float32(rng)
    t = np.trunc((v - lo32) * scale)
    out = np.where(v <= lo32, 0.0, np.where(v >= hi32, 255.0, np.where(np.isnan(v), 255.0, t)))
    return out.astype(np.uint8)


def byte_kernel_float(v, lo, rng):
    n = (v - np.float32(lo)) / np.float32(rng)
    n = np.where(np.isnan(n), np.float32(1), np.minimum(n, np.float32(1)))
    n = np.maximum(n, np.float32(0))
    return np.trunc(n * np.float32(255)).astype(np.uint8)


def byte_kernel_double(v, lo, rng):
    t = (v.astype(np.float64) - np.float64(np.float32(lo))) / np.float64(np.float32(rng))
    t = np.where(np.isnan(t), 1.0, np.minimum(t, 1.0))
    return np.trunc(np.maximum(t, 0.0) * 255.0).astype(np.uint8)


def pack16(r, g, b, xs, ys):
    even = ((xs + ys) % 2) == 0
    r, g, b = [np.where(even, np.minimum(k.astype(np.int32) + 4, 255), k.astype(np.int32)) for k in (r, g, b)]
    return (((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3)).astype("<u2")


def check_todib(case_dir, name):
    c = load(case_dir, name)
    p, lo, hi = c["planes"], c["min"], c["max"]
    rng = [hi[k] - lo[k] for k in range(c["nplanes"])]
    dw, dh, bits, pb = c["dw"], c["dh"], c["bits"], c["pixel_bytes"]
    got = np.fromfile(os.path.join(case_dir, name + ".bytes"), dtype=np.uint8).reshape(dh, dw, pb)
    want = np.full((dh, dw, pb), c["fill"], dtype=np.uint8)
    x0, x1, y0, y1 = 0, dw, 0, dh
    if c["rect"] is not None:
        l, t, r, b = c["rect"]
        x0, x1 = min(max(l, 0), dw - 1), min(max(r, 0), dw)
        y0, y1 = min(max(t, 0), dh - 1), min(max(b, 0), dh)
    x1, y1 = min(x1, c["w"]), min(y1, c["h"])
    if x0 < x1 and y0 < y1:
        ys, xs = np.mgrid[y0:y1, x0:x1]
        sub = p[:, y0:y1, x0:x1]
        if c["nplanes"] < 3:
            v = byte_float(sub[0], lo[0], hi[0], rng[0])
            R = G = B = v
        else:
            R, G, B = [byte_float(sub[k], lo[k], hi[k], rng[k]) for k in range(3)]
        region = want[y0:y1, x0:x1]
        if bits == 8:
            region[..., 0] = v if c["nplanes"] < 3 else (B & 0xC0) | ((G >> 5) << 3) | (R >> 5)
        elif bits == 16:
            region[...] = pack16(R, G, B, xs, ys).view(np.uint8).reshape(region.shape)
        elif bits == 24 or c["nplanes"] < 3:
            region[..., 0], region[..., 1], region[..., 2] = B, G, R
        else:
            kern = byte_kernel_float if c["kind"] == "vm" else byte_kernel_double
            for ch, k in ((0, 2), (1, 1), (2, 0)):
                region[..., ch] = kern(sub[k], lo[k], rng[k])
    if not np.array_equal(got, want):
        bad = np.argwhere(got != want)[0]
        return ["at (y %d, x %d, byte %d): %d vs %d" % (bad[0], bad[1], bad[2], got[tuple(bad)], want[tuple(bad)])]
    return []


def main():
    mode, case_dir = sys.argv[1], sys.argv[2]
    check = check_getdib if mode == "getdib" else check_todib
    names = sorted(f[:-5] for f in os.listdir(case_dir) if f.endswith(".json"))
    failed = 0
    for name in names:
        errors = check(case_dir, name)
        if errors:
            failed += 1
            print("%s: %s" % (name, "; ".join(errors)))
    print("%d cases, %d failed" % (len(names), failed))
    return 1 if failed or not names else 0


if __name__ == "__main__":
    sys.exit(main())
