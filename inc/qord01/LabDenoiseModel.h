// The luminance and colour noise reduction dialog without a toolkit: the
// two strengths (0..100), the Lab planes of the source made once per
// dialog with the trimmed L range, the script line "LabDenoise" with its
// readable text, the history step "lab_denoise" that the dialog records
// itself, the settings under "Dialog\LabDenoise" and the call into
// CImgFilterMisc::LabDenoise. The window-less host (LabDenoiseHost)
// replays "LabDenoise" lines.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <cmath>
#include <memory>
#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT LabDenoiseCalls {
public:
    virtual ~LabDenoiseCalls();
    virtual void LabDenoise(CZylImage& target, double lBlur, double abBlur, double lMin, double lMax, CZylImage* source,
                            CZylImage* lab, ImageProcExecuteContext* context, int progress);
};

class QORD01_CORE_EXPORT LabDenoiseModel {
public:
    static constexpr const char* kCommand = "LabDenoise";
    static constexpr const char* kOperation = "lab_denoise";
    static constexpr const char* kSection = "Dialog\\LabDenoise";

    double lBlur = 0.0;
    double abBlur = 0.0;
    std::shared_ptr<CZylImage> lab;
    double lMin = 0.0;
    double lMax = 0.0;

    // "LBlurR", and "AbBlurR" only for a colour image.
    void UpdateRegistry(int save, bool colour);
    static double Clamp(double v);
    // The stored value stepped by 0.1 (a delta below 1 raises it).
    static double Spin(double held, int delta);
    static int SliderPos(double v) { return static_cast<int>(std::trunc(v * 100.0)); }
    static double FromSlider(int pos) { return pos / 100.0; }

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    void SetImageParameters(const ImageParameters& params);

    // The Lab planes of the source and their L range, once.
    void Prepare(CZylImage& source);
    ImageParameters HistoryParameters() const;
    // The run inside the dialog's own history record.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            LabDenoiseCalls& calls);
};

class QORD01_CORE_EXPORT LabDenoiseHost : public ImageDialogCore {
public:
    LabDenoiseModel& Model() noexcept { return model_; }
    void SetCalls(LabDenoiseCalls* calls) noexcept { calls_ = calls; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    LabDenoiseModel model_;
    LabDenoiseCalls* calls_ = nullptr;
    bool read_ = false;
};

}  // namespace lumivex::dlg
