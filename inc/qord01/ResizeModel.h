// The canvas size ("Resize", history step `resize`): the dialog's values,
// its script line, display text and history parameters, the window-less
// host that replays the line, and the mask questions and clean-up that the
// size-changing replays (resize, rotation, soft binning) share.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <cstdint>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ResizeModel {
public:
    static constexpr const char* kCommand = "Resize";
    static constexpr const char* kSection = "Dialog\\Resize";
    static constexpr const char* kOperation = "サイズ変更";
    // String 8122.
    static constexpr const char* kTooSmall = "幅と高さには1以上の値を入力してください。";

    int width = 0;
    int height = 0;
    int align = 4;  // CImgResize::Align
    std::uint32_t backColour = 0;

    // delta <= 0 adds one; never below 1.
    static int Spin(int value, int delta) noexcept;
    // FALSE, after string 8122, for a size below 1.
    [[nodiscard]] int Check() const;
    // The fill on the 0..255 scale: the colour's components, or for a grey
    // image its luminance 0.299 r + 0.587 g + 0.114 b in all three.
    std::array<float, 3> Fill(bool colour) const;

    std::string ScriptLine();
    static std::string ScriptToCmd(const std::string& script);
    // Missing sizes keep the image's; the background colour is asked of the
    // main window afterwards.
    void SetScriptParam(const std::string& param, int imageWidth, int imageHeight);
    void SetImageParameters(const ImageParameters& params);
    [[nodiscard]] int Run(CZylImage* image, CZylImage* undo, int progress) const;
};

// The questions before a replay that changes the image's geometry: the
// selection cleared, the own mask removed only on Yes, the images that take
// this one as their mask released only on Yes (1166, then 1167); FALSE
// skips the step.
QORD01_CORE_EXPORT int AskGeometryReplay(ImageDialogCore& dialog, const std::string& operation);
// After a replay that changed the size: the main window drops the masks
// and selection of the old size (1168).
QORD01_CORE_EXPORT void NotifySizeChanged(CLumivexDocInterface* doc);

class QORD01_CORE_EXPORT ResizeDialogHost : public ImageDialogCore {
public:
    ResizeDialogHost() { applyMask_ = 0; }
    ResizeModel& Model() noexcept { return model_; }
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int AfterScriptProc() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ResizeModel model_;
};

}  // namespace lumivex::dlg
