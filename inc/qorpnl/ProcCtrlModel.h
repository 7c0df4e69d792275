// The image-adjustment panel's control bar without its widgets: the rows of
// slider, edit and spin button with their controls and frame codes, the
// white-balance choice, the input rules, which controls the bar enables,
// the deferred sending of slider moves, and the texts of the preset table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "qorpnl_core/Export.h"

class CImgProcAdjustInfo;

namespace lumivex::pnl {

// One slider row: the parameter (0 to 13), its frame code (21 + parameter)
// and its controls.
struct ProcRow {
    int param;
    int labelId, sliderId, editId, spinId;
    const char* label;
    bool negative;  // negative input kept (else set to 0)
    bool colour;    // only for colour images
    int Code() const noexcept { return 21 + param; }
};

// The thirteen rows, top to bottom.
QORPNL_CORE_EXPORT const std::array<ProcRow, 13>& ProcRows();
// The row of a control (label, slider, edit or spin); null for another id.
QORPNL_CORE_EXPORT const ProcRow* ProcRowOfControl(int id);

// White balance: radio 0 none, 1 the mode, 2 the mean.
QORPNL_CORE_EXPORT int WhiteBalanceRadio(double value);
QORPNL_CORE_EXPORT double WhiteBalanceValue(int radio);
// A slider shows the value times 100, truncated.
QORPNL_CORE_EXPORT int SliderPos(double value);
// A value typed into a row's edit.
QORPNL_CORE_EXPORT double RowInput(const ProcRow& row, double typed);

// Whether the bar enables a control: nullopt for the controls it leaves as
// they are. `adjust` is the adjustments-enabled flag, `colour` a loaded
// image of more than two planes, `presetMask` the stored presets.
QORPNL_CORE_EXPORT std::optional<bool> ProcControlEnabled(int id, bool adjust, bool colour, int presetMask);

// The preset table: "-" for a preset not stored, the white balance by name,
// other values as "%.2f" without trailing zeros but one after the point.
QORPNL_CORE_EXPORT std::string PresetValueText(int param, double value, bool stored);
// The parameters of the table's rows, top to bottom.
QORPNL_CORE_EXPORT const std::array<int, 14>& PresetTableParams();

// The deferred send of slider moves: a move arms the timer (500 ms, restarted
// by every move), the end of tracking or the timer's expiry sends once.
class QORPNL_CORE_EXPORT DeferredSend {
public:
    static constexpr int kDelayMs = 500;
    DeferredSend(std::function<void(int ms)> arm, std::function<void()> disarm, std::function<void()> send)
        : arm_(std::move(arm)), disarm_(std::move(disarm)), send_(std::move(send)) {}
    void Move(bool endTrack);
    void Expired();
    bool Pending() const noexcept { return pending_; }

private:
    std::function<void(int)> arm_;
    std::function<void()> disarm_;
    std::function<void()> send_;
    bool pending_ = false;
};

}  // namespace lumivex::pnl
