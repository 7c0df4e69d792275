// Header questions and the checked layout of a packed bitmap.
#include "qordib/QorDib.h"

#include "platform/ImageBytes.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace lumivex::dib {

std::optional<DibLayout> InspectDib(const std::uint8_t* data, std::size_t size) noexcept {
    if (!data || size < sizeof(BITMAPINFOHEADER)) return std::nullopt;
    DibLayout l;
    l.header = ReadStruct<BITMAPINFOHEADER>(data);
    const BITMAPINFOHEADER& h = l.header;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return std::nullopt;
    if (h.biWidth < 0 || h.biHeight == INT32_MIN) return std::nullopt;

    l.width = h.biWidth;
    l.height = h.biHeight < 0 ? -std::int64_t{h.biHeight} : std::int64_t{h.biHeight};
    l.bottomUp = h.biHeight > 0;
    l.bitCount = h.biBitCount;
    if (h.biClrUsed != 0) {
        l.colours = h.biClrUsed;
    } else if (l.bitCount == 1 || l.bitCount == 4 || l.bitCount == 8) {
        l.colours = std::uint64_t{1} << l.bitCount;
    }
    // Bit-field masks sit after a 40-byte header; longer headers hold them.
    l.hasMasks = h.biSize == sizeof(BITMAPINFOHEADER) && h.biCompression == BI_BITFIELDS &&
                 (l.bitCount == 16 || l.bitCount == 24 || l.bitCount == 32);

    // Every quantity below is far from overflowing 64 bits: sizes are bounded
    // by the block, colours by 2^32, stride by 2^31 x 2^16 / 8.
    const std::uint64_t tableOffset = std::uint64_t{h.biSize} + (l.hasMasks ? 12u : 0u);
    const std::uint64_t bitsOffset = tableOffset + l.colours * sizeof(RGBQUAD);
    if (tableOffset > size || bitsOffset > size) return std::nullopt;
    l.tableOffset = static_cast<std::size_t>(tableOffset);
    l.bitsOffset = static_cast<std::size_t>(bitsOffset);

    // Rows of `stride` bytes each (padding included), held by the bytes
    // after the colour table; run-length data decodes to that size too.
    l.stride = RowStride(l.width, l.bitCount);
    const std::size_t held = size - l.bitsOffset;
    const lumivex::ImageBytes rows = lumivex::CheckedImageBytes(
        l.stride, l.height, 1, 1, static_cast<std::int64_t>(std::min<std::size_t>(held, INT64_MAX)));
    if (rows.sized()) l.imageBytes = static_cast<std::uint64_t>(rows.bytes);
    l.rowsInBlock = rows.fits();
    return l;
}

}  // namespace lumivex::dib

using lumivex::dib::ReadStruct;

int GetDibBitCount(const HDIB& dib) noexcept {
    const lumivex::ConstBlockLock lock(dib);
    if (!lock.data() || lock.size() < sizeof(BITMAPINFOHEADER)) return 0;
    return ReadStruct<BITMAPINFOHEADER>(lock.data()).biBitCount;
}

int GetDibAlign(const HDIB& dib) noexcept {
    const lumivex::ConstBlockLock lock(dib);
    if (!lock.data() || lock.size() < sizeof(BITMAPINFOHEADER)) return 0;
    const auto h = ReadStruct<BITMAPINFOHEADER>(lock.data());
    if (h.biWidth < 0) return 0;
    const std::int64_t stride = lumivex::dib::RowStride(h.biWidth, h.biBitCount);
    return stride <= INT_MAX ? static_cast<int>(stride) : 0;
}

int DibNumColors(const void* header) noexcept {
    if (!header) return 0;
    const auto size = ReadStruct<std::uint32_t>(header);
    int bits = 0;
    if (size == sizeof(BITMAPCOREHEADER)) {
        bits = ReadStruct<BITMAPCOREHEADER>(header).bcBitCount;
    } else {
        const auto h = ReadStruct<BITMAPINFOHEADER>(header);
        if (h.biClrUsed != 0) return h.biClrUsed > INT_MAX ? INT_MAX : static_cast<int>(h.biClrUsed);
        bits = h.biBitCount;
    }
    switch (bits) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

std::uint16_t PaletteSize(const void* header) noexcept {
    if (!header) return 0;
    const bool core = ReadStruct<std::uint32_t>(header) == sizeof(BITMAPCOREHEADER);
    const auto n = static_cast<std::uint32_t>(DibNumColors(header));
    return static_cast<std::uint16_t>(n * (core ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD)));
}
