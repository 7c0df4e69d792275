#!/usr/bin/env python3
"""An independent model of the H-alpha dialog's line, display text and
read-back: each IN row is "values T B A M" (the dialog's values) or
"script PARAMS" (a line's parameters read back); OUT gets the line and its
display text, tab-separated."""
import re
import sys

LEADING = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")


def value(params, key):
    for word in params.split():
        k, _, v = word.partition("=")
        if k.lower() == key.lower():
            return v
    return ""


def real(params, key, default):
    v = value(params, key)
    if not v:
        return default
    m = LEADING.match(v)
    return float(m.group(0)) if m else 0.0


def clamp(v, hi):
    return min(max(v, 0.0), hi)


def line_of(t, b, a, m):
    return "HAlpha Threshold=%g Brightness=%g AutoLevel=%s LevelMag=%g" % (t, b, "True" if a else "False", m)


def main(src, dst):
    with open(src, encoding="utf-8") as f, open(dst, "w", encoding="utf-8") as out:
        for row in f.read().splitlines():
            kind, _, rest = row.partition(" ")
            if kind == "values":
                t, b, a, m = rest.split()
                line = line_of(float(t), float(b), int(a), float(m))
            else:
                line = line_of(clamp(real(rest, "Threshold", 0.0), 100.0), clamp(real(rest, "Brightness", 1.0), 2.0),
                               value(rest, "AutoLevel").lower() != "false",
                               clamp(real(rest, "LevelMag", 1.5), 3.0))
            shown = line
            for old, new in (("HAlpha", "Hα画像補正"), ("Threshold", "しきい値"), ("Brightness", "明るさ"),
                             ("AutoLevel", "自動レベル調整"), ("True", "オン"), ("False", "オフ"),
                             ("LevelMag", "レベル最大値倍数")):
                shown = shown.replace(old, new)
            out.write(line + "\t" + shown + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
