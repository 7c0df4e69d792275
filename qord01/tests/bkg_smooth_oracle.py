#!/usr/bin/python3
"""An independent model of the background smoothing line: the recorded text
of a dialog state with its display text, and the values a line gives back.

Mode "line", each input row: planes palette, then four thresholds, four
margins, four weights (entry 0 for all channels, 1..3 red, green, blue).
Each output row: line TAB display.

Mode "read", each input row: planes min0 range0 min1 range1 min2 range2 TAB
parameters. Each output row: channel, then the four maxima (data units),
four thresholds, four margins, four weights, in %.17g.

usage: bkg_smooth_oracle.py line|read IN OUT
"""
import math
import re
import sys

WORDS = [("BgSmooth", "バックグラウンドスムース"), ("Threshold", "最大値"), ("Margin", "緩衝幅"), ("Weight", "強さ")]
KEYS = ["Threshold", "Margin", "Weight"]


def g(v):
    return "%g" % v


def line_of(row):
    planes, palette = int(row[0]), int(row[1])
    vals = [float(x) for x in row[2:]]
    split = planes > 2 and palette > 0
    items = ["BgSmooth"]
    for i, key in enumerate(KEYS):
        a = vals[4 * i:4 * i + 4]
        items.append(key + "=" + (",".join(g(x) for x in a[1:]) if split else g(a[0])))
    return " ".join(items)


def leading(text):
    m = re.match(r"\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?", text)
    return float(m.group(0)) if m else 0.0


def values(params):
    out = {}
    for token in params.split():
        if "=" in token:
            k, v = token.split("=", 1)
            out[k] = v
    return out


def read(planes, levels, params):
    v = values(params)
    per = "," in params
    mx, thr, mar, wei = [0.0] * 4, [0.0] * 4, [0.0] * 4, [0.0] * 4
    min0, rg0 = levels[0]

    def limit(x, lo, hi):
        return hi if x > hi else lo if x < lo else x

    if per and planes > 2:
        lists = {}
        for key in KEYS:
            text = v.get(key, "")
            items = [s for s in text.split(",") if s] if "," in text else []
            lists[key] = (items + ["", "", ""])[:3]
        for k in range(3):
            t = leading(lists["Threshold"][k])
            lo, rg = levels[k]
            thr[k + 1] = t
            mx[k + 1] = limit(math.floor(t / 255.0 * rg0 + min0), lo, lo + rg)
            mar[k + 1] = leading(lists["Margin"][k])
            wei[k + 1] = min(max(leading(lists["Weight"][k]), 0.0), 50.0)
    else:
        t = leading(v.get("Threshold", ""))
        thr[0] = t
        mx[0] = limit(math.trunc(t / 255.0 * rg0 + min0 + 0.5), min0, min0 + rg0)
        mar[0] = leading(v.get("Margin", ""))
        wei[0] = min(max(leading(v.get("Weight", "")), 0.0), 50.0)
    return [1 if per else 0] + mx + thr + mar + wei


def main():
    mode = sys.argv[1]
    with open(sys.argv[2], encoding="utf-8") as fin, open(sys.argv[3], "w", encoding="utf-8") as fout:
        for raw in fin:
            raw = raw.rstrip("\n")
            if mode == "line":
                line = line_of(raw.split())
                shown = line
                for a, b in WORDS:
                    shown = shown.replace(a, b)
                fout.write(line + "\t" + shown + "\n")
            else:
                head, params = raw.split("\t", 1)
                f = [float(x) for x in head.split()]
                levels = [(f[1], f[2]), (f[3], f[4]), (f[5], f[6])]
                r = read(int(f[0]), levels, params)
                fout.write(" ".join("%.17g" % x for x in r) + "\n")


if __name__ == "__main__":
    main()
