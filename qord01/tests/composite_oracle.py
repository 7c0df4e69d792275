#!/usr/bin/python3
"""An independent model of the two-image composite's script line and its
display text: Python %-formatting for the line, sequential str.replace for
the display text.

usage: composite_oracle.py IN OUT
Each input line is tab-separated: PATH METHOD RATE SX SY ROT SIZE USE KEEP
SAT DARK INTERP ALIGN P1X P1Y P2X P2Y CX CY. Each output line is
SCRIPT<TAB>DISPLAY.
"""
import sys

METHODS = [("Avr", "加算平均"), ("Add", "加算"), ("WeightedAvr", "加重平均"), ("Sub", "減算"), ("Mul", "乗算"),
           ("Div", "除算"), ("AbsSub", "差の絶対値"), ("Brighter", "比較明"), ("Dimmer", "比較暗"),
           ("Screen", "スクリーン"), ("Unscreen", "アンスクリーン"), ("NBR", "ノンブルーミング回転")]
INTERP = [("Bilinear", "バイリニア"), ("Bicubic", "バイキュービック"), ("Lanczos2", "ランチョス2(4x4)"),
          ("Lanczos3", "ランチョス3(6x6)"), ("NearestNeighbor", "ニアレストネイバー")]
ALIGN = [("RefPoint", "基準点"), ("Auto", "自動"), ("Centroid", "重心(並進のみ)"),
         ("Matching", "画像マッチング(並進のみ)")]
DISPLAY = ([("Composite", "コンポジット"), ("File", "ターゲット画像"), ("Method", "合成方法"),
            ("NBRThreshold", "飽和レベル"), ("DarkBandPixel", "ダークバンド幅"), ("Factor", "合成率"),
            ("Shift", "移動量"), ("Rotate", "角度"), ("Size", "サイズ"),
            ("UseLevel=True", "レベル調整した値=使用する"), ("UseLevel=False", "レベル調整した値=使用しない"),
            ("KeepPositive=True", "0以下=切り捨てる"), ("KeepPositive=False", "0以下=そのまま"),
            ("Interp", "補間")] + INTERP + [("Align", "位置合わせ")] + ALIGN +
           [("Points", "基準点"), ("Center", "回転中心")] +
           sorted(METHODS, key=lambda m: -len(m[0])))


def g(v):
    t = "%g" % v
    return t if float(t) == v else "%.17g" % v


def tf(v):
    return "True" if v else "False"


def line(f):
    path, method = f[0], int(f[1])
    rate, sx, sy, rot, size = (float(x) for x in f[2:7])
    use, keep = int(f[7]), int(f[8])
    sat, dark, interp, align = float(f[9]), int(f[10]), int(f[11]), int(f[12])
    pts = [float(x) for x in f[13:19]]
    s = "Composite "
    s += 'File="%s" ' % path
    s += "Method=%s " % (METHODS[method][0] if 0 <= method < 12 else "")
    if method in (2, 11):
        s += "Factor=%s " % g(rate)
    s += "Shift=%s,%s Rotate=%s, Size = %s " % (g(sx), g(sy), g(rot), g(size))
    if method not in (9, 10):
        s += "UseLevel=%s " % tf(use)
    if method == 3:
        s += "KeepPositive=%s " % tf(keep)
    if method == 11:
        s += "NBRThreshold=%s " % g(sat)
        s += "DarkBandPixel=%d " % dark
    s += "Interp=%s " % INTERP[interp][0]
    s += "Align=%s " % ALIGN[align][0]
    s += "Points=%s,%s,%s,%s Center=%s,%s " % tuple(g(p) for p in pts)
    return s.rstrip(" ")


def display(s):
    for a, b in DISPLAY:
        s = s.replace(a, b)
    return s


def main():
    with open(sys.argv[1], encoding="utf-8") as src, open(sys.argv[2], "w", encoding="utf-8") as out:
        for row in src:
            s = line(row.rstrip("\n").split("\t"))
            out.write(s + "\t" + display(s) + "\n")


if __name__ == "__main__":
    main()
