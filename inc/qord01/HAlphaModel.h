// The solar H-alpha correction dialog without a toolkit: threshold,
// brightness, the automatic level and its factor with their clamps, the
// level preparation, the script line "HAlpha" with its display text and
// read-back rules, the "halpha_adjustment" step and the operation.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT HAlphaModel {
public:
    static constexpr const char* kCommand = "HAlpha";
    static constexpr const char* kOperation = "halpha_adjustment";
    static constexpr const char* kSection = "Dialog\\HAlpha";
    enum class Field { Threshold, Brightness, LevelMag };

    double threshold = 0.0;   // percent of the display range
    double brightness = 1.0;  // at the threshold
    int autoLevel = 1;
    double levelMag = 1.5;  // of the image maximum

    static double Clamp(Field f, double v);
    double Value(Field f) const;
    // Threshold: the value; brightness: x 100; both cut toward zero.
    int SliderPos(Field f) const;

    void OnEdit(Field f, double v);
    // The value minus delta x step (the up arrow raises it).
    void OnSpin(Field f, int delta);
    void OnSlider(Field f, int pos);

    void UpdateRegistry(int save);

    // "HAlpha Threshold=%g Brightness=%g AutoLevel=True|False LevelMag=%g".
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    // A step without "max_mag" reopens with the automatic level off.
    void SetImageParameters(const ImageParameters& params);
    ImageParameters HistoryParameters() const;

    // The display levels of the target: from the source's extremes times the
    // factor with the automatic level on, else the source's own levels.
    void PrepareLevels(CZylImage& target, CZylImage& source) const;
    int Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context, int progress) const;
};

// The dialog without a window: a "HAlpha" line prepares the levels and then
// corrects, as OK does.
class QORD01_CORE_EXPORT HAlphaHost : public ImageDialogCore {
public:
    HAlphaModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    HAlphaModel model_;
    bool replaying_ = false;
};

}  // namespace lumivex::dlg
