// The screen as the bitmaps of qorimg/Dib.h see it: a place that tells its
// bit count, takes a palette and draws a rectangle of a memory bitmap at a
// rectangle of its own. A user interface implements it (a Qt widget wraps
// the strip's rows in an image of the matching format); tests record the
// calls. qorimg draws nothing itself.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylColor.h"

#include "qordib/DibTypes.h"

#include <cstdint>
#include <vector>

class CMemoryDIB;

namespace lumivex {

class QORIMG_EXPORT DrawSurface {
public:
    DrawSurface() = default;
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;
    virtual ~DrawSurface() = default;

    // Bits per pixel of the screen (8, 16, 24 or 32); bitmaps made on the
    // surface take this format.
    virtual int BitCount() const = 0;
    // The palette for the draws that follow (null: the default palette).
    virtual void SelectPalette(const std::vector<PALETTEENTRY>* palette) = 0;
    // Draws `source` (pixels of the bitmap, y from its top row) stretched
    // onto `destination` (surface pixels) with the raster operation; false
    // when nothing could be drawn. The bitmap lives only for the call.
    virtual bool Draw(const CMemoryDIB& bitmap, const CRect& source, const CRect& destination, std::uint32_t rop) = 0;
};

// The raster operation that copies the source.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;

}  // namespace lumivex
