#!/usr/bin/python3
"""Writes the camera lists of the camera database tests.

    make_camera_lists.py OUTDIR

Fields: maker, model, binning, chip width, chip height (mm), pixel width,
pixel height (um), bits, full well, AD gain, read-out noise.
"""
import os
import sys

MAIN = """# Camera list for the tests
# maker, model, binning, chip w, chip h, pixel w, pixel h, bits, electrons, adu, noise
Orion,ST-7,1,6.9,4.6,9,9,16,100000,2.3,15
orion,ST-7,2,6.9,4.6,18,18,16,200000,4.6,15
Orion,ST-8,3,13.8,9.2,27,27,16,300000,2.5,14.5
Nadir ,  NX-1 ,0, 22.20,14.8,5,5,14,40000,0.8,3.2,extra field
Orion,ST-9,1,10.2,10.2,20,20,16,150000,2.0,11
Empty,Partial,1,1x,2,3,4,5,6,7,8
"""


def write(path, text, encoding="utf-8", bom=b"", newline="\n"):
    with open(path, "wb") as f:
        f.write(bom + text.replace("\n", newline).encode(encoding))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "main.txt"), MAIN)
    write(os.path.join(out, "bom.txt"), MAIN, bom=b"\xef\xbb\xbf")
    write(os.path.join(out, "crlf.txt"), MAIN, newline="\r\n")
    write(os.path.join(out, "utf16.txt"), MAIN, encoding="utf-16-le", bom=b"\xff\xfe")
    lines = MAIN.splitlines()
    write(os.path.join(out, "blank.txt"), "\n".join(lines[:5] + [""] + lines[5:]) + "\n")
    write(os.path.join(out, "spacehash.txt"), "\n".join(lines[:5] + [" # not a comment"] + lines[5:]) + "\n")
    write(os.path.join(out, "short.txt"), "\n".join(lines[:5] + ["Orion,ST-10,1,5"] + lines[5:]) + "\n")
    write(os.path.join(out, "japanese.txt"), "# 国産\n光学,望遠-1,1,10,8,5.5,5.5,12,20000,1.1,4\n")


if __name__ == "__main__":
    main()
