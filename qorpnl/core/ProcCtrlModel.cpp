#include "qorpnl/ProcCtrlModel.h"

#include <cmath>
#include <charconv>
#include <system_error>

namespace lumivex::pnl {

const std::array<ProcRow, 13>& ProcRows() {
    static const std::array<ProcRow, 13> rows{{
        {1, 2206, 2207, 2208, 2209, "赤：", true, true},
        {2, 2210, 2211, 2212, 2213, "緑：", true, true},
        {3, 2214, 2215, 2216, 2217, "青：", true, true},
        {6, 2218, 2219, 2220, 2221, "セルフフラット：", false, false},
        {4, 2222, 2223, 2224, 2225, "シャドウ：", true, false},
        {9, 2226, 2227, 2228, 2229, "中間調：", false, false},
        {5, 2230, 2231, 2232, 2233, "ハイライト：", true, false},
        {8, 2234, 2235, 2236, 2237, "白飛び：", false, false},
        {10, 2238, 2239, 2240, 2241, "カラー強調：", false, true},
        {13, 2242, 2243, 2244, 2245, "シャープネス：", false, false},
        {11, 2246, 2247, 2248, 2249, "スターシャープ：", false, false},
        {12, 2250, 2251, 2252, 2253, "スターエンハンス：", false, false},
        {7, 2254, 2255, 2256, 2257, "ノイズ低減：", false, false},
    }};
    return rows;
}

const ProcRow* ProcRowOfControl(int id) {
    for (const auto& r : ProcRows())
        if (id >= r.labelId && id <= r.spinId) return &r;
    return nullptr;
}

int WhiteBalanceRadio(double value) {
    const double i = std::trunc(value);
    return i == 1.0 ? 1 : i == 2.0 ? 2 : 0;
}

double WhiteBalanceValue(int radio) { return radio == 1 ? 1.5 : radio == 2 ? 2.5 : 0.5; }

int SliderPos(double value) { return int(value * 100.0); }

double RowInput(const ProcRow& row, double typed) { return !row.negative && typed < 0.0 ? 0.0 : typed; }

std::optional<bool> ProcControlEnabled(int id, bool adjust, bool colour, int presetMask) {
    if ((id >= 2201 && id <= 2204) || (id >= 2206 && id <= 2217) || (id >= 2238 && id <= 2241)) return adjust && colour;
    if (id == 2200 || (id >= 2218 && id <= 2237) || (id >= 2242 && id <= 2258) || id == 2259 || id == 2264 ||
        id == 2267)
        return adjust;
    if (id >= 2260 && id <= 2263) return adjust && (presetMask >> (id - 2260) & 1) != 0;
    return std::nullopt;
}

std::string PresetValueText(int param, double value, bool stored) {
    if (!stored) return "-";
    if (param == 0) {
        const int r = WhiteBalanceRadio(value);
        return r == 1 ? "最頻値" : r == 2 ? "平均値" : "しない";
    }
    // "%.2f" in the "C" locale whatever the process's locale is.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.push_back('0');
    return s;
}

const std::array<int, 14>& PresetTableParams() {
    static const std::array<int, 14> params{0, 1, 2, 3, 6, 4, 9, 5, 8, 10, 13, 11, 12, 7};
    return params;
}

void DeferredSend::Move(bool endTrack) {
    if (endTrack) {
        if (disarm_) disarm_();
        pending_ = false;
        if (send_) send_();
        return;
    }
    pending_ = true;
    if (arm_) arm_(kDelayMs);
}

void DeferredSend::Expired() {
    if (disarm_) disarm_();
    if (!pending_) return;
    pending_ = false;
    if (send_) send_();
}

}  // namespace lumivex::pnl
