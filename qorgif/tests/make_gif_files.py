#!/usr/bin/python3
"""Writes GIF files for the GIF reader tests, each with the RGB pixels it
must read as beside it (NAME.rgb: rows top first, red, green, blue): the
animated file from Pillow (its first frame as Pillow decodes it), the others
with our own writer, their pixels from how they were built. Deterministic.

    /usr/bin/python3 make_gif_files.py OUTPUT_FOLDER
"""
import pathlib
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from gif_writer import gif, interlace_order  # noqa: E402


def main(out):
    out = pathlib.Path(out)
    rng = np.random.default_rng(20261228)
    h, w = 13, 11
    colours = [tuple(int(v) for v in rng.integers(0, 256, 3)) for _ in range(16)]
    greys = [(v, v, v) for v in range(0, 256, 17)]

    def save(name, data, rgb):
        (out / name).write_bytes(data)
        np.ascontiguousarray(rgb, dtype=np.uint8).tofile(str(out / name) + ".rgb")

    idx = rng.integers(0, 16, (h, w))
    lut = np.array(colours, dtype=np.uint8)
    save("plain.gif", gif((w, h), (0, 0, w, h), idx.ravel().tolist(), colours), lut[idx])
    save("plain87.gif", gif((w, h), (0, 0, w, h), idx.ravel().tolist(), colours, version=b"GIF87a"), lut[idx])
    order = interlace_order(h)
    save("interlaced.gif", gif((w, h), (0, 0, w, h), idx[order].ravel().tolist(), colours, interlaced=True),
         lut[idx])
    glut = np.array(greys, dtype=np.uint8)
    save("grey.gif", gif((w, h), (0, 0, w, h), idx.ravel().tolist(), greys), glut[idx])
    # The local map wins over the global one; the screen around the frame
    # takes the global background.
    screen = np.empty((h + 4, w + 3, 3), dtype=np.uint8)
    screen[:] = colours[5]
    screen[3:3 + h, 2:2 + w] = glut[idx]
    save("offset_local_map.gif",
         gif((w + 3, h + 4), (2, 3, w, h), idx.ravel().tolist(), colours, local_map=greys, background=5), screen)
    ramp = np.arange(256, dtype=np.uint8)
    big = rng.integers(0, 256, (h, w))
    save("no_map.gif", gif((w, h), (0, 0, w, h), big.ravel().tolist()), np.dstack([ramp[big]] * 3))

    frames = [Image.fromarray(rng.integers(0, 256, (h, w, 3), dtype=np.uint8)).quantize(32) for _ in range(3)]
    frames[0].save(out / "animated.gif", save_all=True, append_images=frames[1:], duration=100, loop=0)
    first = Image.open(out / "animated.gif")
    np.asarray(first.convert("RGB")).tofile(str(out / "animated.gif") + ".rgb")


if __name__ == "__main__":
    main(sys.argv[1])
