// The state and rules of the tone-curve dialog without a toolkit: one curve
// set for a monochrome image, four for a colour one (0 all channels "RGB",
// 1..3 red, green, blue), each a curve array of the control's layout with
// its preset; the presets' tables, the direction pad's fine adjustment, the
// script line "ToneCurve" with its display text, the history parameters of
// "tone_curve_adjustment", the curve files and the operation at OK.
//
// Every rule that builds a table goes through an IToneCurveControl: the
// dialog window passes its widget, a replay a ToneCurveModel of its own.
#pragma once

#include "qord01_core/Export.h"

#include "qorcve/ToneCurveControl.h"

#include "qorcim/ImageParameters.h"
#include "qorimg/ImageProcExecuteContext.h"

#include <array>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex {
class ImageDialogCore;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ToneCurveDialogModel {
public:
    static constexpr const char* kCommand = "ToneCurve";
    static constexpr const char* kOperation = "tone_curve_adjustment";
    static constexpr const char* kSection = "Dialog\\ToneCurve";
    static constexpr const char* kFileId = "ToneCurve";
    static constexpr const char* kFileVersion = "4.0";
    static constexpr int kPresets = 5;
    // Direction pad words.
    enum Direction : int { kUp = 0, kDown = 1, kRight = 2, kLeft = 3 };

    // The set suffix of scripts and files: "RGB", "R", "G", "B".
    static const char* Suffix(int set);
    // The script word of a preset, "Linear" for an index outside 0..4.
    static const char* PresetWord(int preset);
    // The preset list's text of index 0..4.
    static const char* PresetText(int preset);

    // The sizes from the control, one or four sets, every preset LINEAR and
    // every set at its table.
    void Reset(IToneCurveControl& control, bool colour);

    bool Colour() const noexcept { return colour_; }
    int Sets() const noexcept { return colour_ ? 4 : 1; }
    int NumberOfData() const noexcept { return n_; }
    int MaxPoints() const noexcept { return p_; }
    int Channel() const noexcept { return channel_; }
    void SetChannel(int set) { channel_ = (set >= 0 && set < Sets()) ? set : 0; }
    int Preset(int set) const { return preset_[std::size_t(set)]; }
    void SetPreset(int set, int preset) { preset_[std::size_t(set)] = preset; }
    std::vector<float>& Curve(int set) { return curve_[std::size_t(set)]; }
    const std::vector<float>& Curve(int set) const { return curve_[std::size_t(set)]; }
    int PointCount(int set) const;
    float PointX(int set, int k) const { return curve_[std::size_t(set)][std::size_t(n_ + 1 + k)]; }
    float PointY(int set, int k) const { return curve_[std::size_t(set)][std::size_t(n_ + 1 + p_ + k)]; }
    // Exactly the two points (0, 0) and (1, 1).
    bool AtPreset(int set) const;

    // The set's array becomes its preset's table with the two end points,
    // and the control takes it.
    void SetPresetCurve(int set, IToneCurveControl& control);
    // The control's curve into the set (after the user edited it).
    void ReadBack(int set, const IToneCurveControl& control);
    // The control shows the set's stored table with its points.
    void Show(int set, IToneCurveControl& control);
    // The fine adjustment of the current set by one press; false for a word
    // that is no direction.
    bool DirectionPad(int direction, IToneCurveControl& control);

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& line);
    // The sets from a line's parameter text; colour decides one or four.
    void SetScriptParam(const std::string& param, bool colour, IToneCurveControl& control);

    ImageParameters HistoryParameters() const;
    void SetImageParameters(const ImageParameters& params, IToneCurveControl& control);

    // The tables through the target (four for colour, one otherwise), with
    // one "tone_curve_adjustment" step; 1 when the operation ran.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final) const;

    // Curve files: the sets' sections of the base's parameter file. A file
    // that cannot be written is left as it was, its box shown (false).
    [[nodiscard]] bool WriteFile(ImageDialogCore& base, const std::string& path) const;
    enum class FileResult { Read, Refused };
    // A file of another owner or kind, or of a newer version, changes nothing.
    [[nodiscard]] FileResult ReadFile(ImageDialogCore& base, const std::string& path, IToneCurveControl& control);

private:
    void SetPoints(int set, const std::vector<float>& x, const std::vector<float>& y, IToneCurveControl& control);

    bool colour_ = true;
    int n_ = 0;
    int size_ = 0;
    int p_ = 0;
    int channel_ = 0;
    std::array<int, 4> preset_{};
    std::array<std::vector<float>, 4> curve_;
};

}  // namespace lumivex::dlg
