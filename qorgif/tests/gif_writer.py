"""A small GIF writer of our own for the reader tests: literal LZW codes
(a clear code often enough that the code width never grows), so that any
screen, offset, map and index can be written, also ones no encoder makes."""
import struct


def lzw_literals(indices, min_code=8):
    clear, end = 1 << min_code, (1 << min_code) + 1
    width = min_code + 1
    codes = [clear]
    for n, v in enumerate(indices):
        if n and n % 250 == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(end)
    bits = 0
    count = 0
    out = bytearray()
    for c in codes:
        bits |= c << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray([min_code])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks) + b"\0"


def colour_table(colours):
    size = 2
    while size < len(colours):
        size *= 2
    table = b"".join(bytes(c) for c in colours) + b"\0\0\0" * (size - len(colours))
    return table, size.bit_length() - 2


def gif(screen, frame, indices, global_map=None, local_map=None, background=0, interlaced=False,
        version=b"GIF89a", extensions=b"", trailer=True):
    """screen (w, h); frame (left, top, w, h); indices in the file's row order."""
    flags = 0
    gtable = b""
    if global_map:
        gtable, bits = colour_table(global_map)
        flags = 0x80 | 0x70 | bits
    out = version + struct.pack("<HHBBB", screen[0], screen[1], flags, background, 0) + gtable + extensions
    lflags = 0x40 if interlaced else 0
    ltable = b""
    if local_map:
        ltable, bits = colour_table(local_map)
        lflags |= 0x80 | bits
    out += b"," + struct.pack("<HHHHB", *frame, lflags) + ltable + lzw_literals(indices)
    return out + (b";" if trailer else b"")


def interlace_order(height):
    rows = []
    for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        rows += list(range(start, height, step))
    return rows
