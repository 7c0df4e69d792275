#!/usr/bin/env python3
"""Writes synthetic Pentax PEF, Minolta MRW and Olympus ORF files for the
readers' tests, laid out as those cameras write their uncompressed raw data:

- PEF: a big-endian TIFF whose first directory is the mosaic (16 bits a
  sample, or 12 bits packed big-endian), maker "PENTAX Corporation";
- MRW: the "\\0MRM" block file: PRD (sensor and image size, 12-bit samples
  unpacked or packed, the Bayer pattern), WBG (the as-shot gains) and TTW (a
  TIFF with the maker and model), the mosaic after the blocks;
- ORF: a little-endian TIFF of magic "RO" whose mosaic packs 12-bit samples
  from the top bit down into little-endian 32-bit words, as the E-series
  bodies did.

Every file's sample at column x, row y is sample(x, y) below; the tests
write the same formula again and LibRaw's own tools read the same files.

usage: make_camera_files.py OUTDIR
"""
import pathlib
import struct
import sys

WIDTH, HEIGHT = 64, 48


def sample(x, y):
    return (x * 37 + y * 101 + ((x * y) % 13) * 7) % 3900 + 64


def samples():
    return [sample(x, y) for y in range(HEIGHT) for x in range(WIDTH)]


def bits_msb_first(values, width=12):
    acc = 0
    for v in values:
        acc = (acc << width) | v
    return acc.to_bytes(len(values) * width // 8, "big")


def tiff(order, magic, entries, pixels):
    """A TIFF with the mosaic first and one directory; an entry value
    "PIXELS" is the mosaic's offset."""
    e = ">" if order == "MM" else "<"
    out = bytearray(order.encode() + struct.pack(e + "HI", magic, 0))
    at = len(out)
    out += pixels
    fields = []
    for tag, type_, values in sorted(entries, key=lambda t: t[0]):
        if values == "PIXELS":
            values = [at]
        if type_ == 2:
            raw = values.encode() + b"\0"
        elif type_ == 1:
            raw = bytes(values)
        else:
            raw = b"".join(struct.pack(e + {3: "H", 4: "I"}[type_], v) for v in values)
        count = len(raw) // {1: 1, 2: 1, 3: 2, 4: 4}[type_]
        if len(raw) <= 4:
            field = raw.ljust(4, b"\0")
        else:
            if len(out) % 2:
                out += b"\0"
            field = struct.pack(e + "I", len(out))
            out += raw
        fields.append(struct.pack(e + "HHI", tag, type_, count) + field)
    if len(out) % 2:
        out += b"\0"
    struct.pack_into(e + "I", out, 4, len(out))
    out += struct.pack(e + "H", len(fields)) + b"".join(fields) + b"\0\0\0\0"
    return bytes(out)


def mosaic_entries(bits, pixels, make, model, cfa):
    return [(254, 4, [0]), (256, 4, [WIDTH]), (257, 4, [HEIGHT]), (258, 3, [bits]), (259, 3, [1]),
            (262, 3, [32803]), (271, 2, make), (272, 2, model), (273, 4, "PIXELS"), (277, 3, [1]),
            (278, 4, [HEIGHT]), (279, 4, [len(pixels)]), (33421, 3, [2, 2]), (33422, 1, cfa)]


def pef(packed):
    if packed:
        pixels = bits_msb_first(samples())
    else:
        pixels = b"".join(struct.pack(">H", v) for v in samples())
    # Colours of the 2x2 cell, row by row: 0 red, 1 green, 2 blue.
    return tiff("MM", 42, mosaic_entries(12 if packed else 16, pixels, "PENTAX Corporation", "PENTAX K10D",
                                         [1, 2, 0, 1]), pixels)


def orf():
    raw = bits_msb_first(samples())
    pixels = b"".join(raw[i:i + 4][::-1] for i in range(0, len(raw), 4))
    return tiff("II", 0x4F52, mosaic_entries(12, pixels, "OLYMPUS IMAGING CORP.", "E-500", [0, 1, 1, 2]), pixels)


def mrw(model, packed, pattern):
    def block(tag, data):
        return tag + struct.pack(">I", len(data)) + data
    # PRD: version, sensor height and width, image height and width, bits
    # stored and used, the storage (0x52 unpacked, 0x59 packed), the Bayer
    # pattern (1 RGGB, 4 GBRG).
    prd = b"21810002" + struct.pack(">HHHH", HEIGHT, WIDTH, HEIGHT, WIDTH)
    prd += bytes([12, 12, 0x59 if packed else 0x52, 0]) + struct.pack(">HH", 0, pattern)
    wbg = bytes(4) + struct.pack(">HHHH", 512, 256, 256, 384)
    ttw = tiff("MM", 42, [(271, 2, "MINOLTA"), (272, 2, model)], b"")
    blocks = block(b"\0PRD", prd) + block(b"\0WBG", wbg) + block(b"\0TTW", ttw)
    if packed:
        pixels = bits_msb_first(samples())
    else:
        pixels = b"".join(struct.pack(">H", v) for v in samples())
    return b"\0MRM" + struct.pack(">I", len(blocks)) + blocks + pixels


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    (out / "k10d.pef").write_bytes(pef(packed=False))
    (out / "k10d_packed.pef").write_bytes(pef(packed=True))
    (out / "dimage7.mrw").write_bytes(mrw("DiMAGE 7", packed=False, pattern=1))
    (out / "dimage_a1.mrw").write_bytes(mrw("DiMAGE A1", packed=True, pattern=1))
    (out / "e500.orf").write_bytes(orf())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
