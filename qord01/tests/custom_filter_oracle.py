#!/usr/bin/python3
"""Custom filter files as another program sees them.

custom_filter_oracle.py check PATH
    checks the layout of a saved file and prints, one line each: the
    sections in order, the General values, then per filter section its
    name, key count and the values in the order written
custom_filter_oracle.py v4 PATH SIDE SCALE REGULARIZE
    writes an old single-kernel file; weight (column c, row r) = 10 r + c + 1
custom_filter_oracle.py head PATH OWNER ID VERSION SIDE
    writes a General section and an "RGB" section of the given side whose
    weights are all 2 (an empty text leaves a value out)
"""
import configparser
import re
import sys

REAL = re.compile(r"^-?\d+\.\d{6}$")
FLAGS = ("ScaleRegularize", "CheckThresholdMin", "CheckThresholdMax", "CheckBrighter")
REALS = ("Scale", "ThresholdMin", "ThresholdMinBuf", "ThresholdMax", "ThresholdMaxBuf", "Brighter")
ORDER = (["R"] + ["A%03d%03d" % (c, r) for r in range(9) for c in range(9)]
         + ["Scale", "ScaleRegularize", "CheckThresholdMin", "ThresholdMin", "ThresholdMinBuf",
            "CheckThresholdMax", "ThresholdMax", "ThresholdMaxBuf", "CheckBrighter", "Brighter"])


def check(path):
    c = configparser.ConfigParser(interpolation=None)
    c.optionxform = str
    c.read(path, encoding="ascii")
    print(" ".join(c.sections()))
    g = c["General"]
    print(g["FileOwner"], g["FileId"], g["FileVersion"])
    for name in ("RGB", "R", "G", "B"):
        s = c[name]
        keys = list(s.keys())
        assert keys == ORDER, (name, keys)
        assert s["R"] == "9", s["R"]
        for k in keys:
            v = s[k]
            if k in FLAGS:
                assert v in ("yes", "no"), (k, v)
            elif k != "R":
                assert REAL.match(v), (k, v)
        print(name, len(keys), " ".join(s[k] for k in keys[1:]))


def v4(path, side, scale, regularize):
    n = int(side)
    with open(path, "w", newline="\r\n") as out:
        out.write("[General]\nFileOwner=Lumivex\nFileId=CustomFilter\nFileVersion=4.0\n")
        out.write("[ARRAY]\nR=%d\n" % n)
        for r in range(n):
            for c in range(n):
                out.write("A%03d%03d=%f\n" % (c, r, 10 * r + c + 1))
        out.write("[Scale]\nScale=%s\nRegularize=%s\n" % (scale, regularize))


def head(path, owner, fid, version, side):
    with open(path, "w") as out:
        out.write("[General]\n")
        for k, v in (("FileOwner", owner), ("FileId", fid), ("FileVersion", version)):
            if v:
                out.write("%s=%s\n" % (k, v))
        out.write("[RGB]\n")
        if side:
            out.write("R=%s\n" % side)
        try:
            n = max(0, min(int(side or 9), 12))
        except ValueError:
            n = 9
        for r in range(n):
            for c in range(n):
                out.write("A%03d%03d=2\n" % (c, r))


def main():
    kind, path = sys.argv[1:3]
    if kind == "check":
        check(path)
    elif kind == "v4":
        v4(path, *sys.argv[3:6])
    else:
        head(path, *sys.argv[3:7])


if __name__ == "__main__":
    main()
