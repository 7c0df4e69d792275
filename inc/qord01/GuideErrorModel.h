// The guide-error canceller dialog without a toolkit: the kernel size, its
// angle, the black-rim suppression (Mul) and the strength, the script line
// "GuideErrorCanceller" with its readable text, the settings under
// "Dialog\GuideErrorCanceller", the history step "guide_error_correction"
// (which the operation records) and the call into
// CImgFilterMisc::GuideErrorCanceller. The window-less host
// (GuideErrorHost) replays "GuideErrorCanceller" lines.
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

class QORD01_CORE_EXPORT GuideErrorCalls {
public:
    virtual ~GuideErrorCalls();
    virtual void GuideErrorCanceller(CZylImage& target, double size, double angle, double brighter, double strength,
                                     CZylImage* source, ImageProcExecuteContext* context, int progress);
};

class QORD01_CORE_EXPORT GuideErrorModel {
public:
    static constexpr const char* kCommand = "GuideErrorCanceller";
    static constexpr const char* kOperation = "guide_error_correction";
    static constexpr const char* kSection = "Dialog\\GuideErrorCanceller";

    // The four values in their order of the controls' rows below.
    enum Value : int { kSize = 0, kAngle = 1, kStrength = 2, kMul = 3 };

    double size = 1.0;
    double angle = 0.0;
    double mul = 1.0;
    double strength = 1.0;

    double& Ref(int which);
    double Get(int which) const;

    void UpdateRegistry(int save);
    // Size 0..20, Angle -180..180, Mul and Strength 0..2.
    void Clamp();
    // value - delta × step (0.1, except 1 for the angle), then clamped.
    void Spin(int which, int delta);
    static int SliderPos(int which, double v);
    void Slide(int which, int pos);
    static int SliderMax(int which);

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    void SetImageParameters(const ImageParameters& params);

    // The operation receives Mul + 1.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            GuideErrorCalls& calls) const;
};

class QORD01_CORE_EXPORT GuideErrorHost : public ImageDialogCore {
public:
    GuideErrorModel& Model() noexcept { return model_; }
    void SetCalls(GuideErrorCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    GuideErrorModel model_;
    GuideErrorCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
