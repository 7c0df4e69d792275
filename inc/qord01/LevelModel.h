// The state and rules of the level dialog without a toolkit: four level
// slots (0 the linked RGB levels, 1..3 red, green and blue), the values the
// edits, thumbs and spins change, the histogram range shown, the script
// line "Level" with its display text, the history parameters of
// "set_level" and the display levels it gives the image.
//
// The Qt face (qord01/qt/DlgLevel.h) and the window-less host
// (LevelDialogHost) both keep one LevelModel and forward every control's
// change to it.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameters.h"

#include <array>
#include <string>
#include <vector>

class CZylImage;
class CPrcSpuit;

namespace lumivex::dlg {

struct LevelSlot {
    double min = 0.0;
    double max = 0.0;
    double gamma = 1.0;
    double hstStart = 0.0;
    double hstEnd = 0.0;
};

class QORD01_CORE_EXPORT LevelModel {
public:
    static constexpr const char* kCommand = "Level";
    static constexpr const char* kOperation = "set_level";
    static constexpr const char* kSection = "Dialog\\Level";
    // Thumbs of the slider.
    static constexpr int kThumbMin = 1;
    static constexpr int kThumbMax = 2;
    static constexpr int kThumbGamma = 4;
    // Fields of the edits and spins.
    enum class Field { Min, Max, Gamma };

    // The levels of the image when the dialog opens: the slots, their
    // histogram ranges, the channel shown and the snapshot of the slots.
    // With keepSlots (a script being edited) the slots keep their values
    // and only get their ranges.
    void Init(const CZylImage& image, int channel, int binCount, bool keepSlots = false);
    // The same from plain values (monochrome: one plane).
    void InitLevels(bool colour, const std::array<double, 3>& mins, const std::array<double, 3>& maxs,
                    const std::array<double, 3>& gammas, int channel, int binCount, bool keepSlots = false);

    bool IsColour() const noexcept { return colour_; }
    void SetColour(bool colour) noexcept { colour_ = colour; }
    int Channel() const noexcept { return channel_; }
    const LevelSlot& Slot(int i) const { return slots_.at(static_cast<std::size_t>(i)); }
    LevelSlot& SlotRef(int i) { return slots_.at(static_cast<std::size_t>(i)); }
    double LevelMin() const noexcept { return levelMin_; }
    double LevelMax() const noexcept { return levelMax_; }
    double Gamma() const noexcept { return gamma_; }
    double MaxField() const noexcept { return useRange_ ? levelMax_ - levelMin_ : levelMax_; }
    double HstStart() const noexcept { return hstStart_; }
    double HstEnd() const noexcept { return hstEnd_; }
    int BinCount() const noexcept { return bins_; }
    double SliderGap() const noexcept { return gap_; }
    bool UseRange() const noexcept { return useRange_; }
    void SetUseRange(bool on) noexcept { useRange_ = on; }
    bool PerChannelApply() const noexcept { return perChannel_; }
    void SetPerChannelApply(bool on) noexcept { perChannel_ = on; }
    // The plane the histogram and the eyedropper use: -1 for RGB on a
    // colour image.
    int Plane() const noexcept { return colour_ ? channel_ - 1 : channel_; }

    // --- Value mappings ---
    int ValueToPos(double value) const;
    double PosToValue(int pos) const;
    static double ValueToPos4(double gamma);
    double Pos4ToValue(int pos) const;

    // --- Handlers: each stores the current values into the current slot
    // and widens the histogram range to the levels; true when the
    // histogram range changed (the histogram must be recomputed). ---
    bool OnThumb(int thumb, int pos);
    bool OnEditChanged(Field field, double value);
    // delta <= 0 steps up; the modifiers are not used by this dialog.
    bool OnSpin(Field field, int delta, unsigned modifiers = 0);
    // The range check box; the maximum field follows.
    void OnUseRange(bool on) { useRange_ = on; }
    // Another channel; true when the histogram range changed.
    bool ChangePlane(int channel);
    void ZoomIn();
    void ZoomOut();
    bool CanZoomIn() const { return (hstEnd_ - hstStart_) > (levelMax_ - levelMin_); }
    bool CanZoomOut() const { return ValueToPos(levelMin_) + 10 < ValueToPos(levelMax_); }
    // The current values into the current slot, the range widened.
    bool UpdateVal();
    // Slot 0 and the channel slots take the image's levels (after an
    // automatic level or white balance on the image).
    void TakeImageLevels(const CZylImage& image);

    // The eyedropper's picks for the minimum (slot 7) and the maximum
    // (slot 8): the brightness in the RGB view, else the channel's value,
    // rounded to the step the level width of plane 0 gives (width / 1024 /
    // 10). A pick on the wrong side of the other level changes nothing and
    // gives its message. Both slots are cleared. The messages, in order.
    static constexpr int kSpuitMin = 7;
    static constexpr int kSpuitMax = 8;
    static constexpr const char* kMinNotBelowMax = "レベル最小値にはレベル最大値よりも小さな値を指定してください。";
    static constexpr const char* kMaxNotAboveMin = "レベル最大値にはレベル最小値よりも大きな値を指定してください。";
    std::vector<std::string> OnDialogSpuit(CPrcSpuit& spuit, double planeZeroLevelRange);

    // --- Script, history, result ---

    // "Level Min=.. Max=.. Gamma=.. " (ends in one blank).
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    // With a window the snapshot decides between plain values and arrays
    // of four; without one a colour image always gets arrays of four.
    ImageParameters HistoryParameters(bool hasWindow) const;
    void SetImageParameters(const ImageParameters& params);
    // The display levels onto the image (ImageProc); false when the levels
    // tested are not in order (nothing applied).
    bool Apply(CZylImage& image) const;
    // The slots still hold the snapshot of initialisation.
    bool ChannelSlotsUnchanged() const;

private:
    void LoadSlot();
    double ComputeGap() const;
    void SetRange(LevelSlot& s) const;

    bool colour_ = false;
    int channel_ = 0;
    int bins_ = 256;
    std::array<LevelSlot, 4> slots_{};
    std::array<LevelSlot, 4> snap_{};
    double levelMin_ = 0.0, levelMax_ = 0.0, gamma_ = 1.0;
    double hstStart_ = 0.0, hstEnd_ = 0.0;
    double gap_ = 0.0;
    bool useRange_ = false;
    bool perChannel_ = false;
};

// Commits the level step on the image, or, with "History\Simplify" on,
// merges it into a directly preceding "set_level" step (new parameters,
// new id; equal ones leave the node). A committer that does not allow
// recording is never merged.
QORD01_CORE_EXPORT void CommitLevelStep(CZylImage& image, ImageHistoryCommitter& step, const ImageParameters& params,
                                        bool simplify);
// "History\Simplify", default on.
QORD01_CORE_EXPORT bool ReadHistorySimplify();

}  // namespace lumivex::dlg
