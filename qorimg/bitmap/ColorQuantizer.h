// The 256-colour quantiser of the 8-bit colour display bitmaps.
//
// Colours are counted in 32 x 32 x 32 cells, cell (r >> 3) x 1024 +
// (g >> 3) x 32 + (b >> 3), each count saturating at 32000. The palette
// builder then turns the histogram into the lookup table from cell to
// palette index. This builder keeps the 256 most populous occupied cells as
// the entries (ties to the lower cell) and gives every other occupied cell
// the entry nearest by squared RGB distance (ties to the lower entry); an
// entry is its cell's centre, cell coordinate x 8 + 4 per component.
#pragma once

#include <cstdint>

namespace lumivex::img::bitmap {

inline constexpr int kQuantCells = 32768;
inline constexpr std::uint16_t kQuantSaturation = 32000;

// Counts the pixel's colour; returns `occupied` plus one when its cell was
// empty.
inline int QuantCount(std::uint16_t* histogram, int occupied, int r, int g, int b) noexcept {
    std::uint16_t& c = histogram[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
    const int next = c == 0 ? occupied + 1 : occupied;
    if (c < kQuantSaturation) ++c;
    return next;
}

// Fills the 256 entries of `palette` (blue, green, red, 0; unused entries 0)
// and replaces every occupied cell's count by its palette index. False when
// memory for the work lists cannot be had.
bool QuantBuildPalette(std::uint16_t* histogram, std::uint8_t palette[1024]) noexcept;

}  // namespace lumivex::img::bitmap
