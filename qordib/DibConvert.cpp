// Conversion of palette bitmaps to 24 bits, and the palettes.
#include "DibInternal.h"
#include "DitherPalette.h"
#include "qordib/QorDib.h"

#include <array>
#include <cstring>
#include <new>

using lumivex::dib::ReadStruct;
using lumivex::dib::WriteStruct;

namespace {

// The header of a new uncompressed 24-bit bitmap.
BITMAPINFOHEADER Header24(std::int32_t width, std::int32_t height, std::uint32_t imageBytes) noexcept {
    // Value initialisation leaves biClrUsed at 0, so no colour table follows the header and the
    // pixels start right after it.
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = imageBytes;
    return h;
}

}  // namespace

namespace lumivex::dib::detail {

// Returns a block with only its header filled in, or an empty handle if the size does not fit or
// the allocation fails. A negative height is kept in the header, while its magnitude sets the
// pixel size.
HDIB NewDib24(std::int64_t width, std::int32_t height) noexcept {
    // Widening before the negation matters: INT32_MIN has no positive counterpart in 32 bits.
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    const std::uint64_t bytes = static_cast<std::uint64_t>(RowStride(width, 24)) * static_cast<std::uint64_t>(rows);
    // biWidth and biSizeImage are 32-bit fields, so larger values must be turned away before the
    // casts below cut them short.
    if (width > INT32_MAX || bytes > UINT32_MAX) return {};
    HDIB dib = HDIB::Allocate(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(bytes), true);
    if (!dib) return dib;
    const BlockLock lock(dib);
    WriteStruct(lock.data(), Header24(static_cast<std::int32_t>(width), height, static_cast<std::uint32_t>(bytes)));
    return dib;
}

}  // namespace lumivex::dib::detail

// On success the source is freed and a new bitmap returned. On failure the result is empty and the
// caller still owns dib. Depths other than 1, 4 and 8 are not converted: the same block moves into
// the result.
HDIB ConvertDibTo24(HDIB& dib) noexcept {
    if (!dib) return {};
    HDIB result;
    {
        const lumivex::ConstBlockLock source(dib);
        if (source.size() < sizeof(BITMAPINFOHEADER)) return {};
        const auto header = ReadStruct<BITMAPINFOHEADER>(source.data());
        const int bits = header.biBitCount;
        if (bits != 1 && bits != 4 && bits != 8) {
            result = std::move(dib);
            return result;
        }
        const auto layout = lumivex::dib::InspectDib(source.data(), source.size());
        // The loop below reads plain packed indices, so run-length data is refused, as are rows
        // that reach past the block.
        if (!layout || !layout->rowsInBlock || header.biCompression != BI_RGB) return {};

        // Passing the signed height from the header, not the layout's, keeps the row direction of
        // the source.
        result = lumivex::dib::detail::NewDib24(layout->width, header.biHeight);
        if (!result) return {};

        // Colours by index; indices past the colour table are black.
        std::array<RGBTRIPLE, 256> colours{};
        const std::uint64_t n = layout->colours < 256 ? layout->colours : 256;
        for (std::uint64_t i = 0; i < n; ++i) {
            const auto q = ReadStruct<RGBQUAD>(source.data() + layout->tableOffset + i * sizeof(RGBQUAD));
            colours[i] = RGBTRIPLE{q.rgbBlue, q.rgbGreen, q.rgbRed};
        }

        const lumivex::BlockLock target(result);
        const std::int64_t outStride = lumivex::dib::RowStride(layout->width, 24);
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1u;
        for (std::int64_t r = 0; r < layout->height; ++r) {
            const std::uint8_t* in = source.data() + layout->RowOffset(r);
            std::uint8_t* out = target.data() + sizeof(BITMAPINFOHEADER) + r * outStride;
            for (std::int64_t x = 0; x < layout->width; ++x) {
                // Pixels from the most significant bits of a byte down.
                const unsigned shift = static_cast<unsigned>(bits * (perByte - 1 - x % perByte));
                // With 4 bits, pixel 3 lies in byte 1 with shift 0, the low half. With 1 bit,
                // pixel 10 lies in byte 1 with shift 5.
                const unsigned index = (in[x / perByte] >> shift) & mask;
                std::memcpy(out + 3 * x, &colours[index], 3);
            }
        }
    }
    // Freed only here, after the inner scope has ended both locks and the pixels have been copied.
    dib.Free();
    return result;
}

// The 4 x 8 x 8 level combinations make 256 entries. Each slot comes from DitherIndex, so the
// palette follows that function's numbering.
HPALETTE CreateDitherPalette() noexcept {
    using namespace lumivex::dib::detail;
    try {
        std::vector<PALETTEENTRY> entries(256);
        for (int b = 0; b < 4; ++b)
            for (int g = 0; g < 8; ++g)
                for (int r = 0; r < 8; ++r)
                    entries[static_cast<std::size_t>(DitherIndex(b, g, r))] = PALETTEENTRY{
                        static_cast<std::uint8_t>(kGreenRedLevels[r]), static_cast<std::uint8_t>(kGreenRedLevels[g]),
                        static_cast<std::uint8_t>(kBlueLevels[b]), 0};
        return entries;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

HPALETTE CreateDibPalette(const HDIB& dib) noexcept {
    const lumivex::ConstBlockLock lock(dib);
    // The size test comes first so that reading biSize stays inside the block. Headers of another
    // length yield no palette.
    if (lock.size() < sizeof(BITMAPINFOHEADER) || ReadStruct<std::uint32_t>(lock.data()) != sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    const auto layout = lumivex::dib::InspectDib(lock.data(), lock.size());
    if (!layout) return std::nullopt;
    try {
        std::vector<PALETTEENTRY> entries;
        // A colour table wins over the depth, so a 24-bit bitmap that carries one gets its own
        // colours.
        if (layout->colours > 0) {
            entries.resize(static_cast<std::size_t>(layout->colours));
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const auto q = ReadStruct<RGBQUAD>(lock.data() + layout->tableOffset + i * sizeof(RGBQUAD));
                // RGBQUAD stores blue first and PALETTEENTRY red first, hence the reordering by
                // field.
                entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
            }
        } else if (layout->bitCount == 24) {
            // Eight red and green levels and four blue levels spread over
            // 0..255, the top step reaching 255.
            static constexpr std::array<std::uint8_t, 8> kRedGreen{0, 32, 64, 96, 128, 160, 192, 255};
            static constexpr std::array<std::uint8_t, 4> kBlue{0, 64, 128, 255};
            entries.resize(256);
            // The low three bits of i pick red, the next three green and the top two blue: 202
            // gives red 64, green 32, blue 255.
            for (std::size_t i = 0; i < 256; ++i)
                entries[i] = PALETTEENTRY{kRedGreen[i & 7], kRedGreen[(i >> 3) & 7], kBlue[i >> 6], 0};
        } else {
            return std::nullopt;
        }
        return entries;
    } catch (const std::bad_alloc&) {
        // The function is noexcept, so an escaping bad_alloc would end the program.
        return std::nullopt;
    }
}
