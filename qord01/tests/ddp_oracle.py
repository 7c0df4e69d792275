#!/usr/bin/python3
"""An independent model of the digital development line: the recorded text
of a dialog state and its display text.

Each input row: planes palette develop gamma after maskR maskG maskB high
then four level minima, four maxima, four edges, four gammas (entry 0 for
all channels, 1..3 red, green, blue). Each output row: line TAB display.

usage: ddp_oracle.py IN OUT
"""
import sys

WORDS = [
    ("GammaAfterDDP", "デジタル現像後にガンマ調整"),
    ("DDP", "デジタル現像/色彩強調/ガンマ調整"),
    ("LevelMin", "レベル補正最小値"),
    ("LevelMax", "レベル補正最大値"),
    ("HighLight", "デジタル現像:ハイライト"),
    ("Edge", "デジタル現像:エッジ"),
    ("RMask", "色彩強調マスク(R)"),
    ("GMask", "色彩強調マスク(G)"),
    ("BMask", "色彩強調マスク(B)"),
    ("Gamma", "ガンマ調整値"),
    ("True", "オン"),
    ("False", "オフ"),
]


def g(v):
    return "%g" % v


def line_of(row):
    planes, palette, develop, gamma, after, mr, mg, mb = (int(x) for x in row[:8])
    high = float(row[8])
    vals = [float(x) for x in row[9:]]
    mins, maxs, edges, gammas = vals[0:4], vals[4:8], vals[8:12], vals[12:16]
    split = planes == 3 and palette > 0

    def item(key, a):
        return key + "=" + (",".join(g(x) for x in a[1:]) if split else g(a[0]))

    items = ["DDP", item("LevelMin", mins), item("LevelMax", maxs)]
    if develop:
        items += ["HighLight=" + g(high), item("Edge", edges)]
        if planes == 3:
            items += ["%sMask=%s" % (c, "RGBs"[m]) for c, m in zip("RGB", (mr, mg, mb))]
    if gamma:
        items += [item("Gamma", gammas), "GammaAfterDDP=" + ("True" if after else "False")]
    return " ".join(items)


def main():
    with open(sys.argv[1], encoding="utf-8") as fin, open(sys.argv[2], "w", encoding="utf-8") as fout:
        for raw in fin:
            line = line_of(raw.split())
            shown = line
            for a, b in WORDS:
                shown = shown.replace(a, b)
            fout.write(line + "\t" + shown + "\n")


if __name__ == "__main__":
    main()
