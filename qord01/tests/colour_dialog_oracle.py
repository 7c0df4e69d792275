#!/usr/bin/python3
"""Independent model of the script lines and display texts of the
brightness and contrast and the colour balance dialogs.

colour_dialog_oracle.py bright IN OUT
    IN: one case a line, "colour palette b0 b1 b2 b3 c0 c1 c2 c3" (colour
    0 or 1, the palette channel, the eight entries as %.17g).
colour_dialog_oracle.py balance IN OUT
    IN: one case a line, "red green blue" as %.17g.
colour_dialog_oracle.py levelbalance IN OUT
    IN: one case a line, "method red green blue" (factors as %.17g).
OUT: the script line, a tab, its display text.
"""
import sys


def replace_in_order(text, pairs):
    for old, new in pairs:
        text = text.replace(old, new)
    return text


def bright(words):
    colour, palette = int(words[0]), int(words[1])
    v = [float(x) for x in words[2:10]]
    b, c = v[:4], v[4:]
    if colour and palette > 0:
        line = "BrightCont Brightness=%g,%g,%g Contrast=%g,%g,%g" % (b[1], b[2], b[3], c[1], c[2], c[3])
    else:
        line = "BrightCont Brightness=%g Contrast=%g" % (b[0], c[0])
    return line, replace_in_order(line, (("BrightCont", "明るさ/コントラスト"), ("Brightness", "明るさ"),
                                         ("Contrast", "コントラスト")))


def balance(words):
    r, g, b = (float(x) for x in words[:3])
    line = ("ColorBalance R=%g G=%g B=%g" % (r, g, b)).rstrip()
    return line, replace_in_order(line, (("ColorBalance", "カラーバランス"), ("R", "赤"), ("G", "緑"), ("B", "青")))


def level_balance(words):
    method = words[0]
    r, g, b = (float(x) for x in words[1:4])
    line = ("ColorLevelBalance WhiteBalance=%s R=%g G=%g B=%g " % (method, r, g, b)).rstrip()
    return line, replace_in_order(line, (("WhiteBalance", "ホワイトバランス調整"), ("mode", "最頻値"),
                                         ("Average", "平均値"), ("ColorLevelBalance", "カラーレベルバランス"),
                                         ("R", "赤"), ("G", "緑"), ("B", "青")))


def main():
    kind, src, dst = sys.argv[1:4]
    make = {"bright": bright, "balance": balance, "levelbalance": level_balance}[kind]
    with open(src, encoding="utf-8") as f, open(dst, "w", encoding="utf-8") as out:
        for row in f:
            if row.strip():
                out.write("%s\t%s\n" % make(row.split()))


if __name__ == "__main__":
    main()
