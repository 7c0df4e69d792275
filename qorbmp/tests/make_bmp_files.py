#!/usr/bin/python3
"""Writes bitmaps for the BMP reader tests, with Pillow, ImageMagick and by
hand where neither writes the form (top-down rows, 5-6-5 bit fields, 4-bit
run-length data, the packed form without a file header). Beside each file
NAME: NAME.pil, Pillow's RGB decode, and NAME.pnm, bmptopnm's (rows top
first, red, green, blue). Deterministic.

    /usr/bin/python3 make_bmp_files.py OUTPUT_FOLDER
"""
import io
import pathlib
import struct
import subprocess
import sys

import numpy as np
from PIL import Image

H, W = 29, 41


def header(width, height, bits, compression, colours, image_bytes, extra=b"", size=40):
    info = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, image_bytes, 2835, 2835,
                       colours, 0)
    return info + extra + b"\0" * (size - 40 - len(extra) if size > 40 else 0)


def file_form(dib_header, table, data):
    off = 14 + len(dib_header) + len(table)
    return b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + dib_header + table + data


def rows24(rgb, bottom_up=True):
    stride = (W * 3 + 3) // 4 * 4
    out = bytearray()
    order = range(H - 1, -1, -1) if bottom_up else range(H)
    for y in order:
        row = rgb[y, :, ::-1].tobytes()
        out += row + b"\0" * (stride - len(row))
    return bytes(out)


def rows565(rgb):
    v = ((rgb[..., 0].astype(np.uint16) >> 3) << 11) | ((rgb[..., 1].astype(np.uint16) >> 2) << 5) | \
        (rgb[..., 2].astype(np.uint16) >> 3)
    stride = (W * 2 + 3) // 4 * 4
    out = bytearray()
    for y in range(H - 1, -1, -1):
        row = v[y].astype("<u2").tobytes()
        out += row + b"\0" * (stride - len(row))
    return bytes(out)


def rle4(indices):
    """Runs of one index where the row repeats, absolute runs elsewhere."""
    out = bytearray()
    for y in range(H - 1, -1, -1):
        row = list(indices[y])
        x = 0
        while x < W:
            n = 1
            while x + n < W and row[x + n] == row[x] and n < 255:
                n += 1
            if n >= 3 or W - x < 3:
                out += bytes([n, (row[x] << 4) | row[x]])
                x += n
                continue
            n = min(W - x, 12)
            nib = row[x:x + n] + [0] * (n % 2)
            packed = bytes((nib[i] << 4) | nib[i + 1] for i in range(0, len(nib), 2))
            out += bytes([0, n]) + packed + (b"\0" if len(packed) % 2 else b"")
            x += n
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def main(out):
    out = pathlib.Path(out)
    rng = np.random.default_rng(20261228)
    grey = rng.integers(0, 256, (H, W), dtype=np.uint8)
    rgb = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
    # Blocks of one colour, so that run-length data have runs to find.
    blocky = np.repeat(np.repeat(rng.integers(0, 256, (H // 3 + 1, W // 5 + 1, 3), dtype=np.uint8), 3, 0), 5, 1)
    blocky = np.ascontiguousarray(blocky[:H, :W])

    files = []

    def pil(name, image):
        image.save(out / name)
        files.append(name)

    def raw(name, data):
        (out / name).write_bytes(data)
        files.append(name)

    def magick(name, source, *options):
        png = out / (name + ".src.png")
        source.save(png)
        subprocess.run(["convert", str(png), *options, "bmp3:" + str(out / name)], check=True)
        png.unlink()
        files.append(name)

    pil("grey1.bmp", Image.fromarray(grey, "L").point(lambda v: 255 if v > 128 else 0).convert("1"))
    magick("colour1.bmp", Image.fromarray(rgb, "RGB").quantize(2))
    grey16 = Image.fromarray((grey >> 4) * 17, "L").quantize(16)
    magick("grey4.bmp", grey16.convert("RGB"), "-type", "Palette", "-colors", "16")
    magick("colour4.bmp", Image.fromarray(rgb, "RGB").quantize(16))
    pil("grey8.bmp", Image.fromarray(grey, "L"))
    pil("colour8.bmp", Image.fromarray(rgb, "RGB").quantize(200))
    pil("rgb24.bmp", Image.fromarray(rgb, "RGB"))
    pil("grey24.bmp", Image.fromarray(np.dstack([grey] * 3), "RGB"))
    raw("rgb24_topdown.bmp", file_form(header(W, -H, 24, 0, 0, 0), b"", rows24(rgb, bottom_up=False)))
    pil("rgb32.bmp", Image.fromarray(np.dstack([rgb, grey]), "RGBA"))
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    # The masks after a 40-byte header, and inside a 108-byte one.
    raw("rgb565_v1.bmp", file_form(header(W, H, 16, 3, 0, 0, masks), b"", rows565(rgb)))
    raw("rgb565.bmp", file_form(header(W, H, 16, 3, 0, 0, masks + b"\0" * 4 + b"BGRs", size=108), b"",
                                rows565(rgb)))
    magick("rle8.bmp", Image.fromarray(blocky, "RGB").quantize(64), "-compress", "RLE")
    quant = Image.fromarray(blocky, "RGB").quantize(16)
    table = b"".join(bytes([b, g, r, 0]) for r, g, b in np.array(quant.getpalette()[:48]).reshape(16, 3))
    data = rle4(np.asarray(quant))
    raw("rle4.bmp", file_form(header(W, H, 4, 2, 16, len(data)), table, data))
    # The packed form of ".dib" files: the bitmap without its file header.
    raw("rgb24.dib", (out / "rgb24.bmp").read_bytes()[14:])

    for name in files:
        path = out / name
        source = out / "rgb24.bmp" if name.endswith(".dib") else path
        pixels = np.asarray(Image.open(source).convert("RGB"))
        np.ascontiguousarray(pixels).tofile(str(path) + ".pil")
        # bmptopnm refuses ImageMagick's run-length rows, which end with a
        # run one past the row; those files have Pillow's decode only.
        netpbm = subprocess.run(["bmptopnm", str(source)], capture_output=True)
        # bmptopnm reads the masks of the larger headers only.
        if netpbm.returncode == 0 and "_v1" not in name:
            pnm = Image.open(io.BytesIO(netpbm.stdout)).convert("RGB")
            np.ascontiguousarray(np.asarray(pnm)).tofile(str(path) + ".pnm")


if __name__ == "__main__":
    main(sys.argv[1])
