#!/usr/bin/python3
"""Writes Photo CD image packs with ImageMagick and its decodes of them.

    make_pcd_files.py OUTPUT_DIR

NAME.pcd is ImageMagick's pack of a known picture (landscape, and portrait,
which the pack stores turned), NAME.N.ppm ImageMagick's decode of
resolution N (1 Base/16, 2 Base/4, 3 Base).
"""
import pathlib
import subprocess
import sys

CONVERT = "/usr/bin/convert"


def picture(width, height):
    # Smooth colour gradients with a few hard edges.
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r = x * 255 // (width - 1)
            g = y * 255 // (height - 1)
            b = 200 if (x // 64 + y // 64) % 2 else 40
            row += bytes((r, g, b))
        rows.append(bytes(row))
    return b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows)


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    for name, w, h in (("landscape", 768, 512), ("portrait", 512, 768)):
        (out / (name + ".ppm")).write_bytes(picture(w, h))
        subprocess.run([CONVERT, str(out / (name + ".ppm")), str(out / (name + ".pcd"))], check=True)
        for n in (1, 2, 3):
            subprocess.run([CONVERT, "%s[%d]" % (out / (name + ".pcd"), n), "-depth", "8",
                            str(out / ("%s.%d.ppm" % (name, n)))], check=True)


if __name__ == "__main__":
    main(sys.argv[1])
