// The self-flat dialog without a toolkit: the radius (0..100) and the clip
// level "LevelHigh" in pixel values, the histogram range with its zoom, the
// marker positions, the eyedropper's level pick, the script line
// "SelfFlat" with its display text and read-back rules, the history step
// "self_flat" in both directions and the runs of CImgSelfFlat (the flat
// made once per preview, the pieces, the final run with its step).
//
// Channel index 0 is plane 0 (brightness), 1..3 the planes 0..2 of a
// colour image. Every range here has its high above its low, so positions
// and fractions stay finite on images whose display levels are all equal.
//
// The window-less host (SelfFlatHost) replays a "SelfFlat" line.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT SelfFlatModel {
public:
    static constexpr const char* kCommand = "SelfFlat";
    static constexpr const char* kOperation = "self_flat";
    static constexpr const char* kSection = "Dialog\\SelfFlat";
    static constexpr double kRadiusDefault = 20.0;
    static constexpr double kRadiusMax = 100.0;
    static constexpr const char* kTooSmall =
        "画像（%d × %d ピクセル）が小さすぎるため、セルフフラット補正はできません。"
        "\n幅と高さがともに %d ピクセル以上の画像が必要です。";
    // The marker slider's release of its second thumb.
    static constexpr int kSecondThumbReleased = 4;
    using Array4 = std::array<double, 4>;

    // --- State ---
    double levelHigh = 0.0;
    double levelLow = 0.0;
    double midpoint = 0.0;
    double overallMin = 0.0;
    double overallMax = 0.0;
    double radius = kRadiusDefault;
    int channel = 0;
    double histLow = 0.0;
    double histHigh = 1.0;
    int histWidth = 256;
    Array4 dispMin{};
    Array4 dispMax{};
    Array4 histLowCh{};
    Array4 histHighCh{};

    // The histogram range of display levels min..max: low = min - 0.12
    // (max - min), high = max + 0.12 (max - low); one unit around the value
    // when that leaves no width.
    static void HistRange(double min, double max, double& low, double& high);
    // Overall minimum and maximum of the display levels over all planes and
    // the midpoint between them.
    void MeasureOverall(const CZylImage& target);
    // Each channel's levels and range (steps of an opening), level low and
    // the drawn range from channel 0.
    void TakeLevels(const CZylImage& target);
    // An opening: the levels, the overall bounds and, when interactive, the
    // radius 20 and LevelHigh at the midpoint.
    void Open(const CZylImage& target, bool interactive);

    // Radius / 100 and |LevelHigh - min| / |max - min| (1 for a zero
    // overall range).
    void GetParamForImgSelfFlat(double* radiusFraction, double* levelFraction) const;
    double PosToValue(int pos) const;
    int ValueToPos(double value) const;
    // -1 for a colour image (brightness), 0 for a grey one.
    int GetPlane(bool colour) const noexcept { return colour ? channel - 1 : channel; }

    // --- Value rules of the controls ---
    void TypeRadius(double v);
    // The up arrow's delta (below 1) raises.
    void SpinRadius(int delta);
    void TypeLevelHigh(double v);
    void SpinLevelHigh(int delta);
    void SlideRadius(int pos);
    // true when the notice moved LevelHigh (code 4 only).
    bool SlideMarker(int code, int pos);
    // The histogram range follows LevelHigh: true when it widened (zoom-out
    // and redraw follow).
    bool FollowLevel();
    void ZoomIn();
    void ZoomOut();
    // The eyedropper's level: the brightness at the decimals of
    // (plane 0's display range / 1024) / 10, read back; not clamped.
    static double PickedLevel(double brightness, double plane0Range);

    // --- Script line and history ---
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // A line's values measured on the target: radius clamped to 0..100,
    // LevelHigh to the overall bounds.
    void SetScriptParam(const std::string& params, const CZylImage& target);
    // A step's values: radius clamped to 0..100, LevelHigh as recorded.
    void SetImageParameters(const ImageParameters& params);
    ImageParameters HistoryParameters() const;

    // max(128, height / 16) x width in 64 bits, capped at the amount whose
    // band (amount x 2000 / width lines) spans the whole height.
    static int PreviewAmount(int width, int height);

    // --- Runs ---
    // The flat of a preview, made at its start from the source; 1 on
    // success, else 0 with no flat.
    [[nodiscard]] int MakeFlat(CZylImage& source);
    bool HasFlat() const noexcept { return flat_ != nullptr; }
    const float* FlatMeans() const noexcept { return means_; }
    // A preview piece: the target calibrated from the source with the flat.
    void PreviewPiece(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context);
    // The final run with its history step, committed only when the
    // operation succeeded; its result. A source smaller than the binning
    // (CImgSelfFlat::Fits) is not run: 0, and the user is told its size
    // (kTooSmall) rather than left to the memory message.
    [[nodiscard]] int Final(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context);

private:
    std::shared_ptr<CZylImage> flat_;
    float means_[3] = {0, 0, 0};
};

// The dialog without a window: the workflow runner's replay of a
// "SelfFlat" line.
class QORD01_CORE_EXPORT SelfFlatHost : public ImageDialogCore {
public:
    SelfFlatModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    SelfFlatModel model_;
};

}  // namespace lumivex::dlg
