// Rotation by any angle ("Rotate", history steps `rotate`, `rotate90`,
// `rotate180`): the dialog's values, its script line, display text and
// history parameters, and the window-less host that replays the line.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <cstdint>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT RotateModel {
public:
    static constexpr const char* kCommand = "Rotate";
    static constexpr const char* kSection = "Dialog\\Rotate";
    // The main window writes its background colour to the int at wParam.
    static constexpr std::uint32_t kGetBackColor = 1152;
    // The method a line or history without a usable one takes.
    static constexpr int kFallbackMethod = 1;  // bicubic

    double angle = 0.0;
    int direction = 0;  // 0 clockwise, 1 counter-clockwise
    int keepSize = 0;
    int method = -1;  // CInterp::Method
    std::uint32_t backColour = 0;

    // Negative for counter-clockwise (0 stays 0); positive turns clockwise.
    double SignedAngle() const noexcept { return direction == 1 && angle != 0.0 ? -angle : angle; }
    // delta <= 0 adds one degree; kept within -360..360.
    void Spin(int delta) noexcept;

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // The background colour is asked of the main window afterwards.
    void SetScriptParam(const std::string& param);
    void SetImageParameters(const ImageParameters& params);
    void UpdateRegistry(int save);
    // Exactly 90, -90 and 180 take the quarter and half turns (size, colour
    // and interpolation ignored); every other angle the interpolating path.
    [[nodiscard]] int Run(CZylImage* image, CZylImage* undo, int progress) const;
};

class QORD01_CORE_EXPORT RotateDialogHost : public ImageDialogCore {
public:
    RotateDialogHost() { applyMask_ = 0; }
    RotateModel& Model() noexcept { return model_; }
    void SetScriptParam(std::string& param) override;
    // The mask questions of a geometry change ("画像回転").
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    RotateModel model_;
};

}  // namespace lumivex::dlg
