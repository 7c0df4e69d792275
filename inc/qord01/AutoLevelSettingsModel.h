// The automatic-level settings dialog without a toolkit: the method radios,
// the shadow and highlight values of each method as the settings of
// CPrcAutoLevel hold them (the ratio method shown in percent), the colour
// mode, the colour-adjust box (showing the inverse of the stored value),
// the labels per method, the edit and spin limits and the checks of Run
// and OK.
#pragma once

#include "qord01_core/Export.h"

#include <string>

namespace lumivex::dlg {

class QORD01_CORE_EXPORT AutoLevelSettingsModel {
public:
    // The radios' order.
    enum Radio : int { kHistogram = 0, kMedian = 1, kRatio = 2 };
    enum class Field { Shadow, Highlight };
    static constexpr const char* kDefaultSection = "PrcAutoLevel";
    static constexpr const char* kWindowSection = "Dialog\\AutoLevel";

    struct Labels {
        const char* shadow;
        const char* highlight;
        const char* unit;
        bool colourAdjustEnabled;
    };

    // The settings section: the default one, or the channel palette's.
    explicit AutoLevelSettingsModel(std::string section = kDefaultSection) : section_(std::move(section)) {}

    static int MethodOfRadio(int radio);
    // MEAN, ALL and unknown methods show as the ratio radio.
    static int RadioOfMethod(int method);
    static Labels LabelsOf(int radio);

    // The stored method with its values.
    void Load();
    // Another radio: that method's stored values (unsaved edits dropped).
    void SelectMethod(int radio);
    // The settings' defaults (ratio method), then shown as at start.
    [[nodiscard]] bool Reset();
    [[nodiscard]] bool Save() const;

    void OnEdited(Field field, double value);
    // delta <= 0 adds the step (0.05 with the median method, else 0.1).
    void OnSpin(Field field, int delta);

    // The message that refuses Run (median method) or OK (ratio method);
    // empty when the values pass.
    std::string RunRefusal() const;
    std::string OkRefusal() const;

    const std::string& Section() const noexcept { return section_; }
    int Radio() const noexcept { return radio_; }
    double Shadow() const noexcept { return shadow_; }
    double Highlight() const noexcept { return highlight_; }
    int ColourMode() const noexcept { return colourMode_; }
    void SetColourMode(int mode) noexcept { colourMode_ = mode; }
    bool ColourAdjust() const noexcept { return colourAdjust_; }
    void SetColourAdjust(bool on) noexcept { colourAdjust_ = on; }

private:
    void Clamp();
    std::string section_;
    int radio_ = -1;
    double shadow_ = 0.0;
    double highlight_ = 0.0;
    int colourMode_ = -1;
    bool colourAdjust_ = false;
};

}  // namespace lumivex::dlg
