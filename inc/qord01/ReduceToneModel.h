// The tone reduction dialog without a toolkit: the number of tones (1 to
// 256), the script line "Degradation" with its display text and read-back
// rules, the "posterize" step's parameter and the operation.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ReduceToneModel {
public:
    static constexpr const char* kCommand = "Degradation";
    static constexpr const char* kOperation = "posterize";
    static constexpr const char* kSection = "Dialog\\ReduceTone";
    static constexpr int kMinTone = 1;
    static constexpr int kMaxTone = 256;

    int Tone() const noexcept { return tone_; }
    static int Clamp(int tone);

    // Settings "Tone" (default 256); a stored value out of range reads
    // clamped.
    void UpdateRegistry(int save);

    void OnEdit(int tone) { tone_ = Clamp(tone); }
    // A delta below 1 steps up by one, else down.
    void OnSpin(int delta);

    // "Degradation Gradation=%d" (trailing blank trimmed).
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // "Gradation" (default 256), clamped.
    void SetScriptParam(const std::string& params);
    // "step" as int32, clamped like a script's: a missing step (read as 0), a
    // negative or an oversized one never reaches the operation unchecked.
    void SetImageParameters(const ImageParameters& params);
    void Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int progress) const;

private:
    int tone_ = kMaxTone;
};

// The dialog without a window: the replay of a "Degradation" line.
class QORD01_CORE_EXPORT ReduceToneHost : public ImageDialogCore {
public:
    ReduceToneModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ReduceToneModel model_;
};

}  // namespace lumivex::dlg
