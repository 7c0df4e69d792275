"""Reads a clipboard image payload by its documented layout with struct and
numpy, and prints what it holds, one fact a line."""
import struct
import sys

import numpy as np

data = open(sys.argv[1], "rb").read()
assert data[:8] == b"LVX2IMG\0", data[:8]
o = 8
version, dtype, signed, w, h, planes, dim = struct.unpack_from("<IiIiiii", data, o)
o += 28
bscale, bzero = struct.unpack_from("<dd", data, o)
o += 16
print("version", version)
print("type", dtype, "signed", signed, "shape", w, h, planes, "dim", dim)
print("scale", repr(bscale), repr(bzero))
for p in range(planes):
    print("level", p, *(repr(v) for v in struct.unpack_from("<dddd", data, o)))
    o += 32
source, flags, pattern, cards = struct.unpack_from("<iIiI", data, o)
o += 16
print("source", source, "flags", flags, "pattern", pattern)
for _ in range(cards):
    (n,) = struct.unpack_from("<I", data, o)
    o += 4
    print("card", data[o:o + n].decode("ascii"))
    o += n
(nbytes,) = struct.unpack_from("<Q", data, o)
o += 8
assert o + nbytes == len(data), (o, nbytes, len(data))
kind = {8: "<u1", 16: "<i2" if signed else "<u2", 32: "<i4" if signed else "<u4", -32: "<f4", -64: "<f8"}[dtype]
pixels = np.frombuffer(data, dtype=kind, offset=o).reshape(planes, h, w)
# A value per plane that depends on where every sample is.
for p in range(planes):
    print("plane", p, repr(float((pixels[p].astype(np.float64) * np.arange(1, w * h + 1).reshape(h, w)).sum())))
