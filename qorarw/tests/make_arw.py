#!/usr/bin/env python3
"""Writes synthetic Sony ARW files and raw data streams for the reader's tests.

Every stream is made by the encoder the decoder inverts, from samples chosen
here; each file comes with a manifest entry (JSON) naming its geometry and the
samples a correct decoder gives (computed here, not by the decoder).

usage: make_arw.py OUTDIR
"""
import json
import os
import random
import struct
import sys

# --- the SR2 keystream (the published Sony scheme, XOR on big-endian words)


def sony_crypt(data: bytes, key: int) -> bytes:
    pad = [0] * 128
    for p in range(4):
        key = (key * 48828125 + 1) & 0xFFFFFFFF
        pad[p] = key
    pad[3] = ((pad[3] << 1) | ((pad[0] ^ pad[2]) >> 31)) & 0xFFFFFFFF
    for p in range(4, 127):
        pad[p] = (((pad[p - 4] ^ pad[p - 2]) << 1) | ((pad[p - 3] ^ pad[p - 1]) >> 31)) & 0xFFFFFFFF
    out = bytearray(data)
    p = 127
    for i in range(len(data) // 4):
        p += 1
        pad[(p - 1) & 127] = pad[p & 127] ^ pad[(p + 64) & 127]
        word = struct.unpack_from(">I", out, 4 * i)[0] ^ pad[(p - 1) & 127]
        struct.pack_into(">I", out, 4 * i, word)
    return bytes(out)


# --- encoders


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def data(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def encode_first_generation(samples, w, h):
    """Differences in the column-from-the-right, even-rows-then-odd order."""
    out = BitWriter()
    total = 0
    for i in range(w):
        x = w - 1 - i
        for rows in (range(0, h, 2), range(1, h, 2)):
            for y in rows:
                d = samples[y][x] - total
                total = samples[y][x]
                length = abs(d).bit_length()
                assert length <= 17
                if length == 1:
                    out.put(0b11, 2)
                elif length == 2:
                    out.put(0b10, 2)
                elif length == 0:
                    out.put(0b011, 3)
                elif length == 3:
                    out.put(0b010, 3)
                elif length <= 16:
                    out.put(1, length - 1)  # length - 2 zeros, then a one
                else:
                    out.put(0, 15)
                if length:
                    out.put(d if d > 0 else d + (1 << length) - 1, length)
    return out.data()


def encode_packed12(samples, w, h):
    out = bytearray()
    for y in range(h):
        for x in range(0, w, 2):
            a = samples[y][x]
            b = samples[y][x + 1] if x + 1 < w else 0
            out += bytes([a & 0xFF, ((a >> 8) & 0x0F) | ((b & 0x0F) << 4), b >> 4])
    return bytes(out)


def tone_curve(v, knees, offsets):
    c = 8 * v
    segments = [(knees[0], lambda c: c // 4), (knees[1], lambda c: max(c - offsets[0], 0) // 2),
                (knees[2], lambda c: max(c - offsets[1], 0)), (knees[3], lambda c: 2 * max(c - offsets[2], 0))]
    for knee, f in segments:
        if c <= knee:
            return min(f(c), 0x3FFF)
    return min(4 * max(c - offsets[3], 0), 0x3FFF)


def encode_block(values):
    """values: 16 samples already on the block's grid; gives 16 bytes."""
    mx, mn = max(values), min(values)
    imax, imin = values.index(mx), values.index(mn)
    if imax == imin:
        imax = (imin + 1) % 16
        mx = values[imax]
    rng = mx - mn
    shift = 0 if rng < 128 else 1 if rng < 256 else 2 if rng < 512 else 3 if rng < 1024 else 4
    bits = mx | (mn << 11) | (imax << 22) | (imin << 26)
    pos = 30
    for k in range(16):
        if k in (imin, imax):
            continue
        d = (values[k] - mn) >> shift
        assert 0 <= d < 128 and min((d << shift) + mn, 2047) == values[k]
        bits |= d << pos
        pos += 7
    return bits.to_bytes(16, "little")


def block_values(rng):
    mn = rng.randrange(0, 1800)
    spread = rng.choice([100, 200, 400, 900, 2047 - mn])
    mx = min(mn + spread, 2047)
    shift = 0 if mx - mn < 128 else 1 if mx - mn < 256 else 2 if mx - mn < 512 else 3 if mx - mn < 1024 else 4
    top = min((mx - mn - 1) >> shift, 127)
    vals = [mn + (rng.randrange(0, top + 1) << shift) for _ in range(16)]
    vals[rng.randrange(16)] = mn
    i = rng.randrange(16)
    while vals[i] == mn:
        i = rng.randrange(16)
    vals[i] = mx
    return vals


def encode_arw2(w_stored, h, rng, knees, offsets, w):
    """Rows of 32-sample groups; gives the bytes and the decoded samples."""
    groups = w_stored // 32
    data = bytearray()
    expect = [[0] * w for _ in range(h)]
    for y in range(h):
        for g in range(groups):
            for j in range(2):
                vals = block_values(rng)
                data += encode_block(vals)
                for k in range(16):
                    x = 32 * g + j + 2 * k
                    if x < w:
                        expect[y][x] = tone_curve(vals[k], knees, offsets)
    return bytes(data), expect


# Lossless JPEG: one Huffman table for the 17 difference lengths.
LJ_COUNTS = [0, 0, 6, 3, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0]  # lengths 1..16
LJ_SYMBOLS = list(range(17))


def huffman_codes(counts, symbols):
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class JpegBits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, n):
        for i in range(n - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = self.n = 0

    def flush(self):
        while self.n:
            self.put(1, 1)


def predict(psv, a, b, c):
    return {1: a, 2: b, 3: c, 4: a + b - c, 5: a + ((b - c) >> 1), 6: b + ((a - c) >> 1), 7: (a + b) >> 1}[psv]


def encode_lossless_tile(comps, width, height, bits=14, psv=1, restart=0):
    """comps[r][k] = four samples of JPEG sample k of row r."""
    codes = huffman_codes(LJ_COUNTS, LJ_SYMBOLS)
    seg = lambda marker, data: struct.pack(">HH", marker, len(data) + 2) + data
    head = b"\xff\xd8"
    head += seg(0xFFC3, bytes([bits]) + struct.pack(">HH", height, width) + bytes([4]) +
                b"".join(bytes([c + 1, 0x11, 0]) for c in range(4)))
    head += seg(0xFFC4, bytes([0]) + bytes(LJ_COUNTS) + bytes(LJ_SYMBOLS))
    if restart:
        head += seg(0xFFDD, struct.pack(">H", restart))
    head += seg(0xFFDA, bytes([4]) + b"".join(bytes([c + 1, 0]) for c in range(4)) + bytes([psv, 0, 0]))
    w = JpegBits()
    body = bytearray()
    vpred = [1 << (bits - 1)] * 4
    marker = 0
    for r in range(height):
        if restart and r and (r * width) % restart == 0:
            w.flush()
            body += w.out + bytes([0xFF, 0xD0 + marker % 8])
            marker += 1
            w = JpegBits()
        if (r * width) % (restart or 1 << 62) == 0:
            vpred = [1 << (bits - 1)] * 4
        for k in range(width):
            for c in range(4):
                if k == 0:
                    pred = vpred[c]
                else:
                    pred = comps[r][k - 1][c]
                if r > 0 and k > 0:
                    pred = predict(psv, comps[r][k - 1][c], comps[r - 1][k][c], comps[r - 1][k - 1][c])
                d = comps[r][k][c] - pred
                if k == 0:
                    vpred[c] += d
                length = abs(d).bit_length()
                code, n = codes[length]
                w.put(code, n)
                if length:
                    w.put(d if d > 0 else d + (1 << length) - 1, length)
    w.flush()
    body += w.out
    return head + bytes(body) + b"\xff\xd9"


def encode_lossless(mosaic, w, h, tw, th, rng, psv=1, restart=0):
    """A table of tile offsets at byte 0, then the tiles, row after row."""
    tiles = []
    for top in range(0, h, th):
        for left in range(0, w, tw):
            comps = []
            for r in range(th // 2):
                row = []
                for k in range(tw // 2):
                    four = []
                    for c in range(4):
                        x, y = left + 2 * k + (c & 1), top + 2 * r + (c >> 1)
                        four.append(mosaic[y][x] if x < w and y < h else rng.randrange(0, 1 << 14))
                    row.append(four)
                comps.append(row)
            tiles.append(encode_lossless_tile(comps, tw // 2, th // 2, psv=psv, restart=restart))
    table_len = 4 * len(tiles)
    out = bytearray(table_len)
    for i, t in enumerate(tiles):
        struct.pack_into("<I", out, 4 * i, len(out))
        out += t
    return bytes(out)


# --- a TIFF with the Sony structure


class Tiff:
    """Little-endian TIFF assembled from directories placed one after another."""

    def __init__(self):
        self.buf = bytearray(b"II*\0\0\0\0\0")

    def here(self):
        return len(self.buf)

    def blob(self, data):
        if len(self.buf) % 2:
            self.buf += b"\0"
        at = len(self.buf)
        self.buf += data
        return at

    def ifd(self, entries, next_ifd=0):
        """entries: (tag, type, count, value-bytes or int)."""
        if len(self.buf) % 2:
            self.buf += b"\0"
        at = len(self.buf)
        body = struct.pack("<H", len(entries))
        for tag, typ, count, value in sorted(entries, key=lambda e: e[0]):
            if isinstance(value, bytes):
                value = value.ljust(4, b"\0")
            elif typ == 3 and count == 1:
                value = struct.pack("<HH", value, 0)
            else:
                value = struct.pack("<I", value)
            body += struct.pack("<HHI", tag, typ, count) + value
        body += struct.pack("<I", next_ifd)
        self.buf += body
        return at

    def patch_u32(self, at, value):
        struct.pack_into("<I", self.buf, at, value)


def ascii_entry(t, tag, text):
    data = text.encode() + b"\0"
    if len(data) <= 4:
        return (tag, 2, len(data), data)
    return (tag, 2, len(data), t.blob(data))


def make_arw(make="SONY", model="ILCE-7M3", file_format=(3, 1, 0, 0), kind=1, width=64, height=8, bits=12,
             levels=(2048, 1024, 1024, 1536), key=0x1234ABCD, raw=b"", knees=(0, 0, 0, 0), offsets=(0, 0, 0, 0),
             drop=(), levels_outside=False, preview=None, tiles=None):
    t = Tiff()
    # The maker note and the Exif IFD.
    note = t.ifd([(0xB000, 1, 4, bytes(file_format))])
    exif = t.ifd([(37500, 7, 64, note)])
    # The SR2 sub-directory, encrypted.
    sub_at = t.here() + (t.here() % 4 and 4 - t.here() % 4)
    t.buf += b"\0" * (sub_at - t.here())
    levels_at = sub_at + 2 + 12 + 4
    sub = struct.pack("<HHHII", 1, 0x7313, 8, 4, (levels_at + 0x100000) if levels_outside else levels_at)
    sub += struct.pack("<I", 0) + struct.pack("<4h", *levels)
    sub = sub.ljust((len(sub) + 3) // 4 * 4, b"\0")
    t.blob(sony_crypt(sub, key))
    sr2 = t.ifd([(0x7200, 4, 1, sub_at), (0x7201, 4, 1, len(sub)), (0x7221, 7, 4, struct.pack("<I", key))])
    knee_at = t.blob(struct.pack("<4H", *knees))
    offset_at = t.blob(struct.pack("<4H", *offsets))
    raw_at = t.blob(raw)
    tile_entries = []
    if tiles is not None:
        # The stream's table of tile offsets counts from its own start.
        tw, th, count = tiles
        for i in range(count):
            struct.pack_into("<I", t.buf, raw_at + 4 * i, struct.unpack_from("<I", t.buf, raw_at + 4 * i)[0] + raw_at)
        size_at = t.blob(struct.pack("<II", width, height))
        tile_entries = [(0x142, 3, 1, tw), (0x143, 3, 1, th), (0x144, 4, count, raw_at), (0x7038, 4, 2, size_at)]
    raw_entries = tile_entries + [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (273, 4, 1, raw_at),
                   (279, 4, 1, len(raw)), (0x7000, 3, 1, kind), (0x7010, 3, 4, knee_at), (0x7011, 3, 4, offset_at)]
    raw_entries = [e for e in raw_entries if e[0] not in drop]
    raw_ifd = t.ifd(raw_entries)
    ifd0_entries = [ascii_entry(t, 271, make), ascii_entry(t, 272, model), (330, 4, 1, raw_ifd),
                    (34665, 4, 1, exif), (50740, 1, 4, struct.pack("<I", sr2))]
    if preview is not None:
        p_at = t.blob(preview)
        ifd0_entries += [(513, 4, 1, p_at), (514, 4, 1, len(preview))]
    ifd0 = t.ifd(ifd0_entries)
    t.patch_u32(4, ifd0)
    return bytes(t.buf)


def make_block_structure_arw(order=b"M", model="DSLR-A100", width=40, height=6, levels=(512, 256, 256, 384),
                             scales=(2, 2, 2, 2), raw=b"", preview=None):
    """A first-generation file: the raw data at tag 330, the blocks at 50740."""
    t = Tiff()
    e = ">" if order == b"M" else "<"
    prd = b"10000000" + struct.pack(e + "4H", height, width, height, width) + bytes([12, 12, 0, 0])
    prd += struct.pack(e + "I", 0x00010002)
    wbg = bytes(scales) + struct.pack(e + "4H", *levels)
    ttw = b"\x55" * 6
    # A TTW block first, so that the walk has to skip one by its length.
    blocks = b"\0TTW" + struct.pack(e + "I", len(ttw)) + ttw
    blocks += b"\0PRD" + struct.pack(e + "I", len(prd)) + prd
    blocks += b"\0WBG" + struct.pack(e + "I", len(wbg)) + wbg
    structure = t.blob(b"\0MR" + order + struct.pack(e + "I", len(blocks)) + blocks)
    raw_at = t.blob(raw)
    entries = [ascii_entry(t, 271, "SONY"), ascii_entry(t, 272, model), (330, 4, 1, raw_at),
               (50740, 1, 4, struct.pack("<I", structure))]
    if preview is not None:
        p_at = t.blob(preview)
        entries += [(513, 4, 1, p_at), (514, 4, 1, len(preview))]
    ifd0 = t.ifd(entries)
    t.patch_u32(4, ifd0)
    return bytes(t.buf)


def main(out):
    os.makedirs(out, exist_ok=True)
    rng = random.Random(1778)
    manifest = {}

    def write(name, data, **info):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        manifest[name] = info
        if "expect" in info:
            # The samples a correct decoder gives: width, height, margin, then
            # the rows, each as a little-endian u32.
            rows = info["expect"]
            head = struct.pack("<3I", info["width"], info["height"], info.get("margin", 0))
            with open(os.path.join(out, name + ".expect"), "wb") as f:
                f.write(head + b"".join(struct.pack("<I", v) for row in rows for v in row))

    # First-generation streams: a smooth ramp, wide jumps (the 17-bit code),
    # a first code of 011 (a zero difference) and an odd size.
    for name, (w, h, gen) in {
        "gen1_ramp.bin": (12, 6, lambda x, y: 100 + 7 * x + 3 * y),
        "gen1_jumps.bin": (9, 5, lambda x, y: rng.randrange(0, 1 << 16) * (1 if (x + y) % 2 else 2)),
        "gen1_zero_first.bin": (5, 3, lambda x, y: 0 if (x, y) == (4, 0) else 40 * x + y),
    }.items():
        samples = [[gen(x, y) for x in range(w)] for y in range(h)]
        write(name, encode_first_generation(samples, w, h), width=w, height=h, expect=samples)

    # 12-bit packing: rows of whole pairs, one row length not a multiple of 4.
    for name, (w, h) in {"packed_even.bin": (16, 4), "packed_pairs.bin": (14, 3)}.items():
        samples = [[rng.randrange(0, 4096) for _ in range(w)] for _ in range(h)]
        data = encode_packed12(samples, w, h)
        write(name, data, width=w, height=h, bits=12, expect=samples)

    # 128-bit blocks with a tone curve, a width that is not a multiple of 32.
    knees, offsets = (1000, 2000, 3000, 4000), (500, 1000, 2000, 3000)
    for name, (w, margin, h) in {"arw2_full.bin": (64, 0, 3), "arw2_cropped.bin": (50, 14, 2)}.items():
        data, expect = encode_arw2(w + margin, h, rng, knees, offsets, w)
        write(name, data, width=w, height=h, margin=margin, knees=knees, offsets=offsets, expect=expect)

    # Plain little-endian words with margin columns.
    w, h, margin = 10, 4, 6
    samples = [[rng.randrange(0, 16384) for _ in range(w + margin)] for _ in range(h)]
    write("words.bin", b"".join(struct.pack("<H", v) for row in samples for v in row), width=w, height=h,
          margin=margin, expect=[row[:w] for row in samples])

    # Lossless tiles: clipped right and bottom tiles, a restart interval,
    # the other predictors; each stream's table of tile offsets at byte 0.
    for name, (w, h, tw, th, psv, restart) in {
        "lossless_clipped.bin": (40, 20, 16, 8, 1, 0),
        "lossless_restart.bin": (32, 16, 16, 8, 1, 8),
        "lossless_p4.bin": (16, 16, 8, 8, 4, 0),
        "lossless_p7.bin": (16, 16, 8, 8, 7, 0),
    }.items():
        mosaic = [[rng.randrange(0, 1 << 14) if (x + y) % 5 else 8191 for x in range(w)] for y in range(h)]
        write(name, encode_lossless(mosaic, w, h, tw, th, rng, psv, restart), width=w, height=h, tile=[tw, th],
              expect=mosaic)
    # Huffman tables that need more nodes than the pool holds: a 16-deep
    # code of 256 symbols, ten times over.
    counts = [1] * 15 + [241]
    table = b"".join(bytes([0]) + bytes(counts[:15] + [min(counts[15], 255)]) + bytes(range(256)) for _ in range(10))
    tile = b"\xff\xd8" + struct.pack(">HH", 0xFFC4, len(table) + 2) + table + b"\xff\xd9"
    write("lossless_overflow.bin", struct.pack("<I", 4) + tile)

    # Whole lossless files: the tile decoder directly (ILCE-1, its flag
    # set) and behind the general decoder (an unknown model), a version 301
    # file without tile tags and a version 400 file without its size tag.
    tw, th = 16, 8
    for name, model, ff, drop, with_tiles, (w, h), (right, bottom) in [
            # Models of no table row, one given the lossless-safe flag by the
            # test's settings, with margins from them (8 right, 8 below) and
            # its picture's last tile column clipped to 4.
            ("lossless_safe_tiles.arw", "ILCE-7ZZ", (4, 0, 0, 0), (), True, (52, 16), (44, 24)),
            ("lossless_unknown_tiles.arw", "ILCE-7YY", (4, 0, 0, 0), (), True, (48, 16), (0, 0)),
            ("lossless_301_no_tiles.arw", "ILCE-99X", (3, 1, 0, 0), (), False, (48, 16), (0, 0)),
            ("lossless_400_no_size.arw", "ILCE-99X", (4, 0, 0, 0), (0x7038,), True, (48, 16), (0, 0)),
            # A body of the model table, with its lossless margins (44 right,
            # 360 below) and flag, and no pattern tags: the table's body
            # gives the pattern.
            ("lossless_ilce1_tiles.arw", "ILCE-1", (4, 0, 0, 0), (), True, (52, 16), (44, 360))]:
        mosaic = [[rng.randrange(0, 1 << 14) for x in range(w)] for y in range(h)]
        stream = encode_lossless(mosaic, w, h, tw, th, rng)
        count = -(-w // tw) * -(-h // th)
        write(name, make_arw(model=model, kind=4, file_format=ff, width=w + right, height=h + bottom, bits=14,
                             raw=stream, drop=drop, tiles=(tw, th, count) if with_tiles else None),
              width=w, height=h, expect=mosaic)

    # Whole files for the check and the header readers.
    write("arw_301.arw", make_arw(), version=301, levels=[2048, 1024, 1024, 1536])
    write("arw_levels_outside.arw", make_arw(levels_outside=True))
    write("arw_lossless_ilce1.arw", make_arw(model="ILCE-1", kind=4, file_format=(4, 0, 0, 0)))
    write("arw_ilce1.arw", make_arw(model="ILCE-1", kind=2))
    write("arw_7m4_400.arw", make_arw(model="ILCE-7M4", file_format=(4, 0, 0, 0)))
    write("arw_unknown.arw", make_arw(model="ILCE-99X", file_format=(3, 1, 0, 0)))
    write("arw_unknown_lossless.arw", make_arw(model="ILCE-99X", kind=4, file_format=(4, 0, 0, 0)))
    write("arw_make_blank.arw", make_arw(make="SONY "))
    write("arw_make_case.arw", make_arw(make="Sony"))
    write("arw_model_short.arw", make_arw(model="A1"))
    write("arw_no_raw_size.arw", make_arw(drop=(258,)))
    for b in [(3, 0, 0, 0), (3, 1, 0, 0), (2, 0, 0, 0), (5, 0, 1, 0)]:
        write("arw_ff_%d%d%d%d.arw" % b, make_arw(model="ILCE-99X", file_format=b))
    write("blocks_m.arw", make_block_structure_arw(order=b"M"), width=40, height=6, levels=[512, 256, 256, 384])
    write("blocks_i.arw", make_block_structure_arw(order=b"I"), width=40, height=6, levels=[512, 256, 256, 384])

    # Whole files with pixels: the packed and block layouts of the raw
    # directory, the first generation behind its block structure, each with
    # a preview JPEG (cjpeg of a gradient written here).
    def jpeg(w, h):
        ppm = b"P6 %d %d 255\n" % (w, h) + b"".join(bytes((x * 255 // w, y * 255 // h, (x ^ y) & 255))
                                                     for y in range(h) for x in range(w))
        import subprocess
        return subprocess.run(["cjpeg", "-quality", "90"], input=ppm, stdout=subprocess.PIPE, check=True).stdout

    w, h = 64, 8
    samples = [[rng.randrange(0, 4096) for _ in range(w)] for _ in range(h)]
    write("arw_packed.arw", make_arw(kind=1, raw=encode_packed12(samples, w, h), preview=jpeg(96, 64)),
          width=w, height=h, expect=samples)
    data, expect = encode_arw2(w, h, rng, knees, offsets, w)
    write("arw_blocks.arw", make_arw(kind=2, bits=12, raw=data, knees=knees, offsets=offsets), width=w, height=h,
          expect=expect)
    write("arw_no_offsets.arw", make_arw(kind=2, raw=data, knees=knees, offsets=offsets, drop=(0x7011,)))
    write("arw_packed_short.arw", make_arw(kind=1, raw=encode_packed12(samples, w, h)[:100]))
    w, h = 40, 6
    samples = [[500 + 9 * x + 20 * y + rng.randrange(0, 30) for x in range(w)] for y in range(h)]
    write("gen1_whole.arw", make_block_structure_arw(raw=encode_first_generation(samples, w, h),
                                                     preview=jpeg(640, 480)), width=w, height=h, expect=samples)

    # Directory chains that never end: one directory naming itself as the
    # next (64 KB), and two naming each other (16 KB). Each holds the model
    # among filler entries, which a walk that does not see the loop finds.
    def looping_chain(size, offsets, entries):
        data = bytearray(size)
        data[0:8] = b"II*\0" + struct.pack("<I", offsets[0])
        model = size - 16
        data[model:model + 9] = b"ILCE-7M3\0"
        for k, at in enumerate(offsets):
            table = struct.pack("<HHII", 272, 2, 9, model)
            table += struct.pack("<HHII", 254, 4, 1, 0) * (entries - 1)
            data[at:at + 2 + 12 * entries + 4] = (struct.pack("<H", entries) + table
                                                  + struct.pack("<I", offsets[(k + 1) % len(offsets)]))
        return bytes(data)

    write("chain_self_loop.arw", looping_chain(1 << 16, [8], 4000))
    write("chain_two_directories_loop.arw", looping_chain(1 << 14, [8, 8 + 2 + 12 * 600 + 4], 600))

    with open(os.path.join(out, "manifest.json"), "w") as f:
        json.dump(manifest, f)


def bench_tiles(out, tw, th, count):
    """One tile of random 14-bit samples, named by every entry of the table."""
    rng = random.Random(7)
    comps = [[[rng.randrange(4000, 4200) for _ in range(4)] for _ in range(tw // 2)] for _ in range(th // 2)]
    tile = encode_lossless_tile(comps, tw // 2, th // 2)
    with open(out, "wb") as f:
        f.write(struct.pack("<%dI" % count, *([4 * count] * count)) + tile)


if __name__ == "__main__":
    if sys.argv[1] == "--bench-tiles":
        bench_tiles(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    else:
        main(sys.argv[1])
