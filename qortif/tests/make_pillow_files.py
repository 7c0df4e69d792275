#!/usr/bin/python3
"""Writes TIFF files with Pillow (and tiled and separate-plane copies with
libtiff's tiffcp) for the TIFF reader tests, each with its pixels as Pillow
reads them beside it as NAME.u8 (planes interleaved, rows top first).
Deterministic.

    /usr/bin/python3 make_pillow_files.py OUTPUT_FOLDER
"""
import pathlib
import subprocess
import sys

import numpy as np
from PIL import Image


def main(out):
    out = pathlib.Path(out)
    rng = np.random.default_rng(20261227)
    h, w = 37, 53
    grey = Image.fromarray(rng.integers(0, 256, (h, w), dtype=np.uint8), "L")
    rgb = Image.fromarray(rng.integers(0, 256, (h, w, 3), dtype=np.uint8), "RGB")
    # Runs, so that the compressions have something to do.
    rgb.paste((10, 200, 30), (5, 5, 40, 20))
    grey.paste(77, (0, 0, 30, 10))

    def save(name, image, **options):
        image.save(out / name, **options)
        with Image.open(out / name) as back:
            mode = back.mode
            pixels = np.asarray(back.convert("RGB") if mode == "P" else back)
        if pixels.dtype == bool:
            pixels = pixels.astype(np.uint8) * 255
        pixels.astype(np.uint8).tofile(out / (name + ".u8"))

    save("grey8.tif", grey)
    save("grey8_lzw.tif", grey, compression="tiff_lzw")
    save("grey8_packbits.tif", grey, compression="packbits")
    save("rgb8.tif", rgb)
    save("rgb8_lzw.tif", rgb, compression="tiff_lzw")
    save("rgb8_deflate.tif", rgb, compression="tiff_adobe_deflate")
    save("palette.tif", rgb.quantize(16))
    save("bilevel.tif", grey.point(lambda v: 255 if v > 128 else 0).convert("1"))
    for name, options in (("rgb8_tiled.tif", ["-t", "-w", "16", "-l", "16"]),
                          ("rgb8_separate.tif", ["-p", "separate"]),
                          ("grey8_tiled_lzw.tif", ["-t", "-w", "16", "-l", "32", "-c", "lzw"]),
                          # tiffcp's own default tile, larger than the image.
                          ("rgb8_default_tile.tif", ["-t"])):
        source = "grey8.tif" if name.startswith("grey") else "rgb8.tif"
        subprocess.run(["tiffcp", *options, str(out / source), str(out / name)], check=True)
        (out / (name + ".u8")).write_bytes((out / (source + ".u8")).read_bytes())


if __name__ == "__main__":
    main(sys.argv[1])
