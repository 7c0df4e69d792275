// The blue halo and false colour removal dialog without a toolkit: the
// colour to remove (levels above each plane's display minimum), the
// tolerance in percent (0..200) and the strength (0..2) with their edit,
// spin and slider rules, the colour picked in the image, the script line
// "FalseColorCut" with its display text and read-back rules, the history
// parameters of "false_color_correction" and the operation.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <functional>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT FalseColorCutModel {
public:
    static constexpr const char* kCommand = "FalseColorCut";
    static constexpr const char* kOperation = "false_color_correction";
    static constexpr const char* kTitle = "青ハロ・偽色除去";
    static constexpr const char* kSection = "Dialog\\FalseColorCut";
    enum Field : int { kR = 0, kG = 1, kB = 2, kRange = 3, kStrength = 4 };

    std::array<int, 3> colour{};
    double range = 0.0;
    double strength = 0.0;
    int lastPickupX = -1, lastPickupY = -1;

    // The tolerance cut toward zero; the strength x 100 cut toward zero.
    static int RangeSliderPos(double range);
    static int StrengthSliderPos(double strength);
    // R, G, B unlimited; the tolerance clamped to [0, 200], the strength
    // to [0, 2].
    void OnEdit(Field f, double value);
    // The value minus the delta (the strength minus delta x 0.01), clamped
    // as the edits.
    void OnSpin(Field f, int delta);
    void OnSliderRange(int pos) { range = pos; }
    void OnSliderStrength(int pos) { strength = pos / 100.0; }

    // The image's pick-up point, when valid and new: the pixel in planes 0
    // to 2 minus each plane's display minimum, in single precision, cut
    // toward zero. False when nothing was taken.
    bool Pick(const CZylImage& image);

    // "FalseColorCut Color=%d,%d,%d Range=%g Strength=%g".
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // Read only for a colour target (colour says so).
    void SetScriptParam(const std::string& params, bool colourTarget);
    // Only the values the set holds; not clamped.
    void SetImageParameters(const ImageParameters& params);

    // The operation's call, kept apart so that it can be recorded.
    using Operation = std::function<void(CZylImage& target, int r, int g, int b, double threshold, double weight,
                                         CZylImage* source, ImageProcExecuteContext* context, int progress)>;
    static Operation Standard();
    void Apply(const Operation& op, CZylImage& target, CZylImage* source, ImageProcExecuteContext* context,
               int progress) const;
};

// The dialog without a window: the replay of a "FalseColorCut" line.
class QORD01_CORE_EXPORT FalseColorCutHost : public ImageDialogCore {
public:
    FalseColorCutModel& Model() noexcept { return model_; }
    void SetOperation(FalseColorCutModel::Operation op) { op_ = std::move(op); }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    FalseColorCutModel model_;
    FalseColorCutModel::Operation op_ = FalseColorCutModel::Standard();
};

}  // namespace lumivex::dlg
