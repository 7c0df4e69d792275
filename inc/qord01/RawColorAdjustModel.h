// The colour adjustment dialog of the raw development without a toolkit:
// the development settings being edited with their value ranges, spins and
// sliders, the enabling of the controls, the gain buttons, the defaults, the
// settings of the camera section (written only at OK) and the reduced
// mosaic the preview develops.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/CFAPattern.h"
#include "qorimg/ImgBayerToRgb.h"

#include <memory>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT RawColorAdjustModel {
public:
    static constexpr const char* kSection = "Dialog\\BayerToRgbCorrect";
    static constexpr int kDefaultDelayMs = 750;
    static constexpr const char* kUnknownPattern =
        "画像のカラーフィルターアレイの情報が不明なため設定できませんでした。";

    enum class Value { Curve, Red, Green, Blue, Gamma };

    RawColorAdjustModel();

    // The section becomes `key` followed by "\BayerToRgbCorrect".
    void SetRegKey(const std::string& key) { section_ = key + "\\BayerToRgbCorrect"; }
    const std::string& Section() const noexcept { return section_; }
    // Reads every value (the read-only ones and "PreviewUpdateTimer" too)
    // or writes the ones the dialog edits; nothing for an empty section.
    void UpdateRegistryParameter(int save);

    tagImgRawToRgb_InterfaceDevParam& Settings() noexcept { return settings_; }
    const tagImgRawToRgb_InterfaceDevParam& Settings() const noexcept { return settings_; }
    int PreviewDelay() const noexcept { return delay_; }

    double Get(Value v) const;
    // Clamped to the value's range.
    void Set(Value v, double value);
    static double Minimum(Value v);
    static double Maximum(Value v);
    static int SliderMinimum(Value v) { return static_cast<int>(Minimum(v) * 100.0 + 0.5); }
    static int SliderMaximum(Value v) { return static_cast<int>(Maximum(v) * 100.0 + 0.5); }
    // value x 100 + 0.5 cut toward zero.
    int SliderPos(Value v) const;
    void OnSlider(Value v, int pos) { Set(v, pos / 100.0); }
    // Minus delta times 0.1 (0.01 with CTRL); true when the value changed.
    bool OnSpin(Value v, int delta, bool ctrl);
    // The five values clamped after typing; true when any differs from
    // `before` (the values before the edit).
    bool ClampAfterEdit(const RawColorAdjustModel& before);

    // Manual gains from four (Bayer) or eight (honeycomb) site gains, each
    // rounded to two decimals; false for a pattern of neither kind.
    bool ManualFromSiteGains(CFAPattern pattern, const double* gains);
    // The defaults; automatic gains without shooting gains.
    void Defaults(bool shootingGains);

    struct Enabling {
        bool method, curve, asShot, autoManual, rgb, shootingButton, autoButton, gammaValue, thumbnail;
    };
    Enabling Status(bool shootingGains, bool thumbnailUsable) const;

    // The reduced mosaic: n from the source and control sizes, each pixel
    // the mean of its colour site's samples of a 2n x 2n block. Null for a
    // colour source.
    static int ReductionFactor(int sourceW, int sourceH, int controlW, int controlH);
    static std::unique_ptr<CZylImage> MakePreviewMosaic(const CZylImage& source, int controlW, int controlH,
                                                        bool filePreview);

private:
    double& Ref(Value v);
    std::string section_ = kSection;
    tagImgRawToRgb_InterfaceDevParam settings_;
    int delay_ = kDefaultDelayMs;
};

}  // namespace lumivex::dlg
