#!/usr/bin/python3
"""Independent model of the matrix colour correction's rules and files.

matrix_oracle.py rules IN OUT
    IN: one case a line, "normalise index value a11 ... a33" (numbers as
    %.17g): the matrix before, the coefficient typed. OUT: the nine
    coefficients after (%.17g), a tab, the three row sums as the dialog
    shows them, a tab, the script line, a tab, its display text (strength
    1, normalisation as given).
matrix_oracle.py write PATH
    writes a matrix file as another program would: other key case, CR LF.
matrix_oracle.py read PATH
    prints the file's nine ARRAY values, Strength and Normalize, read with
    configparser (interpolation off).
"""
import configparser
import sys


def strip_zero(v):
    t = "%f" % v
    if "." not in t:
        return t
    while len(t) > t.index(".") + 2 and t.endswith("0"):
        t = t[:-1]
    return t


def diagonal(m, row):
    d = m[row * 4]
    a, b = {0: (1, 2), 1: (3, 5), 2: (6, 7)}[row]
    p, q = m[a], m[b]
    r = 1.0 - d
    if p + q != 0.0:
        p = r * p / (p + q)
        q = r - p
    elif p == 0.0:
        p = r * 0.5
        q = r - r * 0.5
    else:
        p = r + p
        q = r - p
    m[a], m[b] = p, q


def edit(m, index, value, normalise):
    m[index] = value
    if not normalise:
        return
    if index % 4 == 0:
        diagonal(m, index // 4)
    else:
        row, col = divmod(index, 3)
        third = 3 - row - col
        m[row * 3 + third] = 1.0 - m[row * 4] - m[index]


def line_of(m, normalise):
    line = "MatrixColor Matrix=%s Normalize=%s Strength=%.2f" % (
        ",".join("%g" % v for v in m), "True" if normalise else "False", 1.0)
    shown = line
    for old, new in (("MatrixColor", "マトリクス色彩補正"), ("Matrix", "行列"), ("Normalize", "正規化"),
                     ("True", "行う"), ("False", "行わない"), ("Strength", "強さ")):
        shown = shown.replace(old, new)
    return line, shown


def rules(src, dst):
    with open(src) as f, open(dst, "w", encoding="utf-8") as out:
        for row in f:
            w = row.split()
            if not w:
                continue
            normalise, index, value = int(w[0]), int(w[1]), float(w[2])
            m = [float(x) for x in w[3:12]]
            edit(m, index, value, normalise)
            sums = [strip_zero(m[r * 3] + m[r * 3 + 1] + m[r * 3 + 2]) for r in range(3)]
            line, shown = line_of(m, normalise)
            out.write("%s\t%s\t%s\t%s\n" % (" ".join("%.17g" % v for v in m), " ".join(sums), line, shown))


def main():
    kind = sys.argv[1]
    if kind == "rules":
        rules(sys.argv[2], sys.argv[3])
    elif kind == "write":
        with open(sys.argv[2], "w", newline="\r\n") as f:
            f.write("[general]\nfileowner=Lumivex\nfileid=ColorMatrix\nfileversion=4.0\n[array]\n")
            for i, v in enumerate([0.5, 0.25, 0.25, 0, 1, 0, 0.125, 0.375, 0.5]):
                f.write("a%03d%03d=%s\n" % (i // 3 + 1, i % 3 + 1, v))
            f.write("[setting]\nstrength=0.75\nnormalize=TRUE\n")
    elif kind == "read":
        c = configparser.ConfigParser(interpolation=None)
        c.optionxform = str
        c.read(sys.argv[2], encoding="utf-8")
        print(c["General"]["FileOwner"], c["General"]["FileId"], c["General"]["FileVersion"])
        print(" ".join(c["ARRAY"]["A%03d%03d" % (i // 3 + 1, i % 3 + 1)] for i in range(9)))
        print(c["SETTING"]["Strength"], c["SETTING"]["Normalize"])


if __name__ == "__main__":
    main()
