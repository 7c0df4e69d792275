#!/usr/bin/python3
"""An independent model of the image restoration dialog's script line and
readable text, written from their rules: the pieces in order with Python's
% formatting ("%g", or "%.17g" where "%g" does not read back as the same
number), the trailing blank trimmed, and the readable form made by
sequential str.replace ("ReadOutNoise" before "Noise").

usage: deconv_oracle.py IN OUT  (one case a line: method autolevel radius
gamma noise iteration adu readout; OUT holds the line and its readable text
separated by a tab)
"""
import sys


def num(v):
    t = "%g" % v
    return t if float(t) == v else "%.17g" % v


PAIRS = [("Deconv", "画像復元"), ("Method", "種類"), ("Wiener", "ウィーナー"), ("MEM", "最大エントロピー法"),
         ("LR", "ルーシー&リチャードソン法"), ("PSFRadius", "PSF半径"), ("Gamma", "ガンマ"),
         ("MaxRepeat", "最大繰り返し回数"), ("ADGain", "AD変換ゲイン"), ("ReadOutNoise", "リードアウトノイズ"),
         ("Noise", "ノイズ"), ("AutoLevel", "自動レベル調整"), ("True", "オン"), ("False", "オフ")]


def line(f):
    m, auto = int(f[0]), int(f[1])
    radius, gamma, noise = float(f[2]), float(f[3]), float(f[4])
    iteration, adu, readout = int(f[5]), float(f[6]), float(f[7])
    s = "Deconv "
    s += "Method=%s " % ({0: "Wiener", 1: "MEM", 2: "LR"}.get(m, ""))
    s += "PSFRadius=%s " % num(radius)
    if m == 0:
        s += "Gamma=%s " % num(gamma)
    if m == 1:
        s += "Noise=%s " % num(noise)
    if m in (1, 2):
        s += "MaxRepeat=%d " % iteration
    if m == 2:
        s += "ADGain=%s ReadOutNoise=%s " % (num(adu), num(readout))
    s += "AutoLevel=%s " % ("True" if auto else "False")
    s = s.rstrip(" ")
    text = s
    for a, b in PAIRS:
        text = text.replace(a, b)
    return s, text


def main():
    out = []
    for row in open(sys.argv[1], encoding="utf-8"):
        out.append("%s\t%s" % line(row.split()))
    with open(sys.argv[2], "w", encoding="utf-8") as o:
        o.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
