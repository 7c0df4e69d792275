#!/usr/bin/python3
"""The script lines and display texts of the calibration dialog, written
with Python's own % formatting and str.replace: one JSON case per argument,
one line "LINE\tDISPLAY" per case on stdout."""
import json
import sys

PAIRS = [
    ("DarkFlat", "ダーク/フラット補正"),
    ("DarkProtectedMinusCountCheck", "マイナス輝度値を保護"),
    ("DarkFile", "ダーク画像"),
    ("DarkForFlatFile", "フラット画像用ダーク画像"),
    ("UseLib", "ダークライブラリ使用"),
    ("DarkOfFlatProtectedMinusCountCheck", "フラット用ダーク補正のマイナス輝度値を保護"),
    ("FlatFile", "フラット画像"),
    ("FlatGamma", "フラットガンマ"),
    ("FlatOffset", "フラットオフセット"),
    ("ShowDarkLibFileName", "ダークライブラリのファイル名"),
    ("True", "表示する"),
    ("False", "表示しない"),
]


def flag(b):
    return "True" if b else "False"


def line(c):
    twin = c["twin"]
    parts = []
    if c["dark"]:
        parts.append('DarkFile="%s"' % ("UseLib" if c["darkLib"] else c["darkName"]))
        if not twin:
            parts.append("DarkProtectedMinusCountCheck=%s" % flag(c["protect"]))
    if c["flat"]:
        parts.append('FlatFile="%s"' % c["flatName"])
        parts.append("FlatGamma=%g" % c["gamma"])
        parts.append("FlatOffset=%g" % c["offset"])
        if c["darkOfFlat"]:
            parts.append('DarkForFlatFile="%s"' % ("UseLib" if c["darkOfFlatLib"] else c["darkOfFlatName"]))
            if not twin:
                parts.append("DarkOfFlatProtectedMinusCountCheck=%s" % flag(c["protectOfFlat"]))
    if c["darkLib"] or c["darkOfFlatLib"]:
        parts.append("ShowDarkLibFileName=%s" % flag(c["showLib"]))
    text = "DarkFlat " + "".join(p + " " for p in parts)
    return text.rstrip()


def display(text, twin):
    pairs = [p for i, p in enumerate(PAIRS) if not (twin and i in (1, 5))]
    for a, b in pairs:
        text = text.replace(a, b)
    return text


for arg in sys.argv[1:]:
    case = json.loads(arg)
    t = line(case)
    print(t + "\t" + display(t, case["twin"]))
