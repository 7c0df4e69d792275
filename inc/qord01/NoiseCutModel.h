// The noise reduction with brightness dialog without a toolkit: strength,
// blur radius and edge-extraction radius with their clamps, the background
// level from the histogram mode, the script line "ColorNoiseCut" (kept with
// its closing blank), the "denoise" step and the operation.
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

// The operation behind the dialog, so that tests can see its arguments.
class QORD01_CORE_EXPORT NoiseCutCalls {
public:
    virtual ~NoiseCutCalls();
    virtual void NoiseCut(CZylImage& target, double threshold, double radius, double weight, int laplacianRadius,
                          CZylImage* source, ImageProcExecuteContext* context, int showProgress);
};

class QORD01_CORE_EXPORT NoiseCutModel {
public:
    static constexpr const char* kCommand = "ColorNoiseCut";
    static constexpr const char* kOperation = "denoise";
    static constexpr const char* kSection = "Dialog\\ColorNoiseCut";
    enum class Field { Strength, Blur, Edge };

    double strength = 1.0;
    double blurRadius = 2.0;
    double edgeRadius = 3.0;
    double modeLevel = 40.0;

    static double Clamp(Field f, double v);
    double Value(Field f) const;
    // Slider positions: strength x 100, the radii, each cut toward zero.
    int SliderPos(Field f) const;

    void OnEdit(Field f, double v);
    // The delta is subtracted (the up arrow raises), x 0.01 for the strength.
    void OnSpin(Field f, int delta);
    void OnSlider(Field f, int pos);

    // "Strength" 1.0, "R" 2.0, "RW" 3.0.
    void UpdateRegistry(int save);
    // The histogram mode of plane 0 on 0..255 of plane 0's display range,
    // in single precision.
    static double ModeLevel(CZylImage& image);

    // "ColorNoiseCut Strength=%g Radius=%g EdgeRadius=%g " (closing blank kept).
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // The stored values first, then the line's keys over them (unclamped),
    // then the background level of the image when there is one.
    void SetScriptParam(const std::string& params, CZylImage* image);
    // "radius", "weight", "laplacian_radius"; missing ones read 0, unclamped.
    void SetImageParameters(const ImageParameters& params);
    ImageParameters HistoryParameters() const;
    int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int showProgress,
              NoiseCutCalls& calls) const;
};

// The dialog without a window: the replay of a "ColorNoiseCut" line.
class QORD01_CORE_EXPORT NoiseCutHost : public ImageDialogCore {
public:
    NoiseCutModel& Model() noexcept { return model_; }
    void SetCalls(NoiseCutCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param, GetImage().get()); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    NoiseCutModel model_;
    NoiseCutCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
