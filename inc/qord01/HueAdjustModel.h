// The hue adjustment dialog without a toolkit: the hue (-180..180), range
// (0..180) and adjustment (-90..90) in degrees with their edit, spin and
// slider rules, the pick of a hue from the eyedropper, the script line
// "HueAdjustment" with its display text and read-back rules, the history
// parameters of "hue_adjustment" and the operation.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT HueAdjustModel {
public:
    static constexpr const char* kCommand = "HueAdjustment";
    static constexpr const char* kOperation = "hue_adjustment";
    static constexpr const char* kTitle = "色相補正";
    // Shared with the colour balance dialog (its position and preview too).
    static constexpr const char* kSection = "Dialog\\ColorBalance";

    enum Field : int { kHue = 0, kAdjust = 1, kRange = 2 };

    double hue = 0.0;
    double range = 90.0;
    double adjust = 0.0;

    void Reset() { hue = 0.0, range = 90.0, adjust = 0.0; }
    double Get(Field f) const;

    // Hue slider 0..360 (hue cut toward zero + 180), adjust 0..180 (+ 90),
    // range 0..180 (cut toward zero).
    static int SliderPos(Field f, double value);
    static int SliderMax(Field f) { return f == kHue ? 360 : 180; }
    // The tick of the hue and adjust sliders; none (-1) for the range.
    static int SliderTick(Field f) { return f == kHue ? 180 : f == kAdjust ? 90 : -1; }

    // Each clamps the field to its range.
    void OnEdit(Field f, double value);
    // A delta of 0 or below adds 1, a positive one subtracts 1.
    void OnSpin(Field f, int delta);
    void OnSlider(Field f, int pos);

    // A picked hue in [0, 360): above 180 it becomes h - 360, then it is
    // rounded down to tenths of a degree. Not clamped.
    static double PickedHue(double h);

    // "HueAdjustment Hue=%g Range=%g Adjust=%g".
    std::string ScriptLine() const;
    // The command word by the caption first, then the keys in order.
    static std::string ScriptToCmd(const std::string& script);
    // Not clamped; missing keys take the defaults 0, 90 and 0.
    void SetScriptParam(const std::string& params);
    // "hue", "range" and "adjust" as float64, 0 otherwise; not clamped.
    void SetImageParameters(const ImageParameters& params);
    void Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context, int progress) const;

private:
    double& Ref(Field f);
};

// The dialog without a window: the replay of a "HueAdjustment" line.
class QORD01_CORE_EXPORT HueAdjustHost : public ImageDialogCore {
public:
    HueAdjustModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    HueAdjustModel model_;
};

}  // namespace lumivex::dlg
