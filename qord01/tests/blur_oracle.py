#!/usr/bin/python3
"""An independent model of the blur and minimum/maximum dialogs' script
lines and readable texts, written from their rules. Blur: "Blur Method=... ", the radius, the strength
for the two mean kinds only, the protection pieces without the anti-black
ring ("-" for a side switched off in the per-channel form) with Python's %
formatting ("%g", or "%.17g" where "%g" does not read back), each piece
followed by a blank; the readable form by sequential str.replace.

usage: blur_oracle.py IN OUT  (a case a line: kind colour channel, then
four records of radius weight useDark dark darkBuf useHigh high highBuf;
OUT holds the line and its readable text separated by a tab, or an empty
row when no line is made). A row starting with "minmax": colour channel,
then four entries of function rank radius; its line has no trailing blank.
"""
import sys

KINDS = ["Mean", "NoEdge", "Median", "Gaussian"]
READABLE = [("Blur", "ぼかし"), ("Plane", "プレーン"), ("Method", "種類"), ("Radius", "半径"), ("Weight", "強さ"),
            ("Mean", "平均値"), ("NoEdge", "輪郭を除く"), ("Median", "中央値"), ("Gaussian", "ガウス"),
            ("ThresholdMin", "しきい値最小"), ("ThresholdMax", "しきい値最大"), ("MarginMin", "緩衝幅最小"),
            ("MarginMax", "緩衝幅最大")]


def num(v):
    t = "%g" % v
    return t if float(t) == v else "%.17g" % v


def case(f):
    kind, colour, channel = int(f[0]), int(f[1]), int(f[2])
    recs = []
    for c in range(4):
        v = [float(x) for x in f[3 + 8 * c: 11 + 8 * c]]
        recs.append(dict(r=v[0], w=v[1], ud=int(v[2]), d=v[3], db=v[4], uh=int(v[5]), h=v[6], hb=v[7]))
    if kind not in range(4):
        return ""
    line = "Blur Method=%s " % KINDS[kind]
    if colour and channel in (1, 2, 3):
        R = recs[1:4]
        line += "Radius=%s,%s,%s " % tuple(num(x["r"]) for x in R)
        if kind < 2:
            line += "Weight=%s,%s,%s " % tuple(num(x["w"]) for x in R)

        def tri(on, key):
            return ",".join(num(x[key]) if x[on] else "-" for x in R)

        line += "ThresholdMin=%s MarginMin=%s ThresholdMax=%s MarginMax=%s " % (
            tri("ud", "d"), tri("ud", "db"), tri("uh", "h"), tri("uh", "hb"))
    else:
        x = recs[channel]
        line += "Radius=%s " % num(x["r"])
        if kind < 2:
            line += "Weight=%s " % num(x["w"])
        if x["ud"]:
            line += "ThresholdMin=%s MarginMin=%s " % (num(x["d"]), num(x["db"]))
        if x["uh"]:
            line += "ThresholdMax=%s MarginMax=%s " % (num(x["h"]), num(x["hb"]))
    text = line
    for a, b in READABLE:
        text = text.replace(a, b)
    return line + "\t" + text


MINMAX_READABLE = [("MinMax", "ミニマム/マキシマム"), ("Method", "機能"), ("Min", "ミニマムフィルタ"),
                   ("Max", "マキシマムフィルタ"), ("CustomRank", "順位"), ("Custom", "任意"), ("Radius", "半径")]


def minmax(f):
    colour, channel = int(f[0]), int(f[1])
    ents = [(int(f[2 + 3 * c]), int(f[3 + 3 * c]), float(f[4 + 3 * c])) for c in range(4)]

    def name(fn):
        return ["Min", "Max", "Custom"][fn] if fn in (0, 1, 2) else "Min"

    line = "MinMax "
    if colour and channel in (1, 2, 3):
        E = ents[1:4]
        line += "Method=%s,%s,%s " % tuple(name(e[0]) for e in E)
        if any(e[0] == 2 for e in E):
            line += "CustomRank=%d,%d,%d " % tuple(e[1] for e in E)
        line += "Radius=%s,%s,%s " % tuple(num(e[2]) for e in E)
    else:
        e = ents[0]
        line += "Method=%s " % name(e[0])
        if e[0] == 2:
            line += "CustomRank=%d " % e[1]
        line += "Radius=%s " % num(e[2])
    line = line.rstrip(" ")
    text = line
    for a, b in MINMAX_READABLE:
        text = text.replace(a, b)
    return line + "\t" + text


def main():
    with open(sys.argv[1]) as f, open(sys.argv[2], "w") as out:
        for row in f:
            fields = row.split()
            out.write((minmax(fields[1:]) if fields[0] == "minmax" else case(fields)) + "\n")


if __name__ == "__main__":
    main()
