// The small settings dialogs of the RAW-development panel without their
// widgets: the composite settings (interpolation, output format, overwrite,
// count rounding, reduced form), the moving object's focal length and the
// auto-stretch filter coefficients.
#pragma once

#include <array>
#include <string>

#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

// The output formats of developed frames, master frames and composites
// (values 1 to 10).
QORPNL_CORE_EXPORT const std::array<const char*, 10>& OutFileTypeTexts();

// "コンポジット・詳細設定".
struct QORPNL_CORE_EXPORT CmpSettingsModel {
    // The copies the dialog edits (as the constructor sets them).
    int countRound = 1;
    int posInterpolation = 1;
    int outFileType = 1;
    int outOverWrite = 1;
    bool reduced = false;

    // The interpolation texts (value = index).
    static std::array<std::string, 5> InterpolationTexts();
    // The shown positions: the stored value's, else that of value 1, else 0.
    int InterpolationIndex() const;
    int FormatIndex() const;
    // 3007 is on when the overwrite flag is 0.
    bool NoOverwriteChecked() const { return outOverWrite == 0; }
    // From the controls: indices outside the tables give value 1.
    void Save(bool countRoundChecked, int interpolationIndex, int formatIndex, bool noOverwrite);
    // "デフォルト(&D)": the count rounding, and in the full form the rest.
    void Defaults();
};

// The focal length edit of "メトカーフ設定".
struct QORPNL_CORE_EXPORT FocalLength {
    static constexpr double kMin = 1.0;
    static constexpr double kMax = 99999.9;

    enum Verdict { Ignore, Accept, OutOfRange, Refuse };
    // An edited text: empty is ignored, a character other than digits and
    // "." is refused (the previous text comes back), a number outside the
    // range is refused with the range message; `value` takes an accepted one.
    static Verdict Check(const std::string& text, double* value);
    // "焦点距離は 1.0 以上 99999.9 以下の範囲で指定してください。"
    static std::string RangeMessage();
    // The spin button: 10 per step, 1 with SHIFT, kept in range.
    static double Step(double value, int steps, bool shift);
};

// "オートストレッチ設定": red, green and blue filter coefficients.
struct QORPNL_CORE_EXPORT AutoStretchModel {
    std::array<double, 3> coef{1.0, 1.0, 1.0};

    static constexpr int kSliderMax = 140;
    // Typed: kept in [0, 1.4].
    void Edit(int colour, double value);
    // The spin button: 0.1 per step, 0.01 with CTRL, kept in [0, 3].
    void Spin(int colour, int steps, bool ctrl);
    void Slide(int colour, int position) { coef[std::size_t(colour)] = position / 100.0; }
    // A set read from the library, each kept in [0, 3].
    void FromLibrary(double r, double g, double b);
    int SliderPos(int colour) const;
};

}  // namespace lumivex::pnl
