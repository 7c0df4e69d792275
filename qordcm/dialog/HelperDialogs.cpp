/*
 * Holds the rules of two helper dialogs, apart from any window: how spin buttons change a value,
 * which values are valid and which controls are enabled. A single global pointer gives access to
 * the host.
 */
#include "qordcm/HelperDialogs.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

HelperDialogHost* g_host = nullptr;

}  // namespace

HelperDialogHost::~HelperDialogHost() = default;

// The host is not owned here, so it must be reset before the object goes away.
void SetHelperDialogHost(HelperDialogHost* host) { g_host = host; }

HelperDialogHost* GetHelperDialogHost() { return g_host; }

// A delta of 0 or less raises the gap. The sum is done in long long so it cannot overflow before
// the clamp.
int MatchingDialogModel::Spin(int gap, int delta, bool shift) {
    const long long step = shift ? 10 : 1;
    const long long next = delta <= 0 ? static_cast<long long>(gap) + step : static_cast<long long>(gap) - step;
    return static_cast<int>(std::clamp<long long>(next, 0, kMaxGap));
}

// The cast turns a negative gap into a huge number, so one comparison checks both ends.
bool MatchingDialogModel::IsValid(int gap) { return static_cast<unsigned>(gap) <= static_cast<unsigned>(kMaxGap); }

std::string MatchingDialogModel::InvalidMessage() { return "0から3000までの値を入力してください。"; }

double PenDialogModel::Spin(double strength, int delta) {
    const double next = delta <= 0 ? strength + 0.1 : strength - 0.1;
    return std::clamp(next, 0.0, 2.0);
}

const std::vector<int>& PenDialogModel::MeanControls() {
    static const std::vector<int> ids{kLabelStrength,  kEditStrength,    kSpinStrength,  kGroupMeanR,
                                      kRadioMeanSmall, kRadioMeanMedium, kRadioMeanLarge};
    return ids;
}

const std::vector<int>& PenDialogModel::MedianControls() {
    static const std::vector<int> ids{kGroupMedianR, kRadioMedianSmall, kRadioMedianMedium, kRadioMedianLarge};
    return ids;
}

// An id in neither list stays enabled for every pen type.
bool PenDialogModel::IsEnabled(int id, int penType) {
    const auto& mean = MeanControls();
    const auto& median = MedianControls();
    if (std::find(mean.begin(), mean.end(), id) != mean.end()) return penType == 2;
    if (std::find(median.begin(), median.end(), id) != median.end()) return penType == 3;
    return true;
}

}  // namespace lumivex
