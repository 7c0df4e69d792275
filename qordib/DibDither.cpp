// Ordered dithering of 24-bit bitmaps to the fixed 256-colour palette.
#include "DitherPalette.h"
#include "qordib/QorDib.h"

#include <cstring>

using namespace lumivex::dib::detail;

namespace {

// The level of v among `levels` at threshold t: the lower level of the first
// interval holding v, or the upper one when the position of v within the
// interval, in sixteenths, reaches t.
template <std::size_t N>
int Quantise(int v, int t, const std::array<int, N>& levels) noexcept {
    for (std::size_t k = 0; k + 1 < N; ++k) {
        if (levels[k] <= v && v <= levels[k + 1]) {
            const int step = ((v - levels[k]) * 16) / (levels[k + 1] - levels[k]);
            return static_cast<int>(step >= t ? k + 1 : k);
        }
    }
    return 0;  // unreachable: the levels span 0..255
}

}  // namespace

int DitherDib24(HDIB& dib) noexcept {
    if (!dib) return 0;
    lumivex::dib::DibLayout layout;
    {
        const lumivex::ConstBlockLock lock(dib);
        const auto l = lumivex::dib::InspectDib(lock.data(), lock.size());
        if (!l || !l->rowsInBlock || l->bitCount != 24 || l->header.biCompression != BI_RGB) return 0;
        layout = *l;
    }
    const std::int64_t outStride = lumivex::dib::RowStride(layout.width, 8);
    const std::size_t paletteOffset = layout.header.biSize;
    const std::size_t outBits = paletteOffset + 256 * sizeof(RGBQUAD);
    const std::uint64_t outBytes = static_cast<std::uint64_t>(outStride) * static_cast<std::uint64_t>(layout.height);
    if (outBytes > UINT32_MAX) return 0;
    const std::size_t needed = outBits + static_cast<std::size_t>(outBytes);

    // The 24-bit pixels are read from a copy while the block is rewritten.
    const HDIB copy = dib.Duplicate();
    if (!copy) return 0;
    if (needed > dib.Size() && !dib.ReAllocate(needed, true)) return 0;

    const lumivex::ConstBlockLock in(copy);
    const lumivex::BlockLock out(dib);
    BITMAPINFOHEADER header = layout.header;
    header.biBitCount = 8;
    header.biClrUsed = 256;
    header.biSizeImage = static_cast<std::uint32_t>(outBytes);
    lumivex::dib::WriteStruct(out.data(), header);
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r) {
                const RGBQUAD q{static_cast<std::uint8_t>(kBlueLevels[b]),
                                static_cast<std::uint8_t>(kGreenRedLevels[g]),
                                static_cast<std::uint8_t>(kGreenRedLevels[r]), 0};
                lumivex::dib::WriteStruct(out.data() + paletteOffset + DitherIndex(b, g, r) * sizeof(RGBQUAD), q);
            }

    for (std::int64_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* src = in.data() + layout.RowOffset(y);
        std::uint8_t* dst = out.data() + outBits + y * outStride;
        for (std::int64_t x = 0; x < layout.width; ++x) {
            const int t = kThresholds[static_cast<std::size_t>((x % 4) * 4 + (y % 4))];
            const int blue = Quantise(src[3 * x], t, kBlueLevels);
            const int green = Quantise(src[3 * x + 1], t, kGreenRedLevels);
            const int red = Quantise(src[3 * x + 2], t, kGreenRedLevels);
            dst[x] = static_cast<std::uint8_t>(DitherIndex(blue, green, red));
        }
        // Row padding stays 0 even where 24-bit pixels were.
        std::memset(dst + layout.width, 0, static_cast<std::size_t>(outStride - layout.width));
    }
    return 1;
}
