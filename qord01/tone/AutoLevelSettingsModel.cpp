/*
 * Keeps the auto-level dialog's shadow, highlight and colour choices and carries them between a
 * registry section and the units shown on screen. Load finds the stored method and hands over to
 * SelectMethod, which fills the fields for that method; edits and spins then change them, and Save
 * turns them back into stored form. The selected radio is the shared state: it sets the display
 * scale, the spin step and whether minimums apply, so it has to match the values held.
 */
#include "qord01/AutoLevelSettingsModel.h"

#include "qordcm/PrcAutoLevel.h"
#include "qorimg/ImgAutoLevel.h"

#include <algorithm>

namespace lumivex::dlg {

namespace {

constexpr double kHistogramShadowMin = 0.1;
constexpr double kHistogramHighlightMin = 1.0;
constexpr const char* kShadowNotBelow = "シャドウには、ハイライトより小さい値を入力してください。";

// The ratio method stores fractions and shows percent.
double Shown(int radio) { return radio == AutoLevelSettingsModel::kRatio ? 100.0 : 1.0; }

}  // namespace

int AutoLevelSettingsModel::MethodOfRadio(int radio) {
    switch (radio) {
        case kHistogram: return CImgAutoLevel::HISTOGRAM;
        case kMedian: return CImgAutoLevel::MEDIAN;
        default: return CImgAutoLevel::NORMAL;
    }
}

int AutoLevelSettingsModel::RadioOfMethod(int method) {
    if (method == CImgAutoLevel::HISTOGRAM) return kHistogram;
    if (method == CImgAutoLevel::MEDIAN) return kMedian;
    return kRatio;
}

AutoLevelSettingsModel::Labels AutoLevelSettingsModel::LabelsOf(int radio) {
    switch (radio) {
        case kMedian: return {"シャドウ(&S)：", "ハイライト(&I)：", "σ", false};
        case kHistogram: return {"シャドウ(&S)：", "ハイライト(&I)：", "　", true};
        default: return {"シャドウ(&S)：", "ハイライト(&I)：", "%", false};
    }
}

void AutoLevelSettingsModel::Load() {
    CPrcAutoLevel prc;
    prc.SetRegKey(section_);
    double low = 0.0, high = 0.0;
    int plane = 0, levelColor = 0, method = 0;
    prc.ReadReg(&low, &high, &plane, &levelColor, &method);
    // Only the method is kept from the read above; SelectMethod reads again to get the two limits
    // that belong to it.
    SelectMethod(RadioOfMethod(method));
}

void AutoLevelSettingsModel::SelectMethod(int radio) {
    CPrcAutoLevel prc;
    prc.SetRegKey(section_);
    double low = 0.0, high = 0.0;
    int plane = 0, levelColor = 0;
    radio_ = radio;
    prc.ReadReg(&low, &high, &plane, &levelColor, MethodOfRadio(radio));
    // With the ratio method a stored 0.005 is held here as 0.5 and Save divides it back to 0.005.
    // The other methods use a factor of 1.
    shadow_ = low * Shown(radio);
    highlight_ = high * Shown(radio);
    // Both colour fields are inverted against the registry: a non-zero plane gives mode 0, and
    // levelColor 0 turns the adjustment on. Save must mirror any change here.
    colourMode_ = plane ? 0 : 1;
    colourAdjust_ = levelColor == 0;
}

bool AutoLevelSettingsModel::Reset() {
    CPrcAutoLevel prc;
    prc.SetRegKey(section_);
    const bool ok = prc.Reset() != 0;
    // Reloads even when the reset fails, so the fields show what the registry holds.
    Load();
    return ok;
}

bool AutoLevelSettingsModel::Save() const {
    CPrcAutoLevel prc;
    prc.SetRegKey(section_);
    return prc.WriteReg(shadow_ / Shown(radio_), highlight_ / Shown(radio_), colourMode_ == 0 ? 1 : 0,
                        colourAdjust_ ? 0 : 1, MethodOfRadio(radio_)) != 0;
}

void AutoLevelSettingsModel::Clamp() {
    if (radio_ != kHistogram) return;
    shadow_ = std::max(shadow_, kHistogramShadowMin);
    highlight_ = std::max(highlight_, kHistogramHighlightMin);
}

void AutoLevelSettingsModel::OnEdited(Field field, double value) {
    (field == Field::Shadow ? shadow_ : highlight_) = value;
    if (radio_ == kHistogram) {
        if (field == Field::Shadow)
            shadow_ = std::max(shadow_, kHistogramShadowMin);
        else
            highlight_ = std::max(highlight_, kHistogramHighlightMin);
    }
}

void AutoLevelSettingsModel::OnSpin(Field field, int delta) {
    const double step = radio_ == kMedian ? 0.05 : 0.1;
    double& v = field == Field::Shadow ? shadow_ : highlight_;
    // A zero or negative delta raises the value. A histogram shadow of 0.1 spun down reaches 0.0
    // and Clamp puts it back to 0.1.
    v += delta <= 0 ? step : -step;
    Clamp();
}

std::string AutoLevelSettingsModel::RunRefusal() const {
    return radio_ == kMedian && shadow_ >= highlight_ ? kShadowNotBelow : std::string();
}

std::string AutoLevelSettingsModel::OkRefusal() const {
    return radio_ == kRatio && shadow_ >= highlight_ ? kShadowNotBelow : std::string();
}

}  // namespace lumivex::dlg
