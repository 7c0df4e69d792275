#!/usr/bin/python3
"""An independent model of the multi-band sharpening dialogs: the plain
dialog's script lines, readable texts, settings names and power-law
strength slider, the smart dialog's band table, lines and readable texts,
written from their rules with Python's % formatting and sequential
str.replace; and whether a recorded history statement parses as Python.

usage: multiband_oracle.py IN OUT (one case a line)
"""
import math
import sys


def num(v):
    t = "%g" % v
    return t if float(t) == v else "%.17g" % v


READABLE = [("MBSharp", "マルチバンド・シャープ"), ("Radius", "半径"), ("Weight", "強さ"),
            ("ThresholdMin", "しきい値最小"), ("MarginMin", "緩衝幅最小"),
            ("ThresholdMax", "しきい値最大"), ("MarginMax", "緩衝幅最大"),
            ("AntiBlackRing", "黒縁抑制率")]


def readable(text):
    for a, b in READABLE:
        text = text.replace(a, b)
    return text


def triple(recs, use, key):
    return ",".join(num(r[key]) if r[use] else "-" for r in recs)


def line(f):
    colour, channel = int(f[0]), int(f[1])
    recs = []
    for c in range(4):
        v = [float(x) for x in f[2 + 26 * c: 28 + 26 * c]]
        recs.append(dict(on=[int(x) for x in v[0:6]], r=v[6:12], w=v[12:18], ud=int(v[18]), d=v[19],
                         db=v[20], uh=int(v[21]), h=v[22], hb=v[23], ub=int(v[24]), b=v[25]))
    out = "MBSharp "
    if colour and channel in (1, 2, 3):
        rgb = recs[1:]
        for k in range(6):
            out += "Radius%d=%s " % (k + 1, ",".join(num(r["r"][k]) if r["on"][k] else "-" for r in rgb))
            out += "Weight%d=%s " % (k + 1, ",".join(num(r["w"][k]) if r["on"][k] else "-" for r in rgb))
        out += "ThresholdMin=%s MarginMin=%s ThresholdMax=%s MarginMax=%s AntiBlackRing=%s " % (
            triple(rgb, "ud", "d"), triple(rgb, "ud", "db"), triple(rgb, "uh", "h"), triple(rgb, "uh", "hb"),
            triple(rgb, "ub", "b"))
    else:
        r = recs[0]
        for k in range(6):
            if r["on"][k]:
                out += "Radius%d=%s Weight%d=%s " % (k + 1, num(r["r"][k]), k + 1, num(r["w"][k]))
        if r["ud"]:
            out += "ThresholdMin=%s MarginMin=%s " % (num(r["d"]), num(r["db"]))
        if r["uh"]:
            out += "ThresholdMax=%s MarginMax=%s " % (num(r["h"]), num(r["hb"]))
        if r["ub"]:
            out += "AntiBlackRing=%s " % num(r["b"])
    out = out.rstrip(" ")
    return out + "\t" + readable(out)


def slider(f):
    p, w, pos = float(f[0]), float(f[1]), int(f[2])
    wp = 0 if w <= 0 else min(100, math.trunc((w / 100.0) ** (1.0 / p) * 100.0))
    return "%d %s" % (wp, repr((pos / 100.0) ** p * 100.0))


def names(f):
    suffix = ["RGB", "R", "G", "B"]
    return " ".join("%s%s%02d" % (kind, suffix[int(f[0])], int(f[1])) for kind in ("Check", "Size", "Weight"))


SMART_READABLE = [("SmartMBUSM", "スマートマルチバンド・シャープ"), ("Method", "種類"), ("Radius", "半径"),
                  ("Weight", "強さ"), ("Details", "細部強調"), ("ThresholdMin", "しきい値最小"),
                  ("ThresholdMax", "しきい値最大"), ("MarginMin", "緩衝幅最小"), ("MarginMax", "緩衝幅最大"),
                  ("AntiBlackRing", "黒縁抑制率")]


def bands(f):
    radius, weight, detail = float(f[0]), float(f[1]), float(f[2])
    out = []
    for i in range(6):
        r = radius * 0.5 ** i
        w = 0.0 if r < 0.3 else weight
        out.append(min(max(r, 0.1), 50.0))
        out.append(min(max(w, 0.0), 200.0) * (i + 1) ** (detail + 1))
    return " ".join(repr(v) for v in out)


def smart(f):
    colour, channel = int(f[0]), int(f[1])
    recs = []
    for c in range(4):
        v = [float(x) for x in f[2 + 11 * c: 13 + 11 * c]]
        recs.append(dict(r=v[0], w=v[1], dt=v[2], ud=int(v[3]), d=v[4], db=v[5], uh=int(v[6]), h=v[7], hb=v[8],
                         ub=int(v[9]), b=v[10]))
    out = "SmartMBUSM "
    if colour and channel in (1, 2, 3):
        rgb = recs[1:]
        for key, name in (("r", "Radius"), ("w", "Weight"), ("dt", "Details")):
            out += "%s=%s " % (name, ",".join(num(r[key]) for r in rgb))
        out += "ThresholdMin=%s MarginMin=%s ThresholdMax=%s MarginMax=%s AntiBlackRing=%s " % (
            triple(rgb, "ud", "d"), triple(rgb, "ud", "db"), triple(rgb, "uh", "h"), triple(rgb, "uh", "hb"),
            triple(rgb, "ub", "b"))
    else:
        r = recs[0]
        out += "Radius=%s Weight=%s Details=%s " % (num(r["r"]), num(r["w"]), num(r["dt"]))
        if r["ud"]:
            out += "ThresholdMin=%s MarginMin=%s " % (num(r["d"]), num(r["db"]))
        if r["uh"]:
            out += "ThresholdMax=%s MarginMax=%s " % (num(r["h"]), num(r["hb"]))
        if r["ub"]:
            out += "AntiBlackRing=%s " % num(r["b"])
    text = out
    for a, b in SMART_READABLE:
        text = text.replace(a, b)
    return out + "\t" + text


def statement(line):
    import ast
    try:
        ast.parse(line)
        return "ok"
    except SyntaxError as e:
        return "bad: %s" % e


def main():
    rows = []
    with open(sys.argv[1], encoding="utf-8") as src:
        for row in src:
            if row.startswith("statement "):
                rows.append(statement(row[len("statement "):].rstrip("\n")))
                continue
            f = row.split()
            kind, f = f[0], f[1:]
            rows.append({"line": line, "slider": slider, "names": names, "bands": bands, "smart": smart}[kind](f))
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write("".join(r + "\n" for r in rows))


main()
