#!/usr/bin/python3
"""An independent model of the sharpen, hot/cool pixel and Lab denoise
dialogs' script lines and readable texts, written from their rules: the
pieces in order with Python's % formatting ("%g", or "%.17g" where "%g"
does not read back as the same number), "-" for a side switched off, and
the readable form made by sequential str.replace.

usage: filter_kit_oracle.py IN OUT  (one case a line, the line and its
readable text separated by a tab in OUT)
"""
import sys


def num(v):
    t = "%g" % v
    return t if float(t) == v else "%.17g" % v


PROTECTION_KEYS = [("ThresholdMin", "しきい値最小"), ("ThresholdMax", "しきい値最大"),
                   ("MarginMin", "緩衝幅最小"), ("MarginMax", "緩衝幅最大"), ("AntiBlackRing", "黒縁抑制率")]
CFA = [("RGGB", 1, "ベイヤー(RGGB)"), ("GRBG", 2, "ベイヤー(GRBG)"), ("BGGR", 3, "ベイヤー(BGGR)"),
       ("GBRG", 4, "ベイヤー(GBRG)"), ("hBGRG", 11, "ハニカム(BGRG)"), ("hRGBG", 12, "ハニカム(RGBG)"),
       ("hGBGR", 13, "ハニカム(GBGR)"), ("hGRGB", 14, "ハニカム(GRGB)")]


def replace_all(text, pairs):
    for a, b in pairs:
        text = text.replace(a, b)
    return text


def sharp(f):
    method, colour, channel = int(f[0]), int(f[1]), int(f[2])
    recs = []
    for c in range(4):
        v = [float(x) for x in f[3 + 10 * c: 13 + 10 * c]]
        recs.append(dict(r=v[0], w=v[1], ud=int(v[2]), d=v[3], db=v[4], uh=int(v[5]), h=v[6], hb=v[7],
                         ub=int(v[8]), b=v[9]))
    if method not in (0, 1, 2):
        return None
    line = "Sharp Method=%s " % ["Standard", "EdgeOnly", "Unsharp"][method]
    if colour and channel in (1, 2, 3):
        R = recs[1:4]
        line += "Radius=%s,%s,%s " % tuple(num(x["r"]) for x in R)
        line += "Weight=%s,%s,%s " % tuple(num(x["w"]) for x in R)

        def tri(on, key):
            return ",".join(num(x[key]) if x[on] else "-" for x in R)

        line += "ThresholdMin=%s MarginMin=%s ThresholdMax=%s MarginMax=%s " % (
            tri("ud", "d"), tri("ud", "db"), tri("uh", "h"), tri("uh", "hb"))
        line += "AntiBlackRing=%s " % tri("ub", "b")
    else:
        x = recs[channel]
        line += "Radius=%s Weight=%s " % (num(x["r"]), num(x["w"]))
        if x["ud"]:
            line += "ThresholdMin=%s MarginMin=%s " % (num(x["d"]), num(x["db"]))
        if x["uh"]:
            line += "ThresholdMax=%s MarginMax=%s " % (num(x["h"]), num(x["hb"]))
        if x["ub"]:
            line += "AntiBlackRing=%s " % num(x["b"])
    text = replace_all(line, [("Sharp", "シャープ"), ("Method", "種類"), ("Radius", "半径"), ("Weight", "強さ"),
                              ("Standard", "標準"), ("EdgeOnly", "輪郭のみ"), ("Unsharp", "アンシャープマスク")]
                       + PROTECTION_KEYS)
    return line, text


def hotcool(f):
    colour, hot_on, hot, cool_on, cool, cfa_on, choice, manual = (
        int(f[0]), int(f[1]), float(f[2]), int(f[3]), float(f[4]), int(f[5]), int(f[6]), int(f[7]))
    line = "HotCoolPixel "
    if cool_on:
        line += "ThresholdCool=%s " % num(cool)
    if hot_on:
        line += "ThresholdHot=%s " % num(hot)
    if not colour:
        line += "IsColorFilter=%s " % ("True" if cfa_on else "False")
        if cfa_on:
            names = {v: n for n, v, _ in CFA}
            line += "PixelOrder=%s " % ("Auto" if choice == 0 else names.get(manual, "RGGB"))
    line = line.rstrip(" ")
    pairs = [("HotCoolPixel", "ホット/クールピクセル除去"), ("ThresholdCool", "クールピクセルしきい値"),
             ("ThresholdHot", "ホットピクセルしきい値"), ("IsColorFilter", "カラーフィルタ"), ("True", "オン"),
             ("False", "オフ"), ("PixelOrder", "配列"), ("Auto", "自動認識")]
    pairs += [(n, t) for n, _, t in CFA[4:]] + [(n, t) for n, _, t in CFA[:4]]
    return line, replace_all(line, pairs)


def lab(f):
    line = ("LabDenoise LBlurR=%s AbBlurR=%s " % (num(float(f[0])), num(float(f[1])))).rstrip(" ")
    return line, replace_all(line, [("LabDenoise", "輝度/カラーノイズ低減"), ("LBlurR", "輝度ノイズ低減"),
                                    ("AbBlurR", "カラーノイズ低減")])


def main():
    out = []
    for row in open(sys.argv[1], encoding="utf-8"):
        f = row.split()
        r = {"sharp": sharp, "hotcool": hotcool, "lab": lab}[f[0]](f[1:])
        out.append("" if r is None else "%s\t%s" % r)
    with open(sys.argv[2], "w", encoding="utf-8") as o:
        o.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
