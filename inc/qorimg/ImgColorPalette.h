// The 256-colour palette of 8-bit colour bitmaps.
//
// Colours are counted in a histogram of 32768 bins, 5 bits per channel:
// bin (R >> 3) x 1024 + (G >> 3) x 32 + (B >> 3), each count saturating at
// 32000; a bin's centre colour is its coordinates x 8 + 4. The builder
// favours colours by how often they occur, spreads 240 entries over eight
// lightness bands with fixed weights, and gives the remaining entries the
// colours farthest from those already chosen. Entries are laid out as a
// bitmap colour table: blue, green, red, reserved.
#pragma once

#include "qorimg/Export.h"

#include <cstdint>

inline constexpr int kPaletteHistogramBins = 32768;

struct tagPaletteColor {
    std::uint8_t blue, green, red, reserved;
};

// Counts one colour; returns `colours` plus one when its bin was empty.
QORIMG_EXPORT int AddColorToHistogram15(std::int32_t* histogram, int colours, std::uint8_t r, std::uint8_t g,
                                        std::uint8_t b) noexcept;
// Builds the 256 entries of `palette` and rewrites every bin of the
// histogram to hold its entry's index (0 for an empty bin).
QORIMG_EXPORT void MakePalette256FromHistogram(std::int32_t* histogram, tagPaletteColor palette[256]);
// One entry; the reserved byte is left as it is.
QORIMG_EXPORT void SetPaletteColor(tagPaletteColor* entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept;
// The entry nearest by squared distance (ties to the lowest index).
QORIMG_EXPORT int FindNearestPaletteColor(const tagPaletteColor palette[256], std::uint8_t r, std::uint8_t g,
                                          std::uint8_t b) noexcept;
