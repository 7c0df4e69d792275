// The CR3 mosaic as LibRaw unpacks it, cut to the camera's trim rectangle:
// the pieces that need no file, shared by the reader and its tests.
#pragma once

#include "qorcrw/Export.h"

#include "qorcim/CFAPattern.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class CCR3Container;

namespace lumivex::crw {

// LibRaw's own CR3 parser walks boxes that overlap or outgrow their parent
// without end, so only a tree whose every box lies inside its parent, after
// its elder sibling, no deeper than 16 levels and of at most 4096 boxes,
// the last one ending the file, is handed to it.
QORCRW_EXPORT bool NestedTree(const CCR3Container& tree, std::uint64_t fileSize);

// A rectangle of the raw area: origin and size in samples.
struct MosaicArea {
    int left = 0, top = 0, width = 0, height = 0;
};

// The trim rectangle of a raw area of `rawWidth` x `rawHeight` with the
// margins (left, top, right, bottom); false when nothing is left or the
// margins are negative.
QORCRW_EXPORT bool TrimArea(int rawWidth, int rawHeight, const int margins[4], MosaicArea* area);

// The 2 x 2 cell at the area's origin from LibRaw's colour lookup, which
// counts rows and columns from the visible area's origin (`visibleTop`,
// `visibleLeft` in the raw area) and answers 0 red, 1 and 3 green, 2 blue.
// NONE for any other cell.
QORCRW_EXPORT CFAPattern CellPattern(const std::function<int(int row, int col)>& colorAt, const MosaicArea& area,
                                     int visibleTop, int visibleLeft);

// The as-shot gains of LibRaw's cam_mul (red, green, blue, second green)
// in the order of the pattern's cell, divided by the green; false when
// red, green or blue is missing.
QORCRW_EXPORT bool CellGains(const float camMul[4], CFAPattern pattern, double gains[4]);

// Copies the area out of 16-bit rows of `pitch` samples into floats; false
// when the area does not lie inside `rawWidth` x `rawHeight` or the pitch is
// shorter than a row.
QORCRW_EXPORT bool CopyArea(const std::uint16_t* raw, std::size_t pitch, int rawWidth, int rawHeight,
                            const MosaicArea& area, float* out);
// The same into rows that `row(y)` gives (a block-stored image's rows are
// not one array); checked before the first row is asked for.
QORCRW_EXPORT bool CopyAreaRows(const std::uint16_t* raw, std::size_t pitch, int rawWidth, int rawHeight,
                                const MosaicArea& area, const std::function<float*(int y)>& row);

// The bits per sample of a CMP1 header's packed word.
constexpr int Cmp1Bits(std::uint32_t packed) noexcept { return int(packed >> 24); }

// The source bits the development takes: below 12 becomes 12, above 14
// becomes 14.
constexpr int ClampSourceBits(int bits) noexcept { return bits < 12 ? 12 : bits > 14 ? 14 : bits; }

}  // namespace lumivex::crw
