"""Uncompressed AVI movies of palette indices, as capture programs write
them for monochrome cameras: one video stream of bottom-up DIB frames
(BI_RGB, 1, 4 or 8 bits a pixel, rows padded to four bytes), the palette in
the stream format after the BITMAPINFOHEADER, palette-change chunks
('00pc', AVIPALCHANGE) ahead of the frames from which a new palette holds,
and an idx1 index of the frames."""
import struct

AVIF_HASINDEX = 0x10
AVISF_VIDEO_PALCHANGES = 0x10000
AVIIF_KEYFRAME = 0x10


def grey_palette(bits):
    """The grey ramp of 2**bits entries from black to white, as (r, g, b)."""
    top = (1 << bits) - 1
    return [(v, v, v) for v in (round(255 * i / top) for i in range(top + 1))]


def chunk(fourcc, data):
    return fourcc + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def riff_list(kind, fourcc, body):
    return kind + struct.pack("<I", len(body) + 4) + fourcc + body


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def dib_rows(indices, width, height, bits):
    """The frame (height rows of width indices, top row first, as bytes) as
    the DIB holds it: the bottom row first, each row's pixels packed from
    the highest bit of each byte, rows padded to four bytes."""
    rows = []
    step = stride(width, bits)
    for y in range(height - 1, -1, -1):
        line = indices[y * width:(y + 1) * width]
        if bits == 8:
            packed = bytes(line)
        else:
            per = 8 // bits
            packed = bytearray((width + per - 1) // per)
            for x, v in enumerate(line):
                packed[x // per] |= (v & ((1 << bits) - 1)) << (8 - bits * (x % per + 1))
            packed = bytes(packed)
        rows.append(packed + b"\0" * (step - len(packed)))
    return b"".join(rows)


def write(path, width, height, frames, palette, bits=8, changes=None, rate=5):
    """Writes the movie: frames a list of bytes of height × width indices
    each (top row first), palette the (r, g, b) entries of the stream's
    format (2**bits of them), changes {frame: (first entry, [(r, g, b), ...])}
    the palette changes written ahead of those frames."""
    changes = changes or {}
    if len(palette) != 1 << bits:
        raise ValueError("a palette of %d entries for %d bits" % (len(palette), bits))
    size = stride(width, bits) * height
    avih = struct.pack("<10I4I", 1000000 // rate, size * rate, 0, AVIF_HASINDEX, len(frames), 0, 1, size, width,
                       height, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIiI4h", b"vids", b"\0\0\0\0", AVISF_VIDEO_PALCHANGES if changes else 0, 0, 0, 0,
                       1, rate, 0, len(frames), size, -1, 0, 0, 0, width, height)
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, size, 0, 0, len(palette), 0)
    strf += b"".join(struct.pack("<4B", b, g, r, 0) for r, g, b in palette)
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih) +
                     riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi = b""
    index = []
    for k, indices in enumerate(frames):
        if len(indices) != width * height:
            raise ValueError("frame %d holds %d pixels" % (k, len(indices)))
        if k in changes:
            first, entries = changes[k]
            movi += chunk(b"00pc", struct.pack("<BBH", first, len(entries) & 0xFF, 0) +
                          b"".join(struct.pack("<4B", r, g, b, 0) for r, g, b in entries))
        # Offsets count from the 'movi' list type.
        index.append(struct.pack("<4sIII", b"00db", AVIIF_KEYFRAME, 4 + len(movi), size))
        movi += chunk(b"00db", dib_rows(indices, width, height, bits))
    body = hdrl + riff_list(b"LIST", b"movi", movi) + chunk(b"idx1", b"".join(index))
    with open(path, "wb") as f:
        f.write(riff_list(b"RIFF", b"AVI ", body))
