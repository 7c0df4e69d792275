// The six level buttons of the channel palette: their settings sections
// ("ChannelPalette\LevelBtn0" to "5", each an automatic-level setting of
// CPrcAutoLevel with a "Title"), their default table, and the bringing of
// the sections up to date at start-up and on the reset message.
#pragma once

#include "lumivex_document_core/Export.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumivex {

inline constexpr int kLevelButtonCount = 6;
// To the channel palette: every section rewritten from the default table.
inline constexpr std::uint32_t WM_RESET_LEVEL_BUTTONS = 0x10BB;
// The section format of the settings dialog and the value of the caption.
inline constexpr const char* kLevelButtonSectionFormat = "ChannelPalette\\LevelBtn%d";
inline constexpr const char* kLevelButtonTitle = "Title";

// One button's defaults: the method's low and high values, its plane flag,
// the colour mode (written for the histogram method only) and the method
// (CImgAutoLevel::Method).
struct LevelButtonDefault {
    const char* title;
    double low;
    double high;
    int plane;
    int levelColor;
    int method;
};

inline constexpr LevelButtonDefault kLevelButtonDefaults[kLevelButtonCount] = {
    {"シャドウ", 0.0, 0.95, 0, 3, 0}, {"中間調", 0.0, 1.0, 0, 3, 0}, {"ハイライト", 0.95, 1.2, 0, 3, 0},
    {"σ(3,1)", 3.0, 1.0, 0, 3, 2},    {"σ(1,1)", 1.0, 1.0, 0, 3, 2}, {"σ(1,3)", 1.0, 3.0, 0, 3, 2}};

// "ChannelPalette\LevelBtn<i>".
LUMIVEX_DOCUMENT_CORE_EXPORT std::string LevelButtonSection(int button);

// For each button: a section missing "Method" or one of its method's values
// gets them written, stored values kept and missing ones from the table; a
// stored "Title" stays. With reset every value and title is written from
// the table.
LUMIVEX_DOCUMENT_CORE_EXPORT void PrepareLevelButtonSettings(bool reset);

// The button's caption: its stored "Title", else the table's.
LUMIVEX_DOCUMENT_CORE_EXPORT std::string LevelButtonCaption(int button);

// --- The level-button settings dialog without its window ---

// One button's settings as its section holds them.
struct LevelButtonRecord {
    std::string title;
    double low = 0.0, high = 0.0;
    int plane = 0;       // 0 by brightness, else each RGB plane
    int levelColor = 0;  // the colour correction of the histogram method
    int method = 0;
};

// A row's texts: method, shadow and highlight with their units, the colour
// mode and the colour correction.
struct LevelButtonSummary {
    std::string title, method, shadow, shadowUnit, highlight, highlightUnit, colour, correction;
};

// "%f" without its trailing zeros, one decimal kept: 12.5, 3.0.
LUMIVEX_DOCUMENT_CORE_EXPORT std::string ShortLevelNumber(double value);
LUMIVEX_DOCUMENT_CORE_EXPORT LevelButtonRecord ReadLevelButton(int button);
LUMIVEX_DOCUMENT_CORE_EXPORT void WriteLevelButton(int button, const LevelButtonRecord& record);
LUMIVEX_DOCUMENT_CORE_EXPORT LevelButtonSummary SummarizeLevelButton(const LevelButtonRecord& record);

// The dialog's state: the six buttons as read when it opened, so that
// Cancel writes them back; every other change is written at once.
class LUMIVEX_DOCUMENT_CORE_EXPORT LevelButtonSettingsModel {
public:
    // Reads and keeps every button.
    void Begin();
    // A title edit changed: written at once.
    void Rename(int button, const std::string& title);
    // The reset (the palette's 0x10BB): every button from the table.
    void Reset();
    // Cancel: every button's saved title and settings back.
    void Cancel() const;
    // The rows as the settings now are.
    std::array<LevelButtonSummary, kLevelButtonCount> Rows() const;
    // "レベルボタン<i + 1>設定", the auto-level dialog's title for a row.
    static std::string AutoLevelTitle(int button);

private:
    std::array<LevelButtonRecord, kLevelButtonCount> saved_{};
};

}  // namespace lumivex
