"""The script lines and display texts of the RC-Astro tool dialogs, built
from the settings with Python's %-formatting and one str.replace per
replacement, in the order the dialogs give.

usage: rcastro_dialog_oracle.py CASES.json  (prints one JSON [line, display]
per case)
"""
import json
import sys


def real(v):
    text = "%g" % v
    return text if float(text) == v else "%.17g" % v


def flag(v):
    return "True" if v else "False"


def replace(text, pairs):
    for a, b in pairs:
        text = text.replace(a, b)
    return text


TAIL = [("RoundLevel", "レベル値の範囲に丸める"), ("True", "する"), ("False", "しない")]
MODES = [("Normal", "強度"), ("IntensityColor", "輝度・色"), ("HighLowFrequency", "高周波・低周波"), ("Hybrid", "複合")]
NXT_KEYS = [["Normal_Denoise"], ["IntensityColor_Intensity", "IntensityColor_Color"],
            ["HighLowFrequency_High", "HighLowFrequency_Low", "HighLowFrequency_Scale"],
            ["Hybrid_HighFrequencyIntensity", "Hybrid_HighFrequencyColor", "Hybrid_LowFrequencyIntensity",
             "Hybrid_LowFrequencyColor", "Hybrid_FrequencyScale"]]
NXT_ITER = ["Normal_Iterations", "IntensityColor_Iterations", "HighLowFrequency_Iterations", "Hybrid_Iterations"]


def bxt(c):
    items = ["BlurXTerminator", "Sharpen=%s" % flag(c["sharpen"])]
    if c["sharpen"]:
        items += ["StellarSharpenStars=%s" % real(c["stars"]), "StellarStarHalos=%s" % real(c["halos"]),
                  "NonstellarSharpen=%s" % real(c["nonstellar"]),
                  "NonstellarMethodRadius=%s" % ("Manual" if c["manual"] else "Auto")]
        if c["manual"]:
            items.append("NonstellarManualRadius=%s" % real(c["radius"]))
    items.append("RoundLevel=%s" % flag(c["round"]))
    line = " ".join(items)
    return line, replace(line, [
        ("BlurXTerminator", "ぼけ除去(BlurXTerminator)"), ("StellarSharpenStars", "恒星調整(シャープ)"),
        ("StellarStarHalos", "恒星調整(ハロー調整)"), ("NonstellarSharpen", "非恒星調整(シャープ)"),
        ("NonstellarMethodRadius=Auto", "非恒星調整(PSF半径(方法))=自動"),
        ("NonstellarMethodRadius=Manual", "非恒星調整(PSF半径(方法))=手動"),
        ("NonstellarManualRadius", "非恒星調整(PSF半径(手動))"), ("Sharpen", "シャープ化")] + TAIL)


def nxt(c):
    mode = c["mode"]
    known = 0 <= mode < 4
    items = ["NoiseXTerminator", "Mode=%s" % (MODES[mode][0] if known else "Unknown")]
    if known:
        items += ["%s=%s" % (k, real(v)) for k, v in zip(NXT_KEYS[mode], c["amounts"])]
        items.append("%s=%u" % (NXT_ITER[mode], c["iterations"]))
    items.append("RoundLevel=%s" % flag(c["round"]))
    line = " ".join(items)
    pairs = [("NoiseXTerminator", "ノイズ除去(NoiseXTerminator)"), ("Mode", "処理方法"), ("Normal_Denoise", "強度"),
             ("Normal_Iterations", "反復回数"), ("IntensityColor_Intensity", "輝度"), ("IntensityColor_Color", "色"),
             ("IntensityColor_Iterations", "反復回数"), ("HighLowFrequency_High", "高周波"),
             ("HighLowFrequency_Low", "低周波"), ("HighLowFrequency_Scale", "スケール"),
             ("HighLowFrequency_Iterations", "反復回数"), ("Hybrid_HighFrequencyIntensity", "高周波・輝度"),
             ("Hybrid_HighFrequencyColor", "高周波・色"), ("Hybrid_LowFrequencyIntensity", "低周波・輝度"),
             ("Hybrid_LowFrequencyColor", "低周波・色"), ("Hybrid_FrequencyScale", "スケール"),
             ("Hybrid_Iterations", "反復回数")] + TAIL + MODES
    return line, replace(line, pairs)


def sxt(c):
    items = ["StarXTerminator", "Stars=%s" % flag(c["stars"])]
    if c["stars"]:
        items.append("Unscreen=%s" % flag(c["unscreen"]))
    items.append("RoundLevel=%s" % flag(c["round"]))
    line = " ".join(items)
    return line, replace(line, [("StarXTerminator", "星除去(StarXTerminator)"), ("Stars", "星のみ画像も作成"),
                                ("Unscreen", "アンスクリーン")] + TAIL)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    for c in cases:
        print(json.dumps({"bxt": bxt, "nxt": nxt, "sxt": sxt}[c["tool"]](c), ensure_ascii=False))


if __name__ == "__main__":
    main()
