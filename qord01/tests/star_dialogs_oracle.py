#!/usr/bin/env python3
"""Independent model of the star and noise dialogs' texts: each input line is
"line<TAB>format<TAB>args" (the line by Python's % formatting, with the
trailing blank dropped unless the format says keep) or
"text<TAB>dialog<TAB>line" (the readable text by sequential str.replace).

usage: star_dialogs_oracle.py IN OUT
"""
import ast
import sys

REPLACE = {
    "GuideErrorCanceller": [("GuideErrorCanceller", "ガイドエラー補正"), ("Size", "大きさ"), ("Angle", "向き"),
                            ("Mul", "黒縁抑制"), ("Strength", "強さ")],
    "NlMeansDenoise": [("NlMeansDenoise", "ノンローカル平均ノイズ低減"), ("H", "強さ"),
                       ("BrightnessThreshold", "明るさのしきい値"), ("BrightnessBlurRadius", "しきい値のぼかし半径")],
    "StarRemoval": [("StarRemoval", "スター分離"), ("EdgeDetection", "エッジ検出感度"),
                    ("BrightnessThreshold", "明るさしきい値"), ("MaskSize", "マスク拡張サイズ"),
                    ("InpaintRadius", "サンプリング半径"), ("CreateStarsMethod=0", "スター画像作成方法=減算"),
                    ("CreateStarsMethod=1", "スター画像作成方法=アンスクリーン"),
                    ("CreateStars=FALSE", "スター画像作成=なし"), ("CreateStars=TRUE", "スター画像作成=あり")],
    "NebulaSmooth": [("NebulaSmooth", "ネビュラスムース"), ("Radius", "半径"), ("Mask", "マスク"), ("None", "なし"),
                     ("Small", "小"), ("Medium", "中"), ("Large", "大"), ("Threshold", "しきい値")],
    "StarSharp": [("StarSharp", "スターシャープ"), ("StarSize", "大きさ"), ("Threshold", "しきい値"),
                  ("Radius", "半径"), ("KeepStarCore", "星の芯"), ("True", "残す"), ("False", "残さない")],
    "StarEnhance": [("StarEnhance", "スターエンハンス"), ("Value", "加算係数"), ("Range", "範囲"),
                    ("Threshold", "しきい値")],
}


def main():
    src, dst = sys.argv[1:3]
    out = []
    with open(src, encoding="utf-8") as f:
        for row in f.read().split("\n"):
            if not row:
                continue
            kind, a, b = row.split("\t")
            if kind == "line":
                keep = a.startswith("keep:")
                fmt = a[5:] if keep else a
                text = fmt % tuple(ast.literal_eval(b))
                out.append(text if keep else text.rstrip(" "))
            else:
                text = b
                for old, new in REPLACE[a]:
                    text = text.replace(old, new)
                out.append(text)
    with open(dst, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
