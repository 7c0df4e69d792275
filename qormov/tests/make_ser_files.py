#!/usr/bin/env python3
"""SER movie fixtures written byte for byte from the documented layout, with
what numpy reads from the same bytes.

For every readable fixture NAME and frame i, NAME-i-n.f32 holds the frame as
float32 planes (plane, row, column) with the little-endian flag taken as it
is, and NAME-i-i.f32 with its meaning inverted. NAME.txt holds facts worked
out here with Python's own calendar: "seconds i value" for the frames with
a stamp, "interval value", "utc line" and "local line".
"""
import datetime
import pathlib
import struct
import sys

import numpy as np

EPOCH = datetime.datetime(1, 1, 1)
T0 = 638_000_000_001_234_567  # some day in 2022, in 100-ns ticks


def header(color, little, width, height, bits, count, observer=b"", instrument=b"", telescope=b"",
           local=T0 + 9 * 3600 * 10**7, utc=T0):
    h = b"LUCAM-RECORDER" + struct.pack("<7i", 0, color, little, width, height, bits, count)
    for text in (observer, instrument, telescope):
        h += text[:40].ljust(40, b"\0")
    return h + struct.pack("<qq", local, utc)


def planes_of(color):
    return 3 if color in (100, 101) else 1


def frames(color, width, height, bits, count, seed):
    rng = np.random.default_rng(seed)
    planes = planes_of(color)
    top = (1 << bits) - 1
    if bits <= 8:
        # The value sits in the high bits of each byte; the low bits are noise.
        values = rng.integers(0, top + 1, size=(count, height, width, planes), dtype=np.uint16)
        noise = rng.integers(0, 1 << (8 - bits), size=values.shape, dtype=np.uint16)
        return ((values << (8 - bits)) | noise).astype(np.uint8)
    return rng.integers(0, top + 1, size=(count, height, width, planes), dtype=np.uint16)


def stamp_line(ticks, zone):
    t = EPOCH + datetime.timedelta(microseconds=ticks // 10)
    return "%d/%02d/%02d %02d:%02d:%02d.%07d(%s)" % (t.year, t.month, t.day, t.hour, t.minute, t.second,
                                                     ticks % 10**7, zone)


def expected(data, color, little, bits):
    """Float planes of every frame, for the flag as given and inverted."""
    out = {}
    for inverted in (False, True):
        if data.dtype == np.uint8:
            v = (data >> (8 - bits)).astype(np.float32)
        else:
            eff = (little != 0) != inverted
            raw = data.astype("<u2").tobytes()
            v = np.frombuffer(raw, dtype="<u2" if eff else ">u2").reshape(data.shape).astype(np.float32)
        v = np.moveaxis(v, 3, 1)  # frame, plane, row, column
        if color == 101:
            v = v[:, ::-1]
        out[inverted] = v
    return out


def write(out, name, color, little, width, height, bits, count, stamps=None, cut=0, seed=1, **texts):
    data = frames(color, width, height, bits, count, seed)
    body = header(color, little, width, height, bits, count, **texts)
    payload = data.astype("<u2").tobytes() if data.dtype == np.uint16 else data.tobytes()
    body += payload
    if stamps is not None:
        body += struct.pack("<%dq" % len(stamps), *stamps)
    if cut:
        body = body[:-cut]
    (out / (name + ".ser")).write_bytes(body)
    exp = expected(data, color, little, bits)
    for i in range(count):
        for inverted, tag in ((False, "n"), (True, "i")):
            (out / ("%s-%d-%s.f32" % (name, i, tag))).write_bytes(np.ascontiguousarray(exp[inverted][i]).astype("<f4").tobytes())
    lines = ["utc " + stamp_line(T0, "UTC"), "local " + stamp_line(T0 + 9 * 3600 * 10**7, "LocalTime")]
    if stamps is not None:
        for i, s in enumerate(stamps):
            lines.append("seconds %d %.9f" % (i, (s - T0) / 1e7))
        span = stamps[-1] - stamps[0]
        interval = 0.0 if span < 0 else (span / 1e7 if count == 1 else span / 1e7 / (count - 1))
        lines.append("interval %.9f" % interval)
        if span < 0:
            lines.append("backwards 1")
    (out / (name + ".txt")).write_text("\n".join(lines) + "\n")


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    step = 333_333  # 33.3 ms
    write(out, "mono8", 0, 0, 7, 5, 8, 3, stamps=[T0 + 5000 + k * step for k in range(3)],
          observer=b"Obs'ervator\x01y  ", instrument=b"CamX", telescope=b"Scope 80")
    write(out, "mono6", 0, 0, 9, 4, 6, 2, seed=2)
    write(out, "mono12_le", 0, 1, 6, 3, 12, 2, seed=3)
    write(out, "mono12_be", 0, 0, 6, 3, 12, 2, seed=4)
    write(out, "mono16_flag2", 0, 2, 5, 4, 16, 1, seed=5, stamps=[T0 + 10**7])
    write(out, "rgb8", 100, 0, 4, 3, 8, 2, seed=6)
    write(out, "bgr16", 101, 1, 4, 3, 16, 2, seed=7, stamps=[T0 - 2 * step, T0 - 3 * step])
    write(out, "rggb8", 8, 0, 16, 12, 8, 1, seed=8)
    write(out, "gbrg12", 10, 1, 14, 10, 12, 1, seed=10)
    write(out, "cyym8", 16, 0, 8, 6, 8, 1, seed=11)
    # Lines wider than a vector, with a part vector left over.
    write(out, "wide7", 0, 0, 41, 3, 7, 1, seed=13)
    write(out, "wide16_be", 0, 0, 37, 5, 16, 2, seed=14)
    write(out, "wide_rgb8", 100, 0, 37, 3, 8, 1, seed=15)
    write(out, "wide_bgr16", 101, 1, 35, 4, 16, 1, seed=16)
    # A stamp 0.4 ms before a new year, and texts with quotes, a non-ASCII
    # byte and more characters than their cards hold.
    eve = (datetime.datetime(2022, 12, 31, 23, 59, 59) - EPOCH) // datetime.timedelta(microseconds=1) * 10 + 9_996_000
    write(out, "new_year", 0, 0, 4, 3, 8, 1, seed=12, stamps=[eve],
          instrument=b"It's \xe9 a 'very' long camera name!!", telescope=b"'",
          observer=b"  padded observer")
    # The last frame is cut short by a few bytes.
    write(out, "cut_short", 0, 0, 6, 4, 8, 3, cut=5, seed=9)

    # Mosaics of one colour (red 200, green 100, blue 50) in two layouts.
    for name, color, red in (("flat_rggb", 8, (0, 0)), ("flat_gbrg", 10, (0, 1))):
        m = np.full((12, 16), 100, dtype=np.uint8)
        m[red[1]::2, red[0]::2] = 200
        m[1 - red[1]::2, 1 - red[0]::2] = 50
        (out / (name + ".ser")).write_bytes(header(color, 0, 16, 12, 8, 1) + m.tobytes())

    # Headers that must be refused before anything is allocated.
    hostile = {
        "short_header": header(0, 0, 4, 4, 8, 1)[:100],
        "zero_width": header(0, 0, 0, 4, 8, 1) + bytes(16),
        "negative_height": header(0, 0, 4, -4, 8, 1) + bytes(16),
        "bits_zero": header(0, 0, 4, 4, 0, 1) + bytes(16),
        "bits_17": header(0, 0, 4, 4, 17, 1) + bytes(64),
        "unknown_color": header(5, 0, 4, 4, 8, 1) + bytes(16),
        "huge_frame": header(100, 0, 0x7FFFFFFF, 0x7FFFFFFF, 16, 1) + bytes(64),
        "huge_count": header(0, 0, 4, 4, 8, 0x7FFFFFFF) + bytes(16),
        "negative_count": header(0, 0, 4, 4, 8, -3) + bytes(16),
        "not_ser": b"LUCAM-RECORDEX" + bytes(200),
    }
    for name, data in hostile.items():
        (out / (name + ".ser")).write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
