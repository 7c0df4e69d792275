#!/usr/bin/python3
"""Writes JPEG files for the JPEG reader tests, each with the pixels it must
read as beside it (NAME.raw: rows top first, planes interleaved; one plane
for grey). Grey and colour files from Pillow at 4:4:4 and 4:2:0, progressive
ones from cjpeg -progressive, their pixels djpeg -pnm's; colour files with
an Exif orientation (2, 3, 6, 8), their rows as stored; CMYK from Pillow
(inverted, with the Adobe marker) and the same file without the marker (its
samples then taken as they stand), their RGB from Pillow's CMYK samples and,
for the Adobe file, djpeg's.
Deterministic.

    /usr/bin/python3 make_jpeg_files.py OUTPUT_FOLDER
"""
import io
import pathlib
import subprocess
import sys

import numpy as np
from PIL import Image

H, W = 37, 53


def djpeg(path, *options):
    out = subprocess.run(["djpeg", *options, "-pnm", str(path)], check=True, capture_output=True).stdout
    return np.asarray(Image.open(io.BytesIO(out)))


def without_adobe_marker(data):
    """The same JPEG without its APP14 segments."""
    out = bytearray(data[:2])
    i = 2
    while i < len(data):
        marker = data[i + 1]
        if marker == 0xDA:  # the scan: the rest as it is
            out += data[i:]
            break
        length = int.from_bytes(data[i + 2:i + 4], "big")
        if marker != 0xEE:
            out += data[i:i + 2 + length]
        i += 2 + length
    return bytes(out)


def main(out):
    out = pathlib.Path(out)
    rng = np.random.default_rng(20261228)
    # Smooth pictures with some noise: JPEG's own kind of content.
    yy, xx = np.mgrid[0:H, 0:W]
    base = np.stack([(xx * 4 + yy * 2) % 256, (yy * 6) % 256, (xx * yy) % 256], axis=-1)
    rgb = np.clip(base + rng.integers(-20, 21, base.shape), 0, 255).astype(np.uint8)
    grey = rgb[..., 0]

    def keep(name, pixels):
        np.ascontiguousarray(pixels, dtype=np.uint8).tofile(str(out / name) + ".raw")

    for name, image, options in [("grey.jpg", Image.fromarray(grey, "L"), {}),
                                 ("rgb444.jpg", Image.fromarray(rgb), {"subsampling": 0}),
                                 ("rgb420.jpg", Image.fromarray(rgb), {"subsampling": 2})]:
        image.save(out / name, quality=90, **options)
        keep(name, djpeg(out / name))

    for name, image in [("grey_progressive.jpg", Image.fromarray(grey, "L")),
                        ("rgb_progressive.jpg", Image.fromarray(rgb))]:
        source = out / (name + ".pnm")
        image.save(source)
        subprocess.run(["cjpeg", "-progressive", "-quality", "85", "-outfile", str(out / name), str(source)],
                       check=True)
        source.unlink()
        keep(name, djpeg(out / name))

    cmyk = rng.integers(0, 256, (H, W, 4), dtype=np.uint8)
    Image.fromarray(cmyk, "CMYK").save(out / "cmyk_adobe.jpg", quality=95)
    (out / "cmyk_plain.jpg").write_bytes(without_adobe_marker((out / "cmyk_adobe.jpg").read_bytes()))
    for name, adobe in [("cmyk_adobe.jpg", True), ("cmyk_plain.jpg", False)]:
        # Pillow inverts the samples of every CMYK JPEG (Adobe's convention):
        # for the Adobe file that gives the ink amounts, for the plain file,
        # whose samples are the ink amounts, their complements. The screen's
        # colour is (255 - ink) x (255 - black) / 255.
        seen = np.asarray(Image.open(out / name)).astype(np.int64)
        ink = seen if adobe else 255 - seen
        c, m, y, k = (255 - ink[..., i] for i in range(4))
        keep(name, np.stack([(v * k + 127) // 255 for v in (c, m, y)], axis=-1))
    # Pictures whose Exif orientation tells viewers to turn or mirror the
    # stored rows; the rows themselves are what a reader gives.
    for orientation in (2, 3, 6, 8):
        name = "oriented%d.jpg" % orientation
        exif = Image.Exif()
        exif[0x0112] = orientation
        Image.fromarray(rgb).save(out / name, quality=90, exif=exif)
        keep(name, djpeg(out / name))

    # djpeg takes every CMYK file as inverted: the Adobe one's second oracle.
    np.ascontiguousarray(djpeg(out / "cmyk_adobe.jpg")).tofile(str(out / "cmyk_adobe.jpg") + ".djpeg")

if __name__ == "__main__":
    main(sys.argv[1])
