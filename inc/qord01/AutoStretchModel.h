// The auto stretch dialog without a toolkit: the filter coefficients, crop
// and offset percentage with their edit, spin and slider rules, the
// measurement of the crop area and the sky rectangle, the display levels,
// the script line "AutoStretch" with its display text and read-back rules,
// the history parameters of "auto_stretch" and the operation.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT AutoStretchModel {
public:
    static constexpr const char* kCommand = "AutoStretch";
    static constexpr const char* kOperation = "auto_stretch";
    static constexpr const char* kSection = "Dialog\\AutoStretch";
    static constexpr double kFilterMax = 2.8;
    static constexpr int kCropMax = 400;
    static constexpr double kOffsetMax = 100.0;

    static constexpr const char* kNotColour = "対象画像がカラー画像ではありません。";
    static constexpr const char* kNoBackground = "バックグラウンドが指定されていません。";
    static constexpr const char* kCropTooLarge =
        "クロップのサイズが大きすぎます。\nクロップのサイズは画像の短辺の半分以下にしてください。";
    static constexpr const char* kNoAutoBackground = "バックグラウンドを自動選択できませんでした。";

    enum class Check { Ok, NotColour, NoBackground, CropTooLarge, NoSky };

    // Colour 0 red, 1 green, 2 blue.
    double Filter(int colour) const { return filter_.at(static_cast<std::size_t>(colour)); }
    int Crop() const noexcept { return crop_; }
    double Offset() const noexcept { return offset_; }
    std::array<int, 4> Background() const noexcept { return bkg_; }
    const std::array<double, 3>& Sigma() const noexcept { return sigma_; }
    const std::array<double, 3>& BkgMean() const noexcept { return bkgMean_; }
    const std::array<double, 3>& OffsetVal() const noexcept { return offsetVal_; }
    const std::array<double, 3>& FilterVal() const noexcept { return filterVal_; }
    bool Measured() const noexcept { return measured_; }

    void SetFilter(int colour, double value);
    // A changed crop asks for the crop-area statistics again.
    void SetCrop(int value);
    void SetOffset(double value);
    // Negative corners count as 0.
    void SetBackground(int left, int top, int right, int bottom);
    void ClearBackground();
    // The statistics of the crop area are measured again at the next check.
    void Invalidate() noexcept { calcStat_ = true; }

    // Spins step by value - delta x step.
    void OnFilterSpin(int colour, int delta) { SetFilter(colour, Filter(colour) - delta * 0.01); }
    void OnCropSpin(int delta) { SetCrop(crop_ - delta); }
    void OnOffsetSpin(int delta) { SetOffset(offset_ - delta); }
    static int FilterSliderPos(double value);
    static int OffsetSliderPos(double value);

    // The checks and the measurement before a preview (1) or at OK (0), on
    // the target's background rectangle 0 and the measured image (the
    // source, or the target while the source is empty).
    [[nodiscard]] Check CheckValues(const CZylImage& target, const CZylImage* source, bool preview);
    // The display levels of every plane of the target from plane 0 of the
    // source; nothing without a measurement.
    void AdjustLevel(CZylImage& target, const CZylImage& source) const;
    // Records "auto_stretch" and stretches the target from the source.
    void Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context) const;

    // "AutoStretch Filter=%g,%g,%g Background=%d,%d,%d,%d Crop=%d Offset=%g".
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // Values only; the caller sets the background rectangle and measures.
    void SetScriptParam(const std::string& params);
    ImageParameters HistoryParameters() const;
    void SetImageParameters(const ImageParameters& params);

private:
    std::array<double, 3> filter_{1.0, 1.0, 1.0};
    int crop_ = 0;
    double offset_ = 0.0;
    std::array<int, 4> bkg_{};
    std::array<double, 3> min_{}, mean_{}, sigma_{}, bkgMean_{}, offsetVal_{}, filterVal_{1.0, 1.0, 1.0};
    bool calcStat_ = true;
    bool measured_ = false;
    // The recorded absolute red offset of a history step, turned into the
    // percentage once σ is known.
    double pendingOffset_ = -1.0;
};

// The dialog without a window: the replay of an "AutoStretch" line.
class QORD01_CORE_EXPORT AutoStretchHost : public ImageDialogCore {
public:
    AutoStretchModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    // The message box of a failed check; none for a sky rectangle that the
    // crop leaves empty.
    static void Report(AutoStretchModel::Check check);

    AutoStretchModel model_;
    bool ready_ = false;
};

}  // namespace lumivex::dlg
