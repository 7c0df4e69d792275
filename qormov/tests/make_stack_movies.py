#!/usr/bin/env python3
"""SER movies of one star that moves by whole pixels from frame to frame,
with what numpy makes of stacking them.

star.ser (with time stamps and observer cards) and star_nostamp.ser (the same
frames without stamps, its file time before any calendar) hold FRAMES mono
8-bit frames; star.f32 is the sum of every frame moved back onto frame 1,
star-2-4.f32 that of frames 2 to 4 moved onto frame 2, as float32 rows;
star16.ser holds the same frames in 16 bits.
"""
import pathlib
import struct
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from make_ser_files import T0, header  # noqa: E402

W, H, FRAMES = 48, 40, 5
STEP = (2, 1)  # pixels per frame, x and y


def frames():
    y, x = np.mgrid[0:H, 0:W]
    out = []
    for k in range(FRAMES):
        cx, cy = 14 + STEP[0] * k, 12 + STEP[1] * k
        star = (60 + 20 * k) * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * 1.5 ** 2))
        out.append(np.round(star).astype(np.uint8))
    return np.array(out)


def aligned_sum(data, first, last):
    total = np.zeros((H, W))
    for k in range(first, last + 1):
        total += np.roll(data[k].astype(float), (-STEP[1] * (k - first), -STEP[0] * (k - first)), axis=(0, 1))
    return total.astype("<f4")


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    data = frames()
    stamps = [T0 + k * 1_000_000 for k in range(FRAMES)]
    body = header(0, 0, W, H, 8, FRAMES, observer=b"Someone", instrument=b"CamY", telescope=b"Tube 100")
    (out / "star.ser").write_bytes(body + data.tobytes() + struct.pack("<%dq" % FRAMES, *stamps))
    (out / "star_nostamp.ser").write_bytes(header(0, 0, W, H, 8, FRAMES, utc=-1, local=-1) + data.tobytes())
    (out / "star.f32").write_bytes(aligned_sum(data, 0, FRAMES - 1).tobytes())
    (out / "star-2-4.f32").write_bytes(aligned_sum(data, 1, 3).tobytes())
    # The same star in 16 bits, little-endian as the header says: read
    # with the byte order inverted it is another picture.
    wide = (data.astype(np.uint16) * 200 + 3).astype("<u2")
    (out / "star16.ser").write_bytes(header(0, 0, W, H, 16, FRAMES, utc=-1, local=-1) + wide.tobytes())


if __name__ == "__main__":
    main(sys.argv[1])
