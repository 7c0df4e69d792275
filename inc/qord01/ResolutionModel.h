// The resampling to a new size ("Resolution", history step
// `change_resolution`): the sizes in pixels and percent with the width and
// height linkage, the spins, the script line, display text and history
// parameters, and the window-less host that replays the line.
//
// Every value a spin steps is first read back through its control's text
// ("%f" without trailing zeros), as the dialog reads its controls: so the
// percent steps land on 0.1 ... 1.0 and then whole numbers.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ResolutionModel {
public:
    static constexpr const char* kCommand = "Resolution";
    static constexpr const char* kOperation = "change_resolution";
    static constexpr const char* kQuestion = "解像度変更";
    static constexpr const char* kSection = "Dialog\\Resolution";
    static constexpr double kSt6 = 1.174;
    enum Aspect : int { kFix = 0, kFree = 1, kSt6Mode = 2, kD1x = 3 };
    enum Unit : int { kPixel = 0, kPercent = 1 };

    int imageWidth = 1;
    int imageHeight = 1;
    int width = 0;
    int height = 0;
    double percentWidth = 0.0;
    double percentHeight = 0.0;
    double aspect = 1.0;  // height / width when opened
    int mode = -1;
    int unit = -1;
    int method = -1;

    // The image's size, 100 %, and the aspect ratio taken from it.
    void Open(int w, int h);
    void SyncVal();
    void UpdateWidth();
    void UpdateHeight();
    // delta <= 0 steps up.
    void SpinWidth(int delta);
    void SpinHeight(int delta);
    static double SpinPercent(double value, int delta);

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& param);
    void SetImageParameters(const ImageParameters& params);
    // Records "change_resolution" with the dialog's parameters (percent ones
    // in percent) around the resampling.
    [[nodiscard]] int Run(CZylImage* image, CZylImage* undo, ImageProcExecuteContext* context, int progress) const;
};

class QORD01_CORE_EXPORT ResolutionDialogHost : public ImageDialogCore {
public:
    ResolutionDialogHost() { applyMask_ = 0; }
    ResolutionModel& Model() noexcept { return model_; }
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int AfterScriptProc() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ResolutionModel model_;
};

}  // namespace lumivex::dlg
