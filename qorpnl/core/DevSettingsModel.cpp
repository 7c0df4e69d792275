/*
 * Converts the stored development settings to and from what the controls show: list indexes, radio
 * numbers, units and percentages. Lookups never fail; an unknown value falls back to the first
 * entry or to a fixed choice. The level values live in four slots picked by the level method,
 * which ShownLevel reads and SaveLevel writes before it switches the method. The reduced flag
 * limits which defaults are set and which control ids are visible and enabled.
 */
#include "qorpnl/DevSettingsModel.h"

#include <algorithm>
#include <cmath>

#include "qorbtc/ImgRawDevComposit.h"

namespace lumivex::pnl {

const std::array<int, 4>& DevSettingsModel::MasterMethods() {
    static const std::array<int, 4> m{2, 3, 4, 5};
    return m;
}

std::string DevSettingsModel::MasterMethodName(int index) {
    return CImgRawDevComposit::GetMethodString(MasterFromIndex(index));
}

// Method 4 gives index 2, and MasterFromIndex(2) gives 4 again. An unlisted method such as 9 gives
// index 0 and so comes back as 2.
int DevSettingsModel::MasterIndex(int method) {
    const auto& m = MasterMethods();
    const auto it = std::find(m.begin(), m.end(), method);
    return it == m.end() ? 0 : int(it - m.begin());
}

int DevSettingsModel::MasterFromIndex(int index) {
    return index >= 0 && index < 4 ? MasterMethods()[std::size_t(index)] : 2;
}

const std::array<int, 5>& DevSettingsModel::BayerPatterns() {
    static const std::array<int, 5> t{0, 1, 2, 3, 4};
    return t;
}

const std::array<int, 5>& DevSettingsModel::HoneycombPatterns() {
    static const std::array<int, 5> t{0, 11, 12, 13, 14};
    return t;
}

// In the honeycomb table the value 12 gives index 2. An unlisted value gives 0, the same index as
// the value 0.
int DevSettingsModel::PatternIndex(const std::array<int, 5>& table, int value) {
    const auto it = std::find(table.begin(), table.end(), value);
    return it == table.end() ? 0 : int(it - table.begin());
}

// Methods 0, 2 and 3 pair with radios 2, 1 and 0. Method 1 shares radio 0, which LevelFromRadio
// reads as 3.
int DevSettingsModel::LevelRadio(int method) { return method == 0 ? 2 : method == 2 ? 1 : 0; }

int DevSettingsModel::LevelFromRadio(int radio) { return radio == 2 ? 0 : radio == 1 ? 2 : 3; }

std::string DevSettingsModel::LevelUnit(int method) {
    if (method == 0) return "%";
    if (method == 1 || method == 2) return "σ";
    return {};
}

// The product is truncated: a hair is added so that a value such as 0.29,
// which a slider or a step gives, shows as 29 and not 28.
int DevSettingsModel::OffsetPercent(double offset) {
    // The hair takes the sign of the offset because truncation goes towards zero: -0.29 has to
    // show as -29, not -28.
    return int(std::trunc(offset * 100.0 + (offset < 0.0 ? -1e-7 : 1e-7)));
}

const DevSettings::Level& DevSettingsModel::ShownLevel() const {
    return s.levels[std::size_t(std::clamp(s.levelMethod, 0, 3))];
}

// The values belong to the method shown so far, so the slot is chosen before levelMethod changes.
// With method 3 shown and radio 2 picked, they go into slot 3 and the method then becomes 0.
void DevSettingsModel::SaveLevel(double shadow, double highlight, int planeRadio, int levelRadio) {
    auto& slot = s.levels[std::size_t(std::clamp(s.levelMethod, 0, 3))];
    slot.min = shadow;
    slot.max = highlight;
    slot.plane = planeRadio == 0 ? 1 : 0;
    s.levelMethod = LevelFromRadio(levelRadio);
}

void DevSettingsModel::SetDefaults() {
    s.darkProtectedMinus = 1;
    s.flatGamma = 1.0;
    s.flatOffset = 0.0;
    s.flatDarkProtectedMinus = 1;
    s.cfaBayer = 0;
    s.cfaHoneycomb = 0;
    // In reduced mode only the six fields above are reset; all others keep their values.
    if (reduced) return;
    s.dark = {5, 1.5, 1};
    s.darkOut = {0, "DarkResult", 1, 1};
    s.flat = {2, 1.5, 1};
    s.flatDark = {5, 1.5, 1};
    s.flatOut = {0, "FlatResult", 1, 1};
    s.coolOut = {0, "CoolFile", 1, 1};
    s.coolThreshold = 0.9;
    s.levelMethod = 3;
    // Read before the whole array is replaced, so the plane chosen for slot 3 survives the reset.
    const int histogramPlane = s.levels[3].plane;
    s.levels = {{{0.0005, 0.9995, 1}, {1.0, 3.0, 1}, {1.0, 3.0, 1}, {1.1, 4.51, histogramPlane}}};
    s.autoWhiteBalanceMethod = 1;
    s.wbGainCurve = 1.78;
    s.wbGain = 1;
    s.wbGainMethod = 1;
    s.wbGainValue = 0;
    s.wbManual = {1.0, 1.0, 1.0};
    s.subMinCountMethod = 3;
    s.gamma = 0;
    s.gammaValue = 1.0;
    s.outFormat = 1;
    s.outOverWrite = 1;
}

// The ids left visible in reduced mode from 3500 to 3615 are the same ones that Enabled accepts
// without a condition.
bool DevSettingsModel::Visible(int id) const {
    if (!reduced) return true;
    return !((id >= 3502 && id <= 3513) || (id >= 3525 && id <= 3573) || (id >= 3580 && id <= 3615));
}

// The first range that holds the id decides. Past the first test each answer requires full mode,
// so a new control for reduced mode must be added to that test. An id in no range is enabled in
// full mode only.
bool DevSettingsModel::Enabled(int id) const {
    const bool full = !reduced;
    if (id == 3500 || id == 3501 || (id >= 3514 && id <= 3524) || (id >= 3574 && id <= 3579)) return true;
    if (id >= 3504 && id <= 3506) return full && s.dark.method == 4;
    if (id >= 3527 && id <= 3529) return full && s.flat.method == 4;
    if (id >= 3532 && id <= 3534) return full && s.flatDark.method == 4;
    if (id >= 3509 && id <= 3513) return full && s.darkOut.ioType == 0;
    if (id >= 3537 && id <= 3541) return full && s.flatOut.ioType == 0;
    if (id >= 3549 && id <= 3553) return full && s.coolOut.ioType == 0;
    if ((id >= 3582 && id <= 3584) || (id >= 3589 && id <= 3592)) return full && s.wbGain;
    if (id >= 3585 && id <= 3588) return full && s.wbGain && s.wbGainMethod == 1;
    if (id >= 3593 && id <= 3604) return full && s.wbGain && s.wbGainValue == 2;
    if (id >= 3609 && id <= 3611) return full && s.gamma;
    return full;
}

}  // namespace lumivex::pnl
