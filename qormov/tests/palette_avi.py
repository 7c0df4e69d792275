"""Uncompressed AVI movies of palette indices, as capture programs write
them for monochrome cameras: one video stream of bottom-up DIB frames
(BI_RGB, 1, 4 or 8 bits a pixel, rows padded to four bytes), the palette in
the stream format after the BITMAPINFOHEADER, palette-change chunks
('00pc', AVIPALCHANGE) ahead of the frames from which a new palette holds,
and an idx1 index of the frames. The frames may instead be run-length coded
(BI_RLE8, as Microsoft's RLE codec writes them: key frames whole, the others
only where they differ from the frame before), and the index may be left
out, as in a recording stopped before its end was written.

Beside the writer: where an AVI's frame chunks lie, and the two ways a
recording stopped hard differs from a whole one: no index (strip_index), and
the file ending inside its last frame (cut_last_frame); and an index that
flags every frame key whatever it is, as some writers leave it
(flag_every_frame_key)."""
import struct

AVIF_HASINDEX = 0x10
AVISF_VIDEO_PALCHANGES = 0x10000
AVIIF_KEYFRAME = 0x10
BI_RGB = 0
BI_RLE8 = 1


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


def dib_rows(indices, width, height, bits, padded=True):
    """The frame (height rows of width indices, top row first, as bytes) as
    the DIB holds it: the bottom row first, each row's pixels packed from
    the highest bit of each byte, rows padded to four bytes (unless not
    `padded`, as some writers leave them)."""
    rows = []
    step = stride(width, bits) if padded else (width * bits + 7) // 8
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


def rle8_row(line, before):
    """One row in BI_RLE8 codes, without its end: where `before` (the row of
    the frame before) is given, only the pixels that differ, the others
    stepped over; else every pixel. Runs of three or more equal indices are
    coded as runs, the rest as literal stretches (two or fewer as runs of
    one)."""
    out = bytearray()
    width = len(line)
    x = 0
    while x < width:
        if before is not None:
            skip = 0
            while x + skip < width and line[x + skip] == before[x + skip]:
                skip += 1
            if x + skip == width:
                break  # the rest of the row is as it was: the row ends here
            while skip:
                step = min(skip, 255)
                out += bytes((0, 2, step, 0))
                x += step
                skip -= step
        # The stretch to code: up to four unchanged pixels in a row are coded
        # with it rather than stepped over.
        end = x + 1
        if before is None:
            end = width
        else:
            same = 0
            while end < width and same < 4:
                same = same + 1 if line[end] == before[end] else 0
                end += 1
            end -= same
        while x < end:
            run = 1
            while x + run < end and run < 255 and line[x + run] == line[x]:
                run += 1
            if run >= 3:
                out += bytes((run, line[x]))
                x += run
                continue
            literal = x
            while literal < end and literal - x < 255:
                if literal + 2 < end and line[literal] == line[literal + 1] == line[literal + 2]:
                    break
                literal += 1
            n = literal - x
            if n < 3:
                for v in line[x:literal]:
                    out += bytes((1, v))
            else:
                out += bytes((0, n)) + bytes(line[x:literal]) + (b"\0" if n % 2 else b"")
            x = literal
    return bytes(out)


def rle8_frame(indices, previous, width, height):
    """The frame (top row first) in BI_RLE8, bottom row first as the DIB
    holds it: whole where `previous` is None, else only its changes from
    `previous`; each row ends with an end of line, the last with the end of
    the picture."""
    out = bytearray()
    for y in range(height - 1, -1, -1):
        line = indices[y * width:(y + 1) * width]
        before = None if previous is None else previous[y * width:(y + 1) * width]
        out += rle8_row(line, before)
        out += b"\0\1" if y == 0 else b"\0\0"
    # FFmpeg's decoder takes a frame exactly as long as the uncompressed one
    # for an uncompressed frame.
    if len(out) == stride(width, 8) * height:
        raise ValueError("an RLE frame as long as a raw one")
    return bytes(out)


def write(path, width, height, frames, palette, bits=8, changes=None, rate=5, rle_keys=None, index=True,
          padded=True):
    """Writes the movie: frames a list of bytes of height × width indices
    each (top row first), palette the (r, g, b) entries of the stream's
    format (2**bits of them), changes {frame: (first entry, [(r, g, b), ...])}
    the palette changes written ahead of those frames. With rle_keys (a set
    of frame numbers, 8 bits only) the frames are coded in BI_RLE8, those
    frames whole and flagged key in the index, the others as their changes
    from the frame before; without `index` the file has no idx1; without
    `padded` the rows of uncoded frames are not padded."""
    changes = changes or {}
    if len(palette) != 1 << bits:
        raise ValueError("a palette of %d entries for %d bits" % (len(palette), bits))
    if rle_keys is not None and (bits != 8 or 0 not in rle_keys):
        raise ValueError("RLE8 needs 8 bits and a key first frame")
    size = (stride(width, bits) if padded else (width * bits + 7) // 8) * height
    strf_tail = b"".join(struct.pack("<4B", b, g, r, 0) for r, g, b in palette)
    coded = []
    for k, indices in enumerate(frames):
        if len(indices) != width * height:
            raise ValueError("frame %d holds %d pixels" % (k, len(indices)))
        if rle_keys is None:
            coded.append((b"00db", True, dib_rows(indices, width, height, bits, padded)))
        else:
            key = k in rle_keys
            coded.append((b"00dc", key, rle8_frame(indices, None if key else frames[k - 1], width, height)))
    compression = BI_RGB if rle_keys is None else BI_RLE8
    write_chunks(path, width, height, coded, bits, compression, size, strf_tail, len(palette), changes, rate, index)


def write_chunks(path, width, height, coded, bits, compression, size, strf_tail=b"", colours=0, changes=None, rate=5,
                 index=True):
    """Writes a movie of frames already coded: `coded` a list of (chunk
    FourCC, key, bytes) per frame, `compression` the BITMAPINFOHEADER's
    (a number or a FourCC), `size` its image size, `strf_tail` what follows
    the header in the stream format (the palette, or BI_BITFIELDS' masks)
    and `colours` its biClrUsed."""
    changes = changes or {}
    flags = AVIF_HASINDEX if index else 0
    avih = struct.pack("<10I4I", 1000000 // rate, size * rate, 0, flags, len(coded), 0, 1, size, width,
                       height, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIiI4h", b"vids", b"\0\0\0\0", AVISF_VIDEO_PALCHANGES if changes else 0, 0, 0, 0,
                       1, rate, 0, len(coded), size, -1, 0, 0, 0, width, height)
    if isinstance(compression, bytes):
        compression = struct.unpack("<I", compression)[0]
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, size, 0, 0, colours, 0) + strf_tail
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih) +
                     riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi = b""
    listed = []
    for k, (fourcc, key, data) in enumerate(coded):
        if k in changes:
            first, entries = changes[k]
            movi += chunk(b"00pc", struct.pack("<BBH", first, len(entries) & 0xFF, 0) +
                          b"".join(struct.pack("<4B", r, g, b, 0) for r, g, b in entries))
        # Offsets count from the 'movi' list type.
        listed.append(struct.pack("<4sIII", fourcc, AVIIF_KEYFRAME if key else 0, 4 + len(movi), len(data)))
        movi += chunk(fourcc, data)
    body = hdrl + riff_list(b"LIST", b"movi", movi)
    if index:
        body += chunk(b"idx1", b"".join(listed))
    with open(path, "wb") as f:
        f.write(riff_list(b"RIFF", b"AVI ", body))


def frame_chunks(data):
    """(offset of the data, declared size) of every video frame chunk
    ('00db' or '00dc') in the AVI's movi list, in file order."""
    found = []

    def walk(at, end, in_movi):
        while at + 8 <= end:
            fourcc = data[at:at + 4]
            size = struct.unpack("<I", data[at + 4:at + 8])[0]
            if fourcc in (b"RIFF", b"LIST"):
                walk(at + 12, min(at + 8 + size, end), data[at + 8:at + 12] == b"movi")
            elif in_movi and fourcc in (b"00db", b"00dc"):
                found.append((at + 8, size))
            at += 8 + size + (size & 1)

    walk(0, len(data), False)
    return found


def find_index(data, path):
    """Where the idx1 index chunk of the AVI `data` (read from `path`)
    begins, and the size its header gives."""
    at = 12
    while at + 8 <= len(data):
        fourcc = bytes(data[at:at + 4])
        size = struct.unpack("<I", data[at + 4:at + 8])[0]
        if fourcc == b"idx1":
            return at, size
        at += 8 + size + (size & 1)
    raise ValueError("%s has no idx1" % path)


def strip_index(path):
    """Takes the idx1 index out of the AVI at `path` and its flag out of the
    main header, as a recording stopped before its index was written."""
    data = bytearray(open(path, "rb").read())
    at, size = find_index(data, path)
    del data[at:at + 8 + size + (size & 1)]
    struct.pack_into("<I", data, 4, len(data) - 8)
    avih = data.find(b"avih") + 8
    flags = struct.unpack("<I", data[avih + 12:avih + 16])[0]
    struct.pack_into("<I", data, avih + 12, flags & ~(AVIF_HASINDEX | 0x20))
    open(path, "wb").write(bytes(data))


def flag_every_frame_key(path):
    """Flags every frame of the AVI at `path` key in its idx1 index."""
    data = bytearray(open(path, "rb").read())
    at, size = find_index(data, path)
    for entry in range(at + 8, at + 8 + size - 15, 16):
        if data[entry + 2:entry + 4] in (b"db", b"dc"):
            flags = struct.unpack("<I", data[entry + 4:entry + 8])[0]
            struct.pack_into("<I", data, entry + 4, flags | AVIIF_KEYFRAME)
    open(path, "wb").write(bytes(data))


def cut_last_frame(path, short):
    """Ends the AVI at `path` `short` bytes before its last frame's end, as a
    recording stopped inside that frame (the index after it lost too)."""
    data = open(path, "rb").read()
    at, size = frame_chunks(data)[-1]
    if not 0 < short < size:
        raise ValueError("a cut of %d bytes in a frame of %d" % (short, size))
    open(path, "wb").write(data[:at + size - short])
