// Resampling of 24-bit bitmaps: nearest neighbour and bilinear.
#include "DibInternal.h"
#include "qordib/QorDib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

using lumivex::dib::DibLayout;
using lumivex::dib::ReadStruct;
using lumivex::dib::RowStride;
using lumivex::dib::WriteStruct;

namespace {

// A readable uncompressed bitmap of `bits` that has pixels, or no value.
std::optional<DibLayout> Readable(const lumivex::ConstBlockLock& lock, std::initializer_list<int> bits) noexcept {
    auto layout = lumivex::dib::InspectDib(lock.data(), lock.size());
    if (!layout || !layout->rowsInBlock || layout->header.biCompression != BI_RGB) return std::nullopt;
    if (std::find(bits.begin(), bits.end(), layout->bitCount) == bits.end()) return std::nullopt;
    if (layout->width < 1 || layout->height < 1) return std::nullopt;
    return layout;
}

// The new height field: the requested rows in the input's row order.
std::int32_t RowOrdered(const DibLayout& layout, int height) noexcept { return layout.bottomUp ? height : -height; }

HDIB StretchNearest(HDIB& dib, int width, int height) noexcept {
    HDIB result;
    {
        const lumivex::ConstBlockLock source(dib);
        const auto layout = Readable(source, {24});
        if (!layout) return {};
        result = lumivex::dib::detail::NewDib24(width, RowOrdered(*layout, height));
        if (!result) return {};

        // Source column of every output column, in the double arithmetic of
        // x / (output width / input width), truncated.
        const double xScale = double(width) / double(layout->width);
        const double yScale = double(height) / double(layout->height);
        std::vector<std::int64_t> columns;
        try {
            columns.resize(static_cast<std::size_t>(width));
        } catch (const std::bad_alloc&) {
            return {};
        }
        for (int x = 0; x < width; ++x)
            columns[static_cast<std::size_t>(x)] = std::min<std::int64_t>(std::int64_t(x / xScale), layout->width - 1);

        const lumivex::BlockLock target(result);
        const std::int64_t outStride = RowStride(width, 24);
        for (int y = 0; y < height; ++y) {
            const std::int64_t sy = std::min<std::int64_t>(std::int64_t(y / yScale), layout->height - 1);
            const std::uint8_t* in = source.data() + layout->RowOffset(sy);
            std::uint8_t* out = target.data() + sizeof(BITMAPINFOHEADER) + y * outStride;
            for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 3 * columns[static_cast<std::size_t>(x)], 3);
        }
    }
    dib.Free();
    return result;
}

// Bilinear resampling into a copy of the input's header and colour table.
// 24-bit pixels are interpolated per channel; 8-bit pixels as one channel
// (palette indices: right for grey palettes).
HDIB StretchBilinear(const HDIB& dib, int width, int height) noexcept {
    const lumivex::ConstBlockLock source(dib);
    const auto layout = Readable(source, {8, 24});
    if (!layout) return {};
    const int channels = layout->bitCount / 8;
    const std::int64_t outStride = RowStride(width, layout->bitCount);
    const std::uint64_t bytes = static_cast<std::uint64_t>(outStride) * static_cast<std::uint64_t>(height);
    if (bytes > UINT32_MAX) return {};

    HDIB result = HDIB::Allocate(layout->bitsOffset + static_cast<std::size_t>(bytes), true);
    if (!result) return {};
    const lumivex::BlockLock target(result);
    std::memcpy(target.data(), source.data(), layout->bitsOffset);
    BITMAPINFOHEADER header = layout->header;
    header.biWidth = width;
    header.biHeight = RowOrdered(*layout, height);
    header.biSizeImage = static_cast<std::uint32_t>(bytes);
    WriteStruct(target.data(), header);

    const double xRatio = double(layout->width) / double(width);
    const double yRatio = double(layout->height) / double(height);
    const std::int64_t lastX = layout->width - 1;
    const std::int64_t lastY = layout->height - 1;
    for (int y = 0; y < height; ++y) {
        const double sy = y * yRatio;
        const double fy = sy - std::floor(sy);
        const std::int64_t y0 = std::min<std::int64_t>(std::int64_t(std::floor(sy)), lastY);
        const std::int64_t y1 = std::min<std::int64_t>(y0 + 1, lastY);
        const std::uint8_t* row0 = source.data() + layout->RowOffset(y0);
        const std::uint8_t* row1 = source.data() + layout->RowOffset(y1);
        std::uint8_t* out = target.data() + layout->bitsOffset + y * outStride;
        for (int x = 0; x < width; ++x) {
            const double sx = x * xRatio;
            const double fx = sx - std::floor(sx);
            const std::int64_t x0 = std::min<std::int64_t>(std::int64_t(std::floor(sx)), lastX);
            const std::int64_t x1 = std::min<std::int64_t>(x0 + 1, lastX);
            for (int c = 0; c < channels; ++c) {
                const double p00 = row0[x0 * channels + c];
                const double p10 = row0[x1 * channels + c];
                const double p01 = row1[x0 * channels + c];
                const double p11 = row1[x1 * channels + c];
                const double v = (1 - fx) * (1 - fy) * p00 + fx * (1 - fy) * p10 + (1 - fx) * fy * p01 + fx * fy * p11;
                out[x * channels + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return result;
}

}  // namespace

HDIB StretchDib(HDIB& dib, int width, int height, int bilinear) noexcept {
    if (!dib) return {};
    if (bilinear == 0) {
        if (width < 1 || height < 1) return {};
        return StretchNearest(dib, width, height);
    }
    HDIB result;
    if (width >= 1 && height >= 1) result = StretchBilinear(dib, width, height);
    if (!result) dib.Free();
    return result;
}
