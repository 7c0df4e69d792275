// Device-independent bitmaps: the structures of the BMP layout and the packed
// bitmap handle.
//
// A packed bitmap (HDIB) is a GlobalBlock holding a BITMAPINFOHEADER, the
// colour table (RGBQUAD entries; for 16- and 32-bit bit-field bitmaps with a
// 40-byte header the three colour masks come first) and the pixel rows, each
// row padded to a multiple of 4 bytes. Rows are stored bottom-up when
// biHeight is positive and top-down when it is negative.
//
// All fields are little-endian and the structures have no padding, so they
// are read and written with ReadStruct/WriteStruct at any offset of a block
// (the bytes of a block need not be aligned for the structure).
#pragma once

#include "qordib/Export.h"

#include "qordib/GlobalBlock.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the bitmap structures are read in native byte order");

struct QORDIB_EXPORT BITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4 && offsetof(BITMAPINFOHEADER, biHeight) == 8 &&
              offsetof(BITMAPINFOHEADER, biPlanes) == 12 && offsetof(BITMAPINFOHEADER, biBitCount) == 14 &&
              offsetof(BITMAPINFOHEADER, biCompression) == 16 && offsetof(BITMAPINFOHEADER, biSizeImage) == 20 &&
              offsetof(BITMAPINFOHEADER, biXPelsPerMeter) == 24 && offsetof(BITMAPINFOHEADER, biYPelsPerMeter) == 28 &&
              offsetof(BITMAPINFOHEADER, biClrUsed) == 32 && offsetof(BITMAPINFOHEADER, biClrImportant) == 36);

// The 12-byte header of the oldest bitmaps; its colour table holds RGBTRIPLE
// entries.
struct QORDIB_EXPORT BITMAPCOREHEADER {
    std::uint32_t bcSize;
    std::uint16_t bcWidth;
    std::uint16_t bcHeight;
    std::uint16_t bcPlanes;
    std::uint16_t bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(offsetof(BITMAPCOREHEADER, bcBitCount) == 10);

struct QORDIB_EXPORT RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct QORDIB_EXPORT RGBTRIPLE {
    std::uint8_t rgbtBlue;
    std::uint8_t rgbtGreen;
    std::uint8_t rgbtRed;
};
static_assert(sizeof(RGBTRIPLE) == 3);

// Bytes of the file header in front of a packed bitmap in a .bmp file.
inline constexpr std::size_t BITMAPFILEHEADER_SIZE = 14;

// biCompression values.
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

// One entry of a logical palette.
struct QORDIB_EXPORT PALETTEENTRY {
    std::uint8_t peRed;
    std::uint8_t peGreen;
    std::uint8_t peBlue;
    std::uint8_t peFlags;
    friend bool operator==(const PALETTEENTRY&, const PALETTEENTRY&) = default;
};

// A packed bitmap in a movable block; the null block is the null handle.
using HDIB = lumivex::GlobalBlock;
// A logical palette; no value stands for the null palette handle.
using HPALETTE = std::optional<std::vector<PALETTEENTRY>>;

namespace lumivex::dib {

// Reads a structure (or integer) from `p`, which need not be aligned.
template <class T>
T ReadStruct(const void* p) noexcept {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void WriteStruct(void* p, const T& v) noexcept {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(p, &v, sizeof v);
}

// The DIB row stride: ((width x bits + 31) / 32) x 4 bytes, in 64 bits.
constexpr std::int64_t RowStride(std::int64_t width, std::int64_t bits) noexcept {
    return ((width * bits + 31) / 32) * 4;
}

}  // namespace lumivex::dib
