// The colour balance dialog without a toolkit: the red, green and blue
// amounts (percent of plane 0's display range), the script line
// "ColorBalance" with its display text and read-back rules, the history
// parameters of "color_balance" and the operation.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ColorBalanceModel {
public:
    static constexpr const char* kCommand = "ColorBalance";
    static constexpr const char* kOperation = "color_balance";
    static constexpr const char* kSection = "Dialog\\ColorBalance";
    static constexpr int kSliderMax = 200;
    static constexpr int kSliderTick = 100;

    void Reset() { values_.fill(0.0); }
    // Colour 0 red, 1 green, 2 blue.
    double Value(int colour) const { return values_.at(static_cast<std::size_t>(colour)); }
    // The value cut toward zero plus 100.
    static int SliderPos(double value);

    // Each clamps the amount to [-100, 100].
    void OnEdit(int colour, double value);
    // A delta below 1 steps up by one, else down.
    void OnSpin(int colour, int delta);
    void OnSlider(int colour, int pos);

    // "ColorBalance R=%g G=%g B=%g" (no trailing blank).
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    // Not clamped: a step's values are taken as recorded.
    void SetImageParameters(const ImageParameters& params);
    void Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int progress) const;

private:
    std::array<double, 3> values_{};
};

// The dialog without a window: the replay of a "ColorBalance" line.
class QORD01_CORE_EXPORT ColorBalanceHost : public ImageDialogCore {
public:
    ColorBalanceModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ColorBalanceModel model_;
};

}  // namespace lumivex::dlg
