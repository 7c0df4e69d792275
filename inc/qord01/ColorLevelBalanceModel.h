// The colour level balance dialog without a toolkit: the red, green and
// blue factors (0..2) that divide the reference display ranges, the
// automatic white balance last applied, the script line
// "ColorLevelBalance" with its display text and read-back rules, and the
// step "color_level_balance" that changes only display levels.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/ImageDialogCore.h"

#include <array>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ColorLevelBalanceModel {
public:
    static constexpr const char* kCommand = "ColorLevelBalance";
    static constexpr const char* kOperation = "color_level_balance";
    static constexpr const char* kSection = "Dialog\\ColorLevelBalance";
    static constexpr int kSliderMin = 50;
    static constexpr int kSliderMax = 150;
    static constexpr int kSliderTick = 100;
    static constexpr const char* kNone = "none";
    static constexpr const char* kMode = "mode";
    static constexpr const char* kAverage = "Average";

    void Reset() { factors_.fill(1.0); }
    double Factor(int colour) const { return factors_.at(static_cast<std::size_t>(colour)); }
    const std::string& Method() const noexcept { return method_; }
    void SetMethod(std::string method) { method_ = std::move(method); }
    // The factor times 100 cut toward zero (the slider shows 50..150 only).
    static int SliderPos(double factor);

    // Each clamps the factor to [0, 2].
    void OnEdit(int colour, double value);
    // A delta below 1 steps up by 0.01, else down.
    void OnSpin(int colour, int delta);
    void OnSlider(int colour, int pos);

    // The display minimum and maximum of planes 0..2 (three planes needed).
    void TakeReference(const CZylImage& image);
    float RefMin(int plane) const { return ref_.at(static_cast<std::size_t>(plane)); }
    float RefMax(int plane) const { return ref_.at(static_cast<std::size_t>(plane) + 3); }

    // "ColorLevelBalance WhiteBalance=%s R=%g G=%g B=%g" (no trailing blank).
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    // The white balance the method names on the image; false for "none" or
    // any other text.
    bool ApplyWhiteBalance(CZylImage& image) const;
    // The source's planes get the reference levels, the target the
    // source's ranges divided by the factors; records the step.
    void Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context, int progress) const;

private:
    std::array<double, 3> factors_{1.0, 1.0, 1.0};
    std::string method_ = kNone;
    std::array<float, 6> ref_{};
};

// The dialog without a window: the replay of a "ColorLevelBalance" line.
// An image of fewer than three planes is refused (FALSE, nothing changed).
class QORD01_CORE_EXPORT ColorLevelBalanceHost : public ImageDialogCore {
public:
    ColorLevelBalanceModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ColorLevelBalanceModel model_;
    bool copied_ = false;
};

// The first processing copies the source into the document image; false
// when the copy failed. Shared by the window and the host.
QORD01_CORE_EXPORT bool CopySourceOnce(CZylImage& target, const CZylImage* source, bool& copied);

}  // namespace lumivex::dlg
