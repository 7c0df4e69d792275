#!/usr/bin/python3
"""Writes PNG files with Pillow for the PNG reader tests, each with its
pixels as Pillow reads them (palettes as RGB, alpha dropped, 1-bit as 0 and
255) beside it as NAME.raw (planes interleaved, rows top first, 16-bit
samples in native order). Deterministic.

    /usr/bin/python3 make_pillow_files.py OUTPUT_FOLDER
"""
import pathlib
import sys

import numpy as np
from PIL import Image


def main(out):
    out = pathlib.Path(out)
    rng = np.random.default_rng(20261228)
    h, w = 29, 41
    grey = rng.integers(0, 256, (h, w), dtype=np.uint8)
    rgb = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    grey16 = rng.integers(0, 65536, (h, w), dtype=np.uint16)

    def save(name, image, pixels, **options):
        image.save(out / name, **options)
        np.ascontiguousarray(pixels).tofile(out / (name + ".raw"))

    save("grey8.png", Image.fromarray(grey, "L"), grey)
    save("rgb8.png", Image.fromarray(rgb, "RGB"), rgb, compress_level=9)
    rgba = np.dstack([rgb, rng.integers(0, 256, (h, w), dtype=np.uint8)])
    save("rgba8.png", Image.fromarray(rgba, "RGBA"), rgb)
    save("greyalpha8.png", Image.fromarray(np.dstack([grey, grey]), "LA"), grey)
    palette = Image.fromarray(rgb, "RGB").quantize(32)
    save("palette.png", palette, np.asarray(palette.convert("RGB")))
    # A tRNS chunk gives palette entries an alpha: libpng's expansion of the
    # palette then adds an alpha channel to every row unless asked not to.
    save("palette-trns.png", palette, np.asarray(palette.convert("RGB")), transparency=bytes(range(0, 256, 8)))
    palette4 = Image.fromarray(rgb, "RGB").quantize(16)
    save("palette4-trns.png", palette4, np.asarray(palette4.convert("RGB")), bits=4, transparency=bytes([0, 128]))
    bilevel = Image.fromarray(grey, "L").point(lambda v: 255 if v > 128 else 0).convert("1")
    save("bilevel.png", bilevel, np.asarray(bilevel).astype(np.uint8) * 255)
    save("grey16.png", Image.fromarray(grey16), grey16)


if __name__ == "__main__":
    main(sys.argv[1])
