#!/usr/bin/python3
"""Independent model of the brightness and contrast dialog's texts.

bright_oracle.py IN OUT
    IN: one case a line, "colour palette b0 b1 b2 b3 c0 c1 c2 c3" (colour
    0 or 1, the palette channel, the eight entries as %.17g).
    OUT: the script line, a tab, its display text.
"""
import sys


def line_of(words):
    colour, palette = int(words[0]), int(words[1])
    v = [float(x) for x in words[2:10]]
    b, c = v[:4], v[4:]
    if colour and palette > 0:
        line = "BrightCont Brightness=%g,%g,%g Contrast=%g,%g,%g" % (b[1], b[2], b[3], c[1], c[2], c[3])
    else:
        line = "BrightCont Brightness=%g Contrast=%g" % (b[0], c[0])
    shown = line
    for old, new in (("BrightCont", "明るさ/コントラスト"), ("Brightness", "明るさ"), ("Contrast", "コントラスト")):
        shown = shown.replace(old, new)
    return line + "\t" + shown


def main():
    src, dst = sys.argv[1:3]
    with open(src, encoding="utf-8") as f, open(dst, "w", encoding="utf-8") as out:
        for row in f:
            if row.strip():
                out.write(line_of(row.split()) + "\n")


if __name__ == "__main__":
    main()
