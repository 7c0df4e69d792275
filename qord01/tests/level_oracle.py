#!/usr/bin/python3
"""Independent model of the level dialog's texts and the history statements.

level_oracle.py lines IN OUT
    IN: one case a line, "mono min max gamma" or
        "colour channel s0min s0max s0gamma ... s3min s3max s3gamma"
        (numbers as %.17g). OUT: the script line, a tab, its display text.
level_oracle.py parse IN
    IN: history statements, one a line; exits 1 unless each parses.
"""
import ast
import sys


def real(v):
    g = "%g" % v
    return g if float(g) == v else "%.17g" % v


def carry(red, now, other):
    w = red[1] - red[0]
    if w == 0:
        return other
    t0 = (now[0] - red[0]) / w
    t1 = (now[1] - red[1]) / w
    ow = other[1] - other[0]
    return (other[0] + ow * t0, other[1] + ow * t1)


def line_of(words):
    if words[0] == "mono":
        mn, mx, g = map(float, words[1:4])
        line = "Level Min=%s Max=%s Gamma=%s " % (real(mn), real(mx), real(g))
    else:
        ch = int(words[1])
        v = list(map(float, words[2:]))
        slots = [v[i * 3:i * 3 + 3] for i in range(4)]
        if ch:
            mins = [s[0] for s in slots[1:]]
            maxs = [s[1] for s in slots[1:]]
            gams = [s[2] for s in slots[1:]]
        else:
            red = (slots[1][0], slots[1][1])
            now = (slots[0][0], slots[0][1])
            pairs = [now] + [carry(red, now, (s[0], s[1])) for s in slots[2:]]
            mins = [p[0] for p in pairs]
            maxs = [p[1] for p in pairs]
            gams = [slots[0][2]] * 3
        j = lambda xs: ",".join(real(x) for x in xs)
        line = "Level Min=%s Max=%s Gamma=%s " % (j(mins), j(maxs), j(gams))
    shown = line
    for a, b in (("Level", "レベル調整"), ("Min", "最小値"), ("Max", "最大値"), ("Gamma", "ガンマ")):
        shown = shown.replace(a, b)
    return line, shown


def main():
    if sys.argv[1] == "lines":
        with open(sys.argv[2], encoding="utf-8") as f, open(sys.argv[3], "w", encoding="utf-8") as out:
            for row in f:
                if row.strip():
                    line, shown = line_of(row.split())
                    out.write(line + "\t" + shown + "\n")
        return 0
    with open(sys.argv[2], encoding="utf-8") as f:
        for row in f:
            try:
                ast.parse(row.rstrip("\n"))
            except SyntaxError as e:
                print("not Python:", row, e)
                return 1
    return 0


sys.exit(main())
