#!/usr/bin/python3
"""An independent model of the pseudo-colour dialog's script line.

usage: pseudo_color_oracle.py line IN OUT  (rows "min max palette repeat":
           OUT rows "line<TAB>display text")
       pseudo_color_oracle.py read IN OUT  (rows "levelmin<TAB>levelmax<TAB>params":
           OUT rows "min max palette repeat", reals as %.17g)
"""
import re
import sys

WORDS = ["Rainbow1", "Rainbow2", "BlueWhite", "CyanWhite", "RedWhite", "BlackBody"]
SHOWN = [("PseudoColor", "疑似カラー"), ("Min", "最小値"), ("Max", "最大値"), ("Palette", "パレット"),
         ("Rainbow1", "レインボー1"), ("Rainbow2", "レインボー2"), ("BlueWhite", "青-白"),
         ("CyanWhite", "シアン-白"), ("RedWhite", "赤-白"), ("BlackBody", "黒体輻射"), ("Repeat", "繰り返し")]


def line(mn, mx, palette, repeat):
    word = WORDS[palette] if 1 <= palette <= 5 else WORDS[0]
    text = "PseudoColor Min=%g Max=%g Palette=%s Repeat=%d" % (mn, mx, word, repeat)
    shown = text
    for a, b in SHOWN:
        shown = shown.replace(a, b)
    return text, shown


def values(params):
    out = {}
    for item in params.split():
        if "=" in item:
            k, v = item.split("=", 1)
            out.setdefault(k.lower(), v)
    return out


def leading(pattern, text, default, kind):
    m = re.match(pattern, text)
    return kind(m.group(0)) if m else default


def read(lmin, lmax, params):
    v = values(params)
    real = r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?"
    mn = leading(real, v["min"], 0.0, float) if v.get("min") else lmin
    mx = leading(real, v["max"], 0.0, float) if v.get("max") else lmax
    word = v.get("palette", "").lower()
    palette = next((i for i, w in enumerate(WORDS) if w.lower() == word), 0)
    repeat = leading(r"[+-]?\d+", v["repeat"], 0, int) if v.get("repeat") else 1
    return mn, mx, palette, 1 if repeat < 2 else repeat


def main():
    mode, src, dst = sys.argv[1:4]
    rows = []
    with open(src, encoding="utf-8") as f:
        for row in f.read().splitlines():
            if mode == "line":
                a = row.split()
                rows.append("\t".join(line(float(a[0]), float(a[1]), int(a[2]), int(a[3]))))
            else:
                lmin, lmax, params = row.split("\t")
                mn, mx, p, r = read(float(lmin), float(lmax), params)
                rows.append("%.17g %.17g %d %d" % (mn, mx, p, r))
    with open(dst, "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
