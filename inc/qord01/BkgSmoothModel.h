// The background smoothing dialog without a toolkit: the values by channel
// (entry 0 for all channels, 1..3 for red, green and blue), the script line
// "BgSmooth" with its display text and read-back rules, the parameters of
// the history step "background_smoothing" in both directions, the settings
// under "Dialog\BkgSmooth" and a pass through CImgFilterMisc::BkgSmooth.
//
// The window-less host (BkgSmoothHost) keeps one BkgSmoothModel.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT BkgSmoothModel {
public:
    static constexpr const char* kCommand = "BgSmooth";
    static constexpr const char* kOperation = "background_smoothing";
    static constexpr const char* kSection = "Dialog\\BkgSmooth";
    static constexpr double kStrengthMax = 50.0;
    using Array4 = std::array<double, 4>;

    // --- State (the dialog's members under their own names) ---
    double max = 0.0;       // data units, selected channel
    double buf = 0.0;       // levels of the 0..255 scale
    double strength = 0.0;  // 0..50
    int channel = -1;       // 0 all, 1..3 R, G, B
    Array4 maxCh{};         // data units
    Array4 maxLevelCh{};    // levels of the 0..255 scale
    Array4 bufCh{};
    Array4 strengthCh{};
    Array4 histLowCh{};
    Array4 histHighCh{};
    Array4 rangeLowCh{};
    Array4 rangeHighCh{};
    double maxLevel = 0.0;
    double histLow = 0.0;
    double histHigh = 0.0;

    // The line built from the state; per channel when the target has more
    // than two planes and its palette shows one channel. Trimmed.
    std::string ScriptLine(int planes, int paletteChannel) const;
    static std::string ScriptToCmd(const std::string& script);
    // Takes a line's parameters, measured on the image the pass reads;
    // returns the channel to hand to SetDispChannelPalette with the keep
    // flag (1 for the per-channel form, else 0).
    int SetScriptParam(const std::string& params, const CZylImage& measured);
    // Takes a history step's parameters (the maxima in data units).
    void SetImageParameters(const ImageParameters& params);
    // The three per-plane values of a pass: the R, G and B entries when a
    // channel is selected on a colour target, else the all-channel entry
    // three times; strengths limited to 0..50.
    void PassArrays(int planes, double maxs[3], double buffs[3], double strengths[3]) const;
    // The parameters the pass records, from the values in force.
    ImageParameters HistoryParameters(int planes) const;
    // One pass on the target (whole image or the context's part), with its
    // history step.
    void Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context, int progress) const;

    // Every channel's display range and histogram bounds from the image's
    // display levels (plane 0 for the all-channel entry).
    void SetRanges(const CZylImage& measured);

    // The settings of the section: "Max", "Buf" and "R" with the suffixes
    // "_RGB", "_R", "_G", "_B".
    void UpdateRegistry(int save);

    static double Limit(double s);

    // --- The window's value rules ---

    // An interactive opening on the measured image: each channel's
    // bounds and display range from its display levels, its maximum from
    // the stored level, within that range; the selected channel's values
    // shown.
    void Initialise(const CZylImage& measured, int paletteChannel);
    // The selected channel's values loaded from the arrays.
    void Select(int channelIndex);
    // The accepted range of the maximum: the pixel minimum of plane 0 cut
    // toward zero to its maximum + 0.5 cut toward zero.
    int dataMin = 0;
    int dataMax = 0;
    void MeasureData(const CZylImage& measured);
    // A shown maximum taken: false (nothing changed) outside the data
    // range; else the histogram bounds follow it, its level is computed
    // on the target's plane 0 and both are stored at the channel.
    bool TakeMax(const CZylImage& target, int paletteChannel);
    void TakeBuf(int paletteChannel);
    void TakeStrength(int paletteChannel);
    int ValueToPos(double v, int sliderRange) const;
    double PosToValue(int pos, int sliderRange) const;
};

// The dialog without a window: the workflow runner's replay of a
// "BgSmooth" line.
class QORD01_CORE_EXPORT BkgSmoothHost : public ImageDialogCore {
public:
    BkgSmoothModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CZylImage* Source() const;

    BkgSmoothModel model_;
};

}  // namespace lumivex::dlg
