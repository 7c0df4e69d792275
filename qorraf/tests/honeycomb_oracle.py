#!/usr/bin/python3
"""A numpy model of the S2Pro honeycomb read: the 45-degree remap of the
2192 x 2944 big-endian sites onto the 4384 x 2944 checkerboard, the
honeycomb gains of the white-balance levels and, for the camera's colours,
the black level, the site scaling, the normalisation and the tone table.
Each step's result is kept as 32-bit floats, as the image holds it.

    honeycomb_oracle.py RAF OUT_F32 COLOUR_AUTO PATTERN

Writes the checkerboard (row after row, little-endian floats) and prints
the eight gains for the honeycomb pattern code.
"""
import struct
import sys

import numpy


def records(block):
    out = {}
    at = 4
    while at + 4 <= len(block):
        tag, size = struct.unpack(">HH", block[at:at + 4])
        if tag in (0x4000, 0x2FF0):
            out[tag] = [v for v in struct.unpack(">8H", block[at + 4:at + 20].ljust(16, b"\0"))]
            at += 20
            continue
        if tag == 0x8000:
            data = block[at + 4:at + 4 + size]
            out[tag] = b"".join(data[g:g + 4][::-1] for g in range(0, len(data) - len(data) % 4, 4))
        at += (4 + size) & ~1
    return out


def main(raf, out, colour_auto, pattern):
    data = open(raf, "rb").read()
    play_at, play_len, raw_at, raw_len = struct.unpack(">4I", data[92:108])
    rec = records(data[play_at:play_at + play_len])
    sites = numpy.frombuffer(data[raw_at:raw_at + 2192 * 2944 * 2], dtype=">u2").reshape(2192, 2944)
    img = numpy.zeros((2944, 4384), dtype=numpy.float32)
    # Row j of the image is source column j; column k (+1 on even rows) is
    # source row 2191 - k/2.
    flipped = sites[::-1, :].T.astype(numpy.float32)  # [j, k/2]
    img[0::2, 1::2] = flipped[0::2]
    img[1::2, 0::2] = flipped[1::2]

    L = numpy.array(rec[0x2FF0], dtype=numpy.float64)
    G = (L[0] + L[2] + L[4] + L[6]) / 4
    R = (L[1] + L[5]) / 2
    B = (L[3] + L[7]) / 2
    T = max(G, R, B)
    u = R / T + 1 - G / T
    v = B / T + 1 - G / T
    gains = {11: [u, 1, v, 1, v, 1, u, 1], 12: [v, 1, u, 1, u, 1, v, 1], 13: [1, u, 1, v, 1, v, 1, u],
             14: [1, v, 1, u, 1, u, 1, v]}.get(pattern, [1] * 8)

    if colour_auto:
        b = [x & 0x7FF for x in rec[0x4000]]
        black = min((b[4] + b[0]) // 2, (b[7] + b[3]) // 2, (b[6] + b[2]) // 2, int(((b[5] + b[1]) // 2) * 1.34))
        img = numpy.maximum(img.astype(numpy.float64) - black, 0).astype(numpy.float32)
        G1, G2, Rs, Bs = L[0] + L[4], L[2] + L[6], L[1] + L[5], L[3] + L[7]
        M = max(G1, G2, Rs, Bs)
        f = numpy.ones(img.shape)
        f[1::4, 0::2] = G2 / M
        f[3::4, 0::2] = G1 / M
        f[0::4, 1::4] = Rs / M
        f[2::4, 1::4] = Bs / M
        f[0::4, 3::4] = Bs / M
        f[2::4, 3::4] = Rs / M
        img = numpy.minimum(img * f, 4095.0).astype(numpy.float32)
        h, w = img.shape
        inner = lambda r0, c0, rs, cs: img[r0:h - 48:rs, c0:w - 32:cs]
        m1 = inner(49, 32, 2, 2).max()
        m2 = max(inner(48, 33, 4, 4).max(), inner(50, 35, 4, 4).max())
        m3 = max(inner(48, 35, 4, 4).max(), inner(50, 33, 4, 4).max())
        H = float(min(m1, m2, m3))
        if H > 0:
            img = numpy.minimum(img.astype(numpy.float64) * (4095.0 / H), 4095.0).astype(numpy.float32)
        table = numpy.frombuffer(rec[0x8000].ljust(1025, b"\0"), dtype=numpy.uint8).astype(numpy.float64)
        site = numpy.zeros(img.shape, dtype=bool)
        site[0::2, 1::2] = True
        site[1::2, 0::2] = True
        I = img[site].astype(numpy.float64)
        i = numpy.floor(I / 4).astype(numpy.int64)
        t0 = table[i]
        t1 = table[numpy.minimum(i + 1, 1023)]
        exact = numpy.floor(I).astype(numpy.int64) % 4 == 0
        val = numpy.where(exact, t0 * 15.99609375, ((t1 - t0) * (I / 4 - i) + t0) * 15.99609375)
        img[site] = numpy.minimum(val, 4095.0).astype(numpy.float32)
    img.astype("<f4").tofile(out)
    print(" ".join("%.17g" % g for g in gains))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
