// The rules the filter dialogs share around their protection thresholds:
// the dark and highlight thresholds (display levels 0..255) with their
// buffer widths and switches and the anti-black-ring percentage, the
// coupling that keeps the thresholds a gap apart, the validation, the
// settings, the script pieces with their readers, the history readers and
// the readable keys. Beside them: the per-channel records a dialog keeps
// (0 RGB, 1 R, 2 G, 3 B), the reader of three-entry lists and the preview
// amounts.
//
// A per-channel line whose protection key is absent or holds no comma
// switches that side off in all three records: a hand-written line without
// "ThresholdMax" would otherwise protect everything above level 0 and the
// filter would silently do nothing. Recorded lines always carry all five
// keys.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT ProtectionSet {
    int useDark = 0;
    double dark = 0.0;
    double darkBuf = 0.0;
    int useHigh = 0;
    double high = 255.0;
    double highBuf = 0.0;
    int useBrighter = 0;
    double brighter = 100.0;

    bool operator==(const ProtectionSet&) const = default;
};

// Three sets as the per-channel operations take them (element 0 R, 1 G,
// 2 B).
struct QORD01_CORE_EXPORT ProtectionArrays {
    int useDark[3]{};
    double dark[3]{};
    double darkBuf[3]{};
    int useHigh[3]{};
    double high[3]{};
    double highBuf[3]{};
    int useBrighter[3]{};
    double brighter[3]{};

    static ProtectionArrays From(const ProtectionSet& r, const ProtectionSet& g, const ProtectionSet& b);
};

// The names of a dialog's history parameters for the two buffers.
struct QORD01_CORE_EXPORT ProtectionNames {
    const char* darkBuffer = "dark_buffer";
    const char* highlightBuffer = "highlight_buffer";
};

class QORD01_CORE_EXPORT ProtectionSetModel {
public:
    // The settings' value names, in their order.
    static constexpr const char* kRegNames[8] = {"CheckThresholdMin", "ThresholdMin", "ThresholdMinBuf",
                                                 "CheckThresholdMax", "ThresholdMax", "ThresholdMaxBuf",
                                                 "CheckBrighter",     "Brighter"};
    static constexpr unsigned kMsgThresholdOrder = 8135;

    // 255 / width × 12; floored when above 1, kept with its fraction below.
    static double ThresholdGap(double sliderWidth);

    // The coupling rules on the current set. Each answers false when it
    // stopped (a typed value left as typed: nothing stored, nothing moved,
    // no preview); true when the threshold took the candidate. With
    // stopOnEdit false a rule never stops.
    static bool CoupleMin(ProtectionSet& current, double gap, bool fromEdit, bool stopOnEdit = true);
    static bool CoupleMax(ProtectionSet& current, double gap, bool fromEdit, bool stopOnEdit = true);

    // The anti-black ring's rules: typed values clamped to 0..100; a spin
    // steps the held value by 5.
    static double ClampBrighter(double v);
    static double SpinBrighter(double held, int delta);
    // The threshold and buffer spins: +1 for a delta below 1, else -1.
    static double Spin1(double held, int delta);

    // True when the set is in order (dark below highlight); the switches
    // are not consulted.
    static bool InOrder(const ProtectionSet& set) { return set.dark < set.high; }
    // The four-record form: at OK (forPreview 0) on a colour image with
    // channel R, G or B the R, G and B sets in that order; otherwise the
    // current set. The index of the first set out of order, or -1.
    static int FirstOutOfOrder(const ProtectionSet& current, const std::array<ProtectionSet, 4>& records, int channel,
                               bool colour, int forPreview);

    // The settings of one set with the suffix ("RGB", "R", "G", "B" or "").
    static void UpdateRegistry(const std::string& section, const std::string& suffix, ProtectionSet& set, int save,
                               double brighterDefault, bool withBrighter = true);

    // The single-value pieces, each followed by a blank.
    static std::string SinglePieces(const ProtectionSet& set, bool withBrighter = true);
    // The per-channel pieces ("-" for a side switched off).
    static std::string PerChannelPieces(const ProtectionSet& r, const ProtectionSet& g, const ProtectionSet& b,
                                        bool withBrighter = true);
    // The readers of the two forms; thresholds and buffers unclamped.
    static ProtectionSet ReadSingle(const std::string& params, bool withBrighter = true);
    static void ReadPerChannel(const std::string& params, ProtectionSet out[3], bool withBrighter = true);

    // History: the single form by presence (the sharpen family's rules: a
    // side is on exactly when both its threshold and buffer are present,
    // the ring when "brighter" is; an absent ring reads 0).
    static ProtectionSet ReadHistorySingle(const ImageParameters& params, const ProtectionNames& names = {},
                                           bool withBrighter = true, double absentBrighter = 0.0);
    // The array form into three sets; false (sets untouched) when an array
    // is missing, shorter than three or a flag array is not of three.
    [[nodiscard]] static bool ReadHistoryArrays(const ImageParameters& params, ProtectionSet out[3],
                                                const ProtectionNames& names = {}, bool withBrighter = true);

    // The readable keys, in their order.
    static const std::vector<std::pair<std::string, std::string>>& ReadableKeys(bool withBrighter = true);
};

// Up to three entries of a per-channel list value, split at its commas
// (entries after the third ignored, empty entries kept); three empty texts
// when the key is absent or its value holds no comma.
QORD01_CORE_EXPORT std::array<std::string, 3> ChannelList(const std::string& params, const std::string& key);
// The leading number of an entry in the "C" locale; 0 for text without one.
QORD01_CORE_EXPORT double EntryNumber(const std::string& entry);

// A dialog's four channel records and the current values shown.
template <class Record>
struct ChannelRecords {
    std::array<Record, 4> records{};
    Record current{};
    int channel = 0;

    // save 1 stores the current values into the selected record; 0 loads
    // them from it.
    void UpdateParam(int save) {
        const std::size_t c = std::size_t(channel < 0 || channel > 3 ? 0 : channel);
        if (save)
            records[c] = current;
        else
            current = records[c];
    }
    // The per-channel form runs on a colour image with R, G or B selected.
    bool PerChannel(bool colour) const { return colour && channel >= 1 && channel <= 3; }
};

// The channel a dialog opens on: the palette's when it is 0..3 and the
// image is colour (or the dialog edits script parameters), else RGB.
QORD01_CORE_EXPORT int OpeningChannel(int palette, bool colour, bool editingScript);

// Preview amounts in 64 bits: the raw amount truncated, held to
// [low, high] and to the amount whose band (amount × 2000 / width lines)
// already covers the whole height.
QORD01_CORE_EXPORT int PreviewBandAmount(double raw, int low, int high, int width, int height);
QORD01_CORE_EXPORT std::int64_t PreviewBandLines(std::int64_t amount, int width);

}  // namespace lumivex::dlg
