#!/usr/bin/env python3
"""An independent model of the smart repair line and display text and of the
monitor gamma mappings. IN rows: "dust r b w" gives the line and its display
text; "grey v" and "colour v" give the gamma of a slider value (divisor at
least 1); "greyback g" and "colourback g" the slider value of a gamma. OUT
gets one tab-separated row per IN row."""
import math
import sys


def trunc_in(v, lo, hi):
    if math.isnan(v):
        return lo
    return int(max(lo, min(hi, math.trunc(v) if math.isfinite(v) else (hi if v > 0 else lo))))


def main(src, dst):
    with open(src) as f, open(dst, "w", encoding="utf-8") as out:
        for row in f.read().splitlines():
            kind, *vals = row.split()
            if kind == "dust":
                r, b, w = (float(v) for v in vals)
                line = ("DustRemoval InpaintRadius=%g BlurRadius=%g BlurWeight=%g " % (r, b, w)).rstrip()
                shown = line
                for old, new in (("DustRemoval", "スマート補修"), ("InpaintRadius", "サンプリング半径"),
                                 ("BlurRadius", "ぼかし半径"), ("BlurWeight", "ぼかし強度")):
                    shown = shown.replace(old, new)
                out.write(line + "\t" + shown + "\n")
            elif kind == "grey":
                out.write(repr(100.0 / max(int(vals[0]) + 100, 1)) + "\n")
            elif kind == "colour":
                out.write(repr(128.0 / max(int(vals[0]), 1)) + "\n")
            elif kind == "greyback":
                g = float(vals[0])
                out.write(str(100 if not g > 0 else trunc_in(100.0 / g, 0, 200) - 100) + "\n")
            elif kind == "colourback":
                g = float(vals[0])
                out.write(str(255 if not g > 0 else trunc_in(128.0 / g, 0, 255)) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
