#!/usr/bin/python3
"""An independent model of the multi-band wavelet dialog: its script lines
and readable texts (Python formatting and sequential str.replace), and the
composition with one level's detail weighted, from PyWavelets
(pywt.wavedec2 / waverec2, periodization).

usage: wavelet_oracle.py IN OUT (one case a line)
  line TYPE DELETE D1..D5         -> "line<TAB>text"
  haar W H LEVEL WEIGHT RAWFILE   -> the composed image written to RAWFILE.out
"""
import sys

import numpy as np

NAMES = ["Haar"] + ["Daubechies%d" % n for n in range(2, 11)]


def line(f):
    t, delete = int(f[0]), int(f[1])
    depths = [int(x) for x in f[2:7]]
    out = "MBWavelet Method=%s " % (NAMES[t] if 0 <= t <= 8 else "Daubechies10")
    out += "".join("Weight%d=%d " % (k + 1, d) for k, d in enumerate(depths))
    out += "EraseLowestFreq=%s " % ("True" if delete else "False")
    out = out.rstrip(" ")
    pairs = [("MBWavelet", "マルチバンド・ウェーブレット"), ("Method", "種類"), ("Haar", "ハール")]
    pairs += [("Daubechies%d" % n, "ドベシィ(N=%d)" % n) for n in range(2, 10)]
    pairs += [("Daubechies10", "ドベシィ(N=10)")]
    pairs += [("Weight%d" % k, "深さ%d" % k) for k in range(1, 6)]
    pairs += [("EraseLowestFreq", "最低解像度成分"), ("True", "削除"), ("False", "残す")]
    text = out
    for a, b in pairs:
        text = text.replace(a, b)
    return out + "\t" + text


def haar(f):
    import pywt
    w, h, level, weight, path = int(f[0]), int(f[1]), int(f[2]), float(f[3]), f[4]
    img = np.fromfile(path, dtype=np.float32).reshape(h, w).astype(np.float64)
    coeffs = pywt.wavedec2(img, "haar", level=5, mode="periodization")
    # coeffs[-1] is level 1 (finest), coeffs[-level] level `level`.
    details = coeffs[-level]
    coeffs[-level] = tuple(weight * d for d in details)
    out = pywt.waverec2(coeffs, "haar", mode="periodization")
    out.astype(np.float32).tofile(path + ".out")
    return "ok"


def main():
    rows = []
    with open(sys.argv[1], encoding="utf-8") as src:
        for row in src:
            f = row.split()
            rows.append({"line": line, "haar": haar}[f[0]](f[1:]))
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write("".join(r + "\n" for r in rows))


main()
