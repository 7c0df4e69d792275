#!/usr/bin/python3
"""Writes the TIFF structures of the TIFF structure reader tests.

    make_tiff.py FOLDER

Each file is built byte by byte in both byte orders: two directories with
entries of every width the readers meet (BYTE values of up to four bytes
held in the entry, ASCII texts in the entry and at an offset, SHORT and LONG
values), and broken ones: a magic of 43, first-directory offsets 0 to 3, a
second directory beyond the end of the file, a chain that loops back to its
first directory, and a directory of more entries than a reader accepts.
"""
import pathlib
import struct
import sys


def build(order, entries_per_ifd, magic=42, first=None, next_of_last=0, extra_count=None):
    e = "<" if order == "II" else ">"
    out = bytearray(order.encode() + struct.pack(e + "H", magic) + b"\0\0\0\0")
    offsets = []
    data_blobs = []
    # Lay out the directories first, their long values after them.
    at = 8
    for entries in entries_per_ifd:
        offsets.append(at)
        at += 2 + 12 * len(entries) + 4
    blob_at = at
    ifds = bytearray()
    for i, entries in enumerate(entries_per_ifd):
        count = len(entries) if extra_count is None or i else extra_count
        ifds += struct.pack(e + "H", count)
        for tag, typ, values in entries:
            if typ in (1, 2, 7):
                raw = bytes(values)
            elif typ == 3:
                raw = b"".join(struct.pack(e + "H", v) for v in values)
            else:
                raw = b"".join(struct.pack(e + "I", v) for v in values)
            n = len(values)
            if len(raw) <= 4:
                field = raw.ljust(4, b"\0")
            else:
                field = struct.pack(e + "I", blob_at)
                data_blobs.append(raw)
                blob_at += len(raw)
            ifds += struct.pack(e + "HHI", tag, typ, n) + field
        nxt = offsets[i + 1] if i + 1 < len(offsets) else next_of_last
        ifds += struct.pack(e + "I", nxt)
    out += ifds + b"".join(data_blobs)
    out[4:8] = struct.pack(e + "I", offsets[0] if first is None else first)
    return bytes(out)


IFD0 = [
    (0x0100, 3, [4000]),
    (0x0101, 4, [3000]),
    (0x0102, 3, [8, 16]),
    (0x010F, 2, list(b"SONY\0")),
    (0x0110, 2, list(b"NEX\0")),
    (0x0111, 4, [1000, 2000, 3000]),
    (0xC612, 1, [1, 2, 3, 4]),
    (0x0153, 1, [9]),
]
IFD1 = [(0x0201, 4, [77]), (0x0202, 4, [5]), (0x828E, 7, [0, 1, 1, 2, 5, 6])]


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for order in ("II", "MM"):
        tag = order.lower()
        (folder / ("%s_two.tif" % tag)).write_bytes(build(order, [IFD0, IFD1]))
        (folder / ("%s_magic43.tif" % tag)).write_bytes(build(order, [IFD0], magic=43))
        for first in range(4):
            (folder / ("%s_first%d.tif" % (tag, first))).write_bytes(build(order, [IFD0], first=first))
        (folder / ("%s_second_beyond.tif" % tag)).write_bytes(build(order, [IFD0], next_of_last=1 << 20))
        (folder / ("%s_loop.tif" % tag)).write_bytes(build(order, [IFD0, IFD1], next_of_last=8))
        (folder / ("%s_too_many.tif" % tag)).write_bytes(build(order, [IFD0], extra_count=5000) + bytes(5000 * 12))


if __name__ == "__main__":
    main()
