#!/usr/bin/env python3
"""An independent model of the noise reduction dialog's line and display
text: each IN row holds the strength, blur radius and edge radius; OUT gets
the line (closing blank kept) and its display text, tab-separated."""
import sys


def main(src, dst):
    with open(src) as f, open(dst, "w", encoding="utf-8") as out:
        for row in f.read().splitlines():
            s, r, e = (float(v) for v in row.split())
            line = "ColorNoiseCut Strength=%g Radius=%g EdgeRadius=%g " % (s, r, e)
            shown = line
            for old, new in (("ColorNoiseCut", "ノイズ低減"), ("Strength", "強さ"),
                             ("EdgeRadius", "輪郭抽出半径"), ("Radius", "ぼかし半径")):
                shown = shown.replace(old, new)
            out.write(line + "\t" + shown + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
