// The six level buttons of the channel palette: their settings sections
// ("ChannelPalette\LevelBtn0" to "5", each an automatic-level setting of
// CPrcAutoLevel with a "Title"), their default table, and the bringing of
// the sections up to date at start-up and on the reset message.
#pragma once

#include "lumivex_document_core/Export.h"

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

}  // namespace lumivex
