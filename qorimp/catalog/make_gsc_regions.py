#!/usr/bin/env python3
"""Writes the small-region index of the star catalogue and the large-region
table that goes with it.

  make_gsc_regions.py INDEX.BIN TABLE.inc

The sky is cut as the Guide Star Catalog 1.1 cuts it: 24 zones of 7.5
degrees, 732 large regions of equal right-ascension width within a zone,
each cut into n x n small regions numbered consecutively, row after row from
the row nearest the equator, west to east within a row. The published
region table of that catalogue is not to be had here, so the divisions keep
its totals (n = 2 for 36 large regions, 3 for 249, 4 for 447; 9537 small
regions) and its known entries (large regions 1 to 5 begin at small regions
1, 10, 19, 28, 37 with n = 3; 365 begins at 4631 with n = 4; 732 at 9522
with n = 4), and every small region is an equal part of its large region in
right ascension and declination. A real catalogue of that structure needs
the published bounds in place of these.

INDEX.BIN: 9537 records of 56 bytes, little-endian: corners 1 to 4 (lower
right ascension nearer the equator, higher right ascension nearer the
equator, higher right ascension farther, lower right ascension farther) as
three int32 each, the unit vector times 2^30, then the region's width in
right ascension as a double.
TABLE.inc: 732 lines "{first, n}," for large regions 1 to 732.
"""
import math
import struct
import sys

ZONES = [  # centre, large regions, first large region
    (3.75, 48, 1), (11.25, 47, 49), (18.75, 45, 96), (26.25, 43, 141), (33.75, 40, 184), (41.25, 36, 224),
    (48.75, 32, 260), (56.25, 27, 292), (63.75, 21, 319), (71.25, 15, 340), (78.75, 9, 355), (86.25, 3, 364),
    (-3.75, 48, 367), (-11.25, 47, 415), (-18.75, 45, 462), (-26.25, 43, 507), (-33.75, 40, 550),
    (-41.25, 36, 590), (-48.75, 32, 626), (-56.25, 27, 658), (-63.75, 21, 685), (-71.25, 15, 706),
    (-78.75, 9, 721), (-86.25, 3, 730),
]


def divisions():
    # Northern half 1..364 takes 138 regions of n = 3, 207 of 4, 19 of 2
    # (4630 small regions, so that 365 begins at 4631); the southern half
    # 365..732 takes 365 of 4, 111 of 3, 238 of 4, 17 of 2 and 732 of 4.
    n = [3] * 138 + [4] * 207 + [2] * 19 + [4] + [3] * 111 + [4] * 238 + [2] * 17 + [4]
    assert len(n) == 732
    assert (n.count(2), n.count(3), n.count(4)) == (36, 249, 447)
    return n


def vector(ra, dec):
    a, d = math.radians(ra), math.radians(dec)
    s = float(1 << 30)
    return [int(round(math.cos(d) * math.cos(a) * s)), int(round(math.cos(d) * math.sin(a) * s)),
            int(round(math.sin(d) * s))]


def main():
    n = divisions()
    first = []
    k = 1
    for d in n:
        first.append(k)
        k += d * d
    assert k - 1 == 9537
    assert first[:5] == [1, 10, 19, 28, 37] and first[364] == 4631 and first[731] == 9522
    records = [None] * 9537
    for centre, count, first_large in ZONES:
        near = centre - 3.75 if centre > 0 else centre + 3.75
        far = centre + 3.75 if centre > 0 else centre - 3.75
        w = 360.0 / count
        for i in range(count):
            large = first_large + i
            d = n[large - 1]
            for row in range(d):
                d0 = near + (far - near) * row / d
                d1 = near + (far - near) * (row + 1) / d
                for col in range(d):
                    a0 = i * w + w * col / d
                    a1 = i * w + w * (col + 1) / d
                    corners = vector(a0, d0) + vector(a1, d0) + vector(a1, d1) + vector(a0, d1)
                    records[first[large - 1] + row * d + col - 1] = struct.pack("<12id", *corners, a1 - a0)
    assert all(r is not None for r in records)
    with open(sys.argv[1], "wb") as f:
        f.write(b"".join(records))
    with open(sys.argv[2], "w") as f:
        f.write("// Made by make_gsc_regions.py: first small region and division of each large region.\n")
        for fi, d in zip(first, n):
            f.write("{%d, %d},\n" % (fi, d))


if __name__ == "__main__":
    main()
