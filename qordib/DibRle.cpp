// Expansion of run-length encoded 4- and 8-bit bitmaps.
#include "qordib/QorDib.h"

#include <algorithm>
#include <cstring>

namespace {

// Decodes the run-length data `in` (n bytes) into `rows` (height rows of
// stride bytes, zero-filled, first stored row first). The position moves
// freely (runs and deltas may point anywhere), but only pixels inside the
// bitmap are written, and the data are never read past their end.
template <bool FourBit>
void DecodeRle(const std::uint8_t* in, std::size_t n, std::uint8_t* rows, std::int64_t width, std::int64_t height,
               std::int64_t stride) noexcept {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::uint8_t* row = rows;

    // Writes pixel `px` of the current row when it lies inside the row.
    const auto put = [&](std::int64_t px, std::uint8_t v) noexcept {
        if (px >= width) return;
        if constexpr (FourBit) {
            std::uint8_t& b = row[px >> 1];
            b = (px & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F))
                         : static_cast<std::uint8_t>((b & 0x0F) | (v << 4));
        } else {
            row[px] = v;
        }
    };
    const auto nextRows = [&](std::int64_t dy) noexcept {
        y += dy;
        if (y < height) row = rows + y * stride;
    };

    std::size_t pos = 0;
    while (y < height && n - pos >= 2) {
        const std::uint8_t count = in[pos];
        const std::uint8_t value = in[pos + 1];
        pos += 2;
        if (count > 0) {
            // Encoded run: count pixels of value (4-bit: high nibble, low nibble, ...).
            const std::int64_t visible = std::clamp<std::int64_t>(width - x, 0, count);
            for (std::int64_t i = 0; i < visible; ++i) {
                if constexpr (FourBit) {
                    put(x + i, (i & 1) ? (value & 0x0F) : (value >> 4));
                } else {
                    put(x + i, value);
                }
            }
            x += count;
        } else if (value == 0) {  // end of line
            x = 0;
            nextRows(1);
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta: right dx, on dy rows
            if (n - pos < 2) break;
            x += in[pos];
            nextRows(in[pos + 1]);
            pos += 2;
        } else {  // absolute run of `value` pixels, padded to an even length of data
            const std::size_t bytes = FourBit ? (value + 1u) / 2u : value;
            const std::size_t available = std::min(bytes, n - pos);
            const std::int64_t pixels =
                FourBit ? std::min<std::int64_t>(value, 2 * std::int64_t(available)) : std::int64_t(available);
            const std::int64_t visible = std::clamp<std::int64_t>(width - x, 0, pixels);
            for (std::int64_t i = 0; i < visible; ++i) {
                if constexpr (FourBit) {
                    const std::uint8_t b = in[pos + static_cast<std::size_t>(i >> 1)];
                    put(x + i, (i & 1) ? (b & 0x0F) : (b >> 4));
                } else {
                    put(x + i, in[pos + static_cast<std::size_t>(i)]);
                }
            }
            x += value;
            if (available < bytes) break;
            pos += bytes + (bytes & 1);
            if (pos > n) break;
        }
    }
}

}  // namespace

int DecordRle(HDIB* dib) noexcept {
    if (!dib || !*dib) return 0;
    HDIB decoded;
    {
        const lumivex::ConstBlockLock source(*dib);
        if (source.size() < sizeof(BITMAPINFOHEADER)) return 0;
        const auto header = lumivex::dib::ReadStruct<BITMAPINFOHEADER>(source.data());
        const bool rle8 = header.biBitCount == 8 && header.biCompression == BI_RLE8;
        const bool rle4 = header.biBitCount == 4 && header.biCompression == BI_RLE4;
        if (!rle8 && !rle4) return 1;

        const auto layout = lumivex::dib::InspectDib(source.data(), source.size());
        // The decoded size must be one that biSizeImage can state.
        if (!layout || !layout->imageBytes || *layout->imageBytes > UINT32_MAX) return 0;
        const std::uint64_t imageBytes = *layout->imageBytes;

        decoded = HDIB::Allocate(layout->bitsOffset + static_cast<std::size_t>(imageBytes), true);
        if (!decoded) return 0;
        const lumivex::BlockLock target(decoded);
        std::memcpy(target.data(), source.data(), layout->bitsOffset);
        BITMAPINFOHEADER out = header;
        out.biCompression = BI_RGB;
        out.biSizeImage = static_cast<std::uint32_t>(imageBytes);
        lumivex::dib::WriteStruct(target.data(), out);

        const std::uint8_t* data = source.data() + layout->bitsOffset;
        const std::size_t n = source.size() - layout->bitsOffset;
        std::uint8_t* rows = target.data() + layout->bitsOffset;
        if (rle8) {
            DecodeRle<false>(data, n, rows, layout->width, layout->height, layout->stride);
        } else {
            DecodeRle<true>(data, n, rows, layout->width, layout->height, layout->stride);
        }
    }
    *dib = std::move(decoded);
    return 1;
}
