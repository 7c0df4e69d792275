// The brightness and contrast dialog without a toolkit: the values by
// channel (entry 0 for all channels, 1..3 for red, green and blue), the
// shown pair of the selected channel, the slider positions, the script line
// "BrightCont" with its display text and read-back rules, the history
// parameters of "brightness_adjustment" and the operation itself.
//
// The Qt face (qord01/qt/DlgBright.h) and the window-less host
// (BrightContHost) both keep one BrightContModel.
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

class QORD01_CORE_EXPORT BrightContModel {
public:
    static constexpr const char* kCommand = "BrightCont";
    static constexpr const char* kOperation = "brightness_adjustment";
    static constexpr const char* kSection = "Dialog\\Bright";
    static constexpr double kMin = -100.0;
    static constexpr double kMax = 100.0;
    static constexpr int kSliderMax = 200;
    static constexpr int kSliderTick = 100;
    enum class Field { Bright, Contrast };

    // Every value 0 (a fresh dialog).
    void Reset();
    int Channel() const noexcept { return channel_; }
    double Bright() const noexcept { return bright_; }
    double Contrast() const noexcept { return contrast_; }
    double Shown(Field field) const noexcept { return field == Field::Bright ? bright_ : contrast_; }
    double BrightCh(int i) const { return brightCh_.at(static_cast<std::size_t>(i)); }
    double ContrastCh(int i) const { return contrastCh_.at(static_cast<std::size_t>(i)); }
    double Average() const noexcept { return average_; }
    void SetAverage(double average) noexcept { average_ = average; }

    // The channel the palette shows at initialisation; the shown values
    // come from its entries.
    void InitChannel(int channel);
    // Slider positions: after a change the value cut toward zero plus 100,
    // at initialisation the value plus 100 cut toward zero (they differ for
    // negative fractions).
    static int SliderPos(double value);
    static int InitSliderPos(double value);

    // --- Handlers; each clamps to [-100, 100] and stores the value into
    // the selected channel's entry. ---
    void OnEdit(Field field, double value);
    // delta <= 0 steps up by one, a positive delta down.
    void OnSpin(Field field, int delta);
    void OnSlider(Field field, int pos);
    // Another channel: true when it differs, the shown values then loaded.
    bool ChangePlane(int channel);

    // --- Script, history, operation ---

    // The single form with entry 0, or, on a colour image whose palette
    // shows one channel, the per-channel form with entries 1..3; no
    // trailing blank.
    std::string ScriptLine(bool colour, int paletteChannel) const;
    static std::string ScriptToCmd(const std::string& script);
    // A comma anywhere is the per-channel form. Returns the channel to
    // hand to SetDispChannelPalette with the keep flag (1 per channel, 0
    // for all channels).
    int SetScriptParam(const std::string& params, bool colour);
    void SetImageParameters(const ImageParameters& params);
    // The operation's brightness and contrast of the three planes.
    void Arrays(float brightness[3], float contrast[3]) const;
    // The mean level on the 0..256 scale: plane 0, or the mean of the three
    // colour planes.
    static double MeanLevel(CZylImage& image);
    // CImgBright::Do on the target from the source; records the step.
    void Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int progress) const;

private:
    static double Clamp(double value);
    void Store(Field field, double value);

    int channel_ = -1;
    double bright_ = 0.0;
    double contrast_ = 0.0;
    std::array<double, 4> brightCh_{};
    std::array<double, 4> contrastCh_{};
    double average_ = 0.0;
};

// The dialog without a window: the workflow runner's replay of a
// "BrightCont" line.
class QORD01_CORE_EXPORT BrightContHost : public ImageDialogCore {
public:
    BrightContModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    BrightContModel model_;
};

}  // namespace lumivex::dlg
