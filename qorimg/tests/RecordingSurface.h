// A drawing surface that records what it is asked to draw: the rectangles,
// the raster operation, the palette selected, and a copy of the source
// rectangle's rows as the bitmap held them (top row first).
#pragma once

#include "qorimg/Dib.h"
#include "qorimg/DrawSurface.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace dibtest {

class RecordingSurface : public lumivex::DrawSurface {
public:
    struct Call {
        CRect source, destination;
        std::uint32_t rop;
        const std::vector<PALETTEENTRY>* palette;
        int bits;
        std::vector<std::vector<std::uint8_t>> rows;  // source rows, source columns only
    };
    explicit RecordingSurface(int bits) : bits_(bits) {}
    int BitCount() const override { return bits_; }
    void SelectPalette(const std::vector<PALETTEENTRY>* palette) override { palette_ = palette; }
    bool Draw(const CMemoryDIB& bitmap, const CRect& source, const CRect& destination, std::uint32_t rop) override {
        Call c{source, destination, rop, palette_, bitmap.GetBitCount(), {}};
        const int bpp = bitmap.GetBitCount() / 8;
        for (int y = source.top; y < source.bottom; ++y) {
            const std::uint8_t* row = bitmap.GetRow(y) + std::ptrdiff_t(source.left) * bpp;
            c.rows.emplace_back(row, row + std::ptrdiff_t(source.right - source.left) * bpp);
        }
        calls.push_back(std::move(c));
        return true;
    }
    std::vector<Call> calls;

private:
    int bits_;
    const std::vector<PALETTEENTRY>* palette_ = nullptr;
};

}  // namespace dibtest
