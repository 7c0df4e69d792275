#!/usr/bin/python3
"""An independent model of the dialog-less runners' script lines and display
texts: Python %-formatting for the lines and sequential str.replace for the
display texts.

usage: runner_oracle.py IN OUT
Each input line is tab-separated: "proc SCRIPT" (a runner command's script
text, display only), "select L T R B ALL SHAPE REVERSE BLUR", "clear",
"mask FILE", "change USE REVERSE", "unmask", "calc VALUE INDEX CUT", "scroll DIRECTION SHIFT", "bin X Y LEVEL", "rotate ANGLE DIRECTION KEEP METHOD", "resize W H ALIGN", "resolution UNIT W H PW PH MODE METHOD". Each output line is
SCRIPT<TAB>DISPLAY.
"""
import sys

PROC = [
    ("Rotate90", "90度回転"), ("Rotate180", "180度回転"), ("Mode", "方向"), ("CCW", "反時計回り"),
    ("CW", "時計回り"), ("ToGrayscale", "モノクロモード"), ("ToColor", "カラーモード"), ("Flip", "画像反転"),
    ("Vertical", "上下"), ("Horizontal", "左右"), ("InverseColor", "階調反転"),
    ("HistogramEq", "ヒストグラム・イコライゼーション"), ("Crop", "切り抜き"),
]
AUTO = [
    ("AutoLevel", "自動レベル調整"), ("Method", "方法"), ("ColorCorrect", "カラー画像"), ("Shadow", "シャドウ"),
    ("HighLight", "ハイライト"), ("Mean", "標準偏差(平均値)"), ("Median", "標準偏差(中央値)"),
    ("Percent", "割合"), ("Histogram", "ヒストグラム"), ("RGB", "RGB各プレーンで調整"), ("Brightness", "輝度で調整"),
]
LEVEL = [("LevelCutoff", "レベル範囲外切詰め"), ("LevelZeroCutoff", "レベル0カット")]
CALC = [
    ("Calc", "演算"), ("Value", "値"), ("Operator", "方法"), ("Add", "加算"), ("Sub", "減算"), ("Mul", "乗算"),
    ("Div", "除算"), ("NegativeToZero", "0以下"), ("True", "切り捨て"), ("False", "そのまま"),
]
SCROLL = [("Scroll", "スクロール"), ("Toward", "方向"), ("Top", "上"), ("Bottom", "下"), ("Left", "左"), ("Right", "右"),
          ("Pixel", "移動量")]
BINNING = [("SwBinning", "ソフトビニング"), ("BinX", "X"), ("BinY", "Y"), ("AutoLevel", "自動レベル調整"), ("True", "オン"),
           ("False", "オフ")]
METHODS = [("Bilinear", "バイリニア"), ("Bicubic", "バイキュービック"), ("Lanczos2", "ランチョス2(4x4)"),
           ("Lanczos3", "ランチョス3(6x6)"), ("NearestNeighbor", "ニアレストネイバー")]
ROTATE = [("Rotate", "回転"), ("Angle=-", "角度=反時計回り"), ("Angle=", "角度=時計回り"), ("KeepSize", "画像サイズ"),
          ("True", "変更しない"), ("False", "拡大する"), ("Interp", "補間")] + METHODS
ALIGN = ["TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom", "BottomRight"]
RESIZE = [("Resize", "画像サイズ"), ("Width", "幅"), ("Height", "高さ"), ("Orientation", "配置"), ("TopLeft", "左上"),
          ("TopRight", "右上"), ("Center", "中央"), ("BottomLeft", "左下"), ("BottomRight", "右下"), ("Top", "上"),
          ("Bottom", "下"), ("Left", "左"), ("Right", "右")]
RESOLUTION = [("Resolution", "画像解像度"), ("Width", "幅"), ("Height", "高さ"), ("Unit", "単位"), ("Pixel", "ピクセル"),
              ("AspectRatio", "縦横比"), ("Fix", "固定"), ("Free", "自由"), ("Method", "方法")] + METHODS
SELECTION = [
    ("SetSelection", "範囲選択"), ("ClearSelection", "範囲選択解除"), ("Position", "位置"), ("Size", "サイズ"),
    ("All", "すべて選択"), ("Mode", "形状"), ("Box", "矩形"), ("Ellipse", "楕円"), ("Use=", "使用="),
    ("Reverse", "反転"), ("TRUE", "あり"), ("FALSE", "なし"), ("EdgeBlur", "縁ぼかし幅"), ("SetMask", "マスク設定"),
    ("ClearMask", "マスク解除"), ("ChangeMask", "マスク切替"), ("File", "マスク画像"),
]


def replace(text, pairs):
    for a, b in pairs:
        text = text.replace(a, b)
    return text


def real(v):
    text = "%g" % v
    return text if float(text) == v else "%.17g" % v


def row(fields):
    kind = fields[0]
    if kind == "proc":
        script = fields[1]
        return script, replace(replace(replace(script, PROC), AUTO), LEVEL)
    if kind == "calc":
        value, index, cut = float(fields[1]), int(fields[2]), int(fields[3])
        word = {0: "Add", 1: "Sub", 2: "Mul", 3: "Div"}.get(index, "Add")
        script = "Calc Value=%s Operator=%s" % (real(value), word)
        if index == 1:
            script += " NegativeToZero=%s" % ("True" if cut else "False")
        return script, replace(script, CALC)
    if kind == "scroll":
        direction, shift = int(fields[1]), int(fields[2])
        script = "Scroll Toward=%s Pixel=%d" % ({0: "Top", 1: "Bottom", 2: "Right", 3: "Left"}.get(direction, "Top"),
                                                 shift)
        return script, replace(script, SCROLL)
    if kind == "bin":
        script = "SwBinning BinX=%d BinY=%d AutoLevel=%s" % (int(fields[1]), int(fields[2]),
                                                            "True" if int(fields[3]) else "False")
        return script, replace(script, BINNING)
    if kind == "rotate":
        angle, direction, keep, method = float(fields[1]), int(fields[2]), int(fields[3]), int(fields[4])
        signed = -angle if direction == 1 and angle != 0 else angle
        script = "Rotate Angle=%s KeepSize=%s Interp=%s" % (real(signed), "True" if keep else "False",
                                                           METHODS[method][0] if 0 <= method < 5 else "")
        return script, replace(script, ROTATE)
    if kind == "resize":
        w, h, a = int(fields[1]), int(fields[2]), int(fields[3])
        script = "Resize Width=%d Height=%d Orientation=%s" % (w, h, ALIGN[a] if 0 <= a <= 8 else "Center")
        return script, replace(script, RESIZE)
    if kind == "resolution":
        unit, w, h, pw, ph, mode, method = (int(fields[1]), int(fields[2]), int(fields[3]), float(fields[4]),
                                            float(fields[5]), int(fields[6]), int(fields[7]))
        if unit == 1:
            script = "Resolution Width=%s Height=%s Unit=%%" % (real(pw), real(ph))
        else:
            script = "Resolution Width=%d Height=%d Unit=Pixel" % (w, h)
        script += " AspectRatio=%s Method=%s" % (["Fix", "Free", "ST6", "D1X"][mode] if 0 <= mode < 4 else "Fix",
                                                 METHODS[method][0] if 0 <= method < 5 else "")
        return script, replace(script, RESOLUTION)
    if kind == "select":
        l, t, r, b, whole, shape, reverse = (int(x) for x in fields[1:8])
        blur = float(fields[8])
        script = "SetSelection"
        script += " Position=0,0 Size=All" if whole else " Position=%d,%d Size=%d,%d" % (l, t, r - l, b - t)
        script += " Mode=%s" % {0: "Box", 1: "Ellipse"}.get(shape, "")
        if reverse:
            script += " Reverse=TRUE"
        if blur > 0:
            script += " EdgeBlur=%s" % real(blur)
    elif kind == "clear":
        script = "ClearSelection"
    elif kind == "mask":
        script = 'SetMask File="%s"' % fields[1]
    elif kind == "change":
        use, reverse = int(fields[1]), int(fields[2])
        script = "ChangeMask Use=%s Reverse=%s" % ("TRUE" if use else "FALSE", "TRUE" if reverse else "FALSE")
    else:
        script = "ClearMask"
    return script, replace(script, SELECTION)


def main():
    with open(sys.argv[1], encoding="utf-8") as src, open(sys.argv[2], "w", encoding="utf-8") as out:
        for line in src:
            script, display = row(line.rstrip("\n").split("\t"))
            out.write("%s\t%s\n" % (script, display))


if __name__ == "__main__":
    main()
