// The pseudo-colour dialog without a toolkit: the interval, palette and
// repeat count, the script line "PseudoColor" with its display text and
// read-back rules, the parameters of the history step "pseudo_color", the
// slider and shown-range rules of the histogram, and a pass through
// CImgFalseColor::Do on a target made colour first.
//
// The window-less host (PseudoColorHost) keeps one PseudoColorModel.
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

class QORD01_CORE_EXPORT PseudoColorModel {
public:
    static constexpr const char* kCommand = "PseudoColor";
    static constexpr const char* kOperation = "pseudo_color";
    static constexpr const char* kSection = "Dialog\\FalseColor";
    // The operation's name in the mask question.
    static constexpr const char* kTitle = "疑似カラー";
    static constexpr int kPalettes = 6;

    // --- State (the dialog's members under their own names) ---
    double min = 0.0;
    double max = 0.0;
    int repeat = 1;
    int palette = -1;
    double rangeMin = 0.0;
    double rangeMax = 0.0;
    int histWidth = 256;
    double minGap = 0.0;

    // The script word of a palette index; "Rainbow1" outside 1..5.
    static const char* PaletteWord(int index);
    // The combo text of a palette index (0..5).
    static const char* PaletteText(int index);
    // The index of a script word without regard to case; 0 for any other.
    static int PaletteOfWord(const std::string& word);

    // PseudoColor Min=%g Max=%g Palette=word Repeat=%d, trimmed.
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // A line's parameters; the levels default to the target's display
    // levels of plane 0, the repeat to 1 (below 2 gives 1).
    void SetScriptParam(const std::string& params, const CZylImage& target);
    // A history step's parameters; a palette that is missing or not a
    // PseudoColorPalette value gives 0.
    void SetImageParameters(const ImageParameters& params);

    // Message numbers of a refused OK (0 when the values are accepted).
    enum : int { kRepeatTooSmall = 8129, kMinNotBelowMax = 8131 };
    [[nodiscard]] int CheckValues() const;

    // The opening on the target: the shown range from the display levels
    // of plane 0 and, for a fresh dialog, the interval too with palette 0
    // and repeat 1.
    void Open(const CZylImage& target, bool fresh, int width);
    // After a change of the interval: the shown range widened to hold it
    // (true when it changed, so the histogram is drawn again) and the
    // slider's gap recomputed.
    bool Widen();
    void UpdateGap();
    int ValueToPos(double v) const;
    double PosToValue(int pos) const;
    // The thumbs and spins, each kept apart from the other end by the gap.
    void SlideMin(int pos);
    void SlideMax(int pos);
    void SpinMin(int delta);
    void SpinMax(int delta);
    static int SpinRepeat(int value, int delta);
    // The shown range: half as wide around the interval's middle without
    // cutting it, or 0.2 of its width wider on each side.
    void ZoomIn();
    void ZoomOut();
    bool CanZoomIn() const;
    bool CanZoomOut() const;
    // An eyedropper sample rounded to the decimals of a tenth of a 1024-bin
    // step of the target's display range.
    static double PickedLevel(double value, const CZylImage& target);

    // One pass: for an empty interval the pass rectangle is the source's pixels
    // again (a grey source on every plane); else the target made colour
    // and mapped from the source.
    void Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context, int progress) const;
};

// The dialog without a window: the workflow runner's replay of a
// "PseudoColor" line, with the mask question before it.
class QORD01_CORE_EXPORT PseudoColorHost : public ImageDialogCore {
public:
    PseudoColorModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int AfterScriptProc() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    PseudoColorModel model_;
};

// The questions around a replay on an image that others take as their
// mask: 1166 asks (FALSE for No), 1167 releases them on Yes; 1155 after
// the replay refreshes the display.
QORD01_CORE_EXPORT int AskMaskUsers(CLumivexDocInterface* doc, const char* operation);
QORD01_CORE_EXPORT void NotifyColourChanged(CLumivexDocInterface* doc);

}  // namespace lumivex::dlg
