// The non-local-means denoise dialog without a toolkit: the strength
// (0.1..50), the brightness threshold in percent below which pixels are
// denoised, the blur radius of that mask, the mask display of the preview,
// the script line "NlMeansDenoise" with its readable text, the settings
// under "Dialog\NlMeansDenoise", the history step "nl_means_denoise" that
// the dialog records itself and the call into CImgFilterMisc::NlMeansDenoise.
// The window-less host (NlMeansHost) replays "NlMeansDenoise" lines.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"
#include "qorimg/ZylColor.h"

#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT NlMeansCalls {
public:
    virtual ~NlMeansCalls();
    virtual void NlMeansDenoise(CZylImage& target, double strength, double threshold, double radius, int showMask,
                                int overlay, CZylImage* source, const CRect* rect, int progress);
};

class QORD01_CORE_EXPORT NlMeansModel {
public:
    static constexpr const char* kCommand = "NlMeansDenoise";
    static constexpr const char* kOperation = "nl_means_denoise";
    static constexpr const char* kSection = "Dialog\\NlMeansDenoise";
    enum Value : int { kStrength = 0, kThreshold = 1, kRadius = 2 };

    double strength = 0.1;
    double threshold = 100.0;
    double radius = 0.0;
    int showMask = 0;
    int overlay = 0;

    double& Ref(int which);
    // "H", "BrightnessThreshold", "BrightnessBlurRadius" (not "Halide").
    void UpdateRegistry(int save);
    // Strength 0.1..50, threshold 0..100, radius 0..50.
    void Clamp();
    // The value held stepped by 0.1 (a delta below 1 raises it), clamped.
    void Spin(int which, int delta);
    static int SliderPos(double v);
    // The strength slider's left end gives 0.1, the lower end of its range.
    void Slide(int which, int pos);
    // The overlay box is usable only while the mask is shown.
    bool OverlayEnabled() const { return showMask != 0; }

    // The line keeps its trailing blank.
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // Reads the stored settings first, so that absent keys keep them.
    void SetScriptParam(const std::string& params);
    void SetImageParameters(const ImageParameters& params);
    ImageParameters HistoryParameters() const;

    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            NlMeansCalls& calls) const;
};

class QORD01_CORE_EXPORT NlMeansHost : public ImageDialogCore {
public:
    NlMeansModel& Model() noexcept { return model_; }
    void SetCalls(NlMeansCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    NlMeansModel model_;
    NlMeansCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
