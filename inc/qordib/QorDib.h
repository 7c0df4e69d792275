// The packed-bitmap helpers of qordib: run-length decoding, conversion of
// palette bitmaps to 24 bits, resampling, ordered dithering to a fixed
// 256-colour palette, palettes, and small questions about a header.
//
// The functions keep no state. Those that take a block lock and unlock it
// themselves, so a block is unlocked again when they return. Bitmaps come
// from files, scanners and the clipboard: every header field is checked
// against the block before it is used, and a bitmap that does not fit its
// block makes the function fail (null, 0) instead of reading or writing
// outside a block.
//
// Ownership follows the block handles: a function that "takes over" its
// argument leaves it null; the caller owns every block it gets back and every
// block still held by its own variables. The device colour depth of the
// display pipeline is an argument (bits per pixel of the target device).
#pragma once

#include "qordib/Export.h"

#include "qordib/DibTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace lumivex::dib {

// Where the parts of a packed bitmap lie, from its header, checked against
// the size of its block.
struct QORDIB_EXPORT DibLayout {
    BITMAPINFOHEADER header{};
    std::int64_t width = 0;       // biWidth, never negative
    std::int64_t height = 0;      // |biHeight|
    bool bottomUp = false;        // biHeight > 0
    int bitCount = 0;             // biBitCount
    bool hasMasks = false;        // three 32-bit colour masks follow a 40-byte header
    std::uint64_t colours = 0;    // colour-table entries
    std::size_t tableOffset = 0;  // colour table (after the header and the masks)
    std::size_t bitsOffset = 0;   // first pixel row (after the colour table)
    std::int64_t stride = 0;      // bytes per row, padded to 4
    // stride x height, or no value when that cannot be a size at all.
    std::optional<std::uint64_t> imageBytes;
    // The rows end within the block (not so for run-length data).
    bool rowsInBlock = false;

    // Offset of stored row `row` (memory order, 0 = first stored row).
    std::size_t RowOffset(std::int64_t row) const noexcept {
        return bitsOffset + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
    }
};

// The layout of the bitmap in `size` bytes at `data`, or no value when the
// bytes cannot hold a bitmap: fewer than 40 bytes, a header size below 40 or
// beyond the block, a negative width, a height of -2^31, or masks or a
// colour table that pass the end of the block. Colour-table entries:
// biClrUsed when it is not 0, else 2, 16 or 256 for 1, 4 and 8 bits and none
// for other bit counts. Whether the rows fit is in rowsInBlock.
QORDIB_EXPORT std::optional<DibLayout> InspectDib(const std::uint8_t* data, std::size_t size) noexcept;

}  // namespace lumivex::dib

// biBitCount; 0 for the null block or a block too short for a header.
QORDIB_EXPORT int GetDibBitCount(const HDIB& dib) noexcept;
// The row stride for biWidth and biBitCount; 0 for the null block, a block
// too short for a header, a negative width or a stride beyond int.
QORDIB_EXPORT int GetDibAlign(const HDIB& dib) noexcept;

// Colour count of the header at `header` (a BITMAPINFOHEADER, or a
// BITMAPCOREHEADER when its first field is 12): biClrUsed when it is not 0,
// else 2, 16 or 256 for 1, 4 and 8 bits, else 0; for a core header by its bit
// count alone. A count beyond int gives INT_MAX; a null pointer gives 0. The
// caller guarantees the header's bytes (12 or 40) are readable.
QORDIB_EXPORT int DibNumColors(const void* header) noexcept;
// Bytes of the colour table: colour count x 3 for a core header, x 4
// otherwise, as a 16-bit number (larger tables wrap).
QORDIB_EXPORT std::uint16_t PaletteSize(const void* header) noexcept;

// 1-, 4- and 8-bit bitmaps: a new 24-bit bitmap of the same size and row
// order; `dib` is freed (left null). Other bit counts: `dib` itself (taken
// over, left null). Null, with `dib` unchanged, for the null block, an
// unreadable or compressed palette bitmap, or when memory runs out.
QORDIB_EXPORT HDIB ConvertDibTo24(HDIB& dib) noexcept;

// A 24-bit bitmap resampled to width x height (keeping its row order).
// bilinear 0: nearest neighbour into a new 24-bit bitmap; on success `dib` is
// freed, on failure null is returned and `dib` stays. Otherwise bilinear (8-
// and 24-bit input): on success `dib` stays with the caller, on failure null
// is returned and `dib` is freed. Failures: a null or unreadable bitmap, one
// without pixels or not uncompressed, an unsupported bit count, a width or
// height below 1, a result beyond 4 GiB, or no memory.
QORDIB_EXPORT HDIB StretchDib(HDIB& dib, int width, int height, int bilinear) noexcept;

// Turns a 24-bit bitmap into an 8-bit bitmap with the dither palette, in the
// same block (enlarged when the result needs more room); biSizeImage becomes
// the 8-bit size. 1 on success; 0, with the bitmap unchanged, when it is not
// a readable uncompressed 24-bit bitmap or memory runs out.
QORDIB_EXPORT int DitherDib24(HDIB& dib) noexcept;

// The 256 colours of the dither palette: index = blue level x 64 + green
// level x 8 + red level. No value when memory runs out.
QORDIB_EXPORT HPALETTE CreateDitherPalette() noexcept;
// A palette of the bitmap's colour table; for a 24-bit bitmap without one,
// 256 colours of red levels 0, 32, ... 192, 255 (index bits 0-2), the same
// green levels (bits 3-5) and blue levels 0, 64, 128, 255 (bits 6-7). No value
// for the null block, a header size other than 40, a colour table past the
// block's end, or any other bitmap without a colour table.
QORDIB_EXPORT HPALETTE CreateDibPalette(const HDIB& dib) noexcept;

// Expands an 8-bit run-length (BI_RLE8) or 4-bit (BI_RLE4) bitmap in place:
// *dib is replaced by an uncompressed bitmap of the same header and colour
// table with compression BI_RGB and biSizeImage = stride x height. Pixels the
// data do not reach (deltas, early ends of line or of the data) are 0; runs
// that pass the end of a row are cut there, and the data end the decoding
// wherever they end. 1 when done or when the bitmap is not run-length
// encoded; 0, with *dib unchanged, for a null pointer or block, a block too
// short for a header, a run-length bitmap whose header or colour table does
// not fit the block or whose decoded size exceeds 4 GiB, or when memory runs
// out.
[[nodiscard]] QORDIB_EXPORT int DecordRle(HDIB* dib) noexcept;

// The display pipeline: DecordRle, ConvertDibTo24, StretchDib when width and
// height are both non-zero, and DitherDib24 when the device has 8 bits per
// pixel or fewer. Returns the resulting bitmap, or null when a step fails.
// Afterwards `dib` holds the caller's block when it still exists and is not
// the returned one (the conversion and the nearest-neighbour stretch take it
// over, the bilinear stretch leaves it, a failure before a take-over leaves
// it, possibly run-length decoded); blocks made by intermediate steps are
// freed.
QORDIB_EXPORT HDIB GetStretchOptimizedDib(int deviceBitsPixel, HDIB& dib, int width, int height, int bilinear) noexcept;
// GetStretchOptimizedDib without resampling.
QORDIB_EXPORT HDIB GetOptimizedDib(int deviceBitsPixel, HDIB& dib) noexcept;
