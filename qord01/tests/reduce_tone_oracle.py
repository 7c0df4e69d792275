#!/usr/bin/env python3
"""An independent model of the tone reduction dialog's texts and of the
posterisation it runs.

texts IN OUT: each IN row is "edit V", "spin START DELTA", "script PARAMS"
or "step V|none"; OUT gets the tone count, the script line and its display
text, tab-separated.
pixels IN OUT: IN holds "W H P N", then per plane "MIN MAX" and its W*H
source values; OUT gets the posterised values, one a line ("%.9g").
"""
import sys

import numpy as np


def clamp(v):
    return min(max(v, 1), 256)


def leading_int(text):
    text = text.strip()
    digits = ""
    for i, c in enumerate(text):
        if c.isdigit() or (i == 0 and c in "+-"):
            digits += c
        else:
            break
    try:
        return int(digits)
    except ValueError:
        return 0


def gradation(params):
    for word in params.split():
        key, _, value = word.partition("=")
        if key.lower() == "gradation" and value:
            return clamp(leading_int(value))
    return 256


def tone_of(row):
    kind, _, rest = row.partition(" ")
    if kind == "edit":
        return clamp(int(rest))
    if kind == "spin":
        start, delta = (int(v) for v in rest.split())
        return clamp(clamp(start) + (1 if delta < 1 else -1))
    if kind == "script":
        return gradation(rest)
    if kind == "step":
        return clamp(0 if rest == "none" else int(rest))
    raise SystemExit("bad row " + row)


def texts(src, dst):
    with open(src, encoding="utf-8") as f, open(dst, "w", encoding="utf-8") as out:
        for row in f.read().splitlines():
            n = tone_of(row)
            line = "Degradation Gradation=%d" % n
            out.write("%d\t%s\t%s\n" % (n, line, "階調減 階調数=%d" % n))


def pixels(src, dst):
    words = open(src).read().split()
    w, h, planes, n = (int(v) for v in words[:4])
    pos = 4
    out = []
    for _ in range(planes):
        lo, hi = float(words[pos]), float(words[pos + 1])
        pos += 2
        s = np.array([float(v) for v in words[pos:pos + w * h]], dtype=np.float32).astype(np.float64)
        pos += w * h
        k = 255.0 / (hi - lo)
        o = np.clip((s - lo) * k, 0.0, 255.0)
        out.extend(np.float32(np.floor(o / 256.0 * n) / n * 255.0 / k + lo))
    with open(dst, "w") as f:
        f.writelines("%.9g\n" % v for v in out)


if __name__ == "__main__":
    {"texts": texts, "pixels": pixels}[sys.argv[1]](sys.argv[2], sys.argv[3])
