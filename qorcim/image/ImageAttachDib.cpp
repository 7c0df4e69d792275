// The image made from a packed device-independent bitmap: 8-bit pixels, one
// grey plane or red, green and blue planes, top line first.
//
// The bitmap comes from files, scanners and the clipboard, so its header is
// checked against its block (InspectDib) before any pixel is read; a bitmap
// that does not fit its block is refused and the image stays as it was.
#include "qorcim/Image.h"

#include "ImageConvertRoutines.h"
#include "qorcim/LumivexException.h"
#include "qordib/QorDib.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <new>
#include <vector>

using lumivex::dib::DibLayout;
using lumivex::dib::ReadStruct;

namespace {

// How the colour fields of a 16-bit pixel are spread to 8 bits.
enum class Masks16 { Rgb555, Rgb565, Rgb444, Unknown };

Masks16 ReadMasks16(const std::uint8_t* data, const DibLayout& layout) {
    if (layout.header.biCompression != BI_BITFIELDS) return Masks16::Rgb555;
    const auto red = ReadStruct<std::uint32_t>(data + 40);
    const auto green = ReadStruct<std::uint32_t>(data + 44);
    const auto blue = ReadStruct<std::uint32_t>(data + 48);
    if (red == 0x7C00 && green == 0x03E0 && blue == 0x001F) return Masks16::Rgb555;
    if (red == 0xF800 && green == 0x07E0 && blue == 0x001F) return Masks16::Rgb565;
    if (red == 0x0F00 && green == 0x00F0 && blue == 0x000F) return Masks16::Rgb444;
    return Masks16::Unknown;
}

unsigned Pixel16(const std::uint8_t* row, std::int64_t x) { return row[2 * x] | (unsigned{row[2 * x + 1]} << 8); }

// True when any colour of the bitmap is not grey: any colour-table entry for
// palette bitmaps (used or not), any pixel otherwise (16 bits split 5-5-5
// whatever the masks; the fourth byte of a 32-bit pixel not counted).
bool HasColour(const std::uint8_t* data, const DibLayout& layout) {
    if (layout.bitCount <= 8) {
        for (std::uint64_t i = 0; i < layout.colours; ++i) {
            const auto q = ReadStruct<RGBQUAD>(data + layout.tableOffset + i * sizeof(RGBQUAD));
            if (q.rgbBlue != q.rgbGreen || q.rgbGreen != q.rgbRed) return true;
        }
        return false;
    }
    const std::int64_t bytes = layout.bitCount / 8;
    for (std::int64_t r = 0; r < layout.height; ++r) {
        const std::uint8_t* row = data + layout.RowOffset(r);
        for (std::int64_t x = 0; x < layout.width; ++x) {
            if (layout.bitCount == 16) {
                const unsigned v = Pixel16(row, x);
                if (((v >> 10) & 31) != ((v >> 5) & 31) || ((v >> 5) & 31) != (v & 31)) return true;
            } else {
                const std::uint8_t* p = row + bytes * x;
                if (p[0] != p[1] || p[1] != p[2]) return true;
            }
        }
    }
    return false;
}

// One bitmap row into the plane lines red, green, blue (or grey only).
class RowConverter {
public:
    RowConverter(const std::uint8_t* data, const DibLayout& layout, bool colour) : layout_(layout), colour_(colour) {
        if (layout.bitCount <= 8) {
            // Indices past the colour table read as black.
            const std::uint64_t n = layout.colours < palette_.size() ? layout.colours : palette_.size();
            for (std::uint64_t i = 0; i < n; ++i)
                palette_[i] = ReadStruct<RGBQUAD>(data + layout.tableOffset + i * sizeof(RGBQUAD));
        } else if (layout.bitCount == 16) {
            masks_ = ReadMasks16(data, layout);
        }
    }

    // `lines` holds one line of width bytes per plane.
    void Convert(const std::uint8_t* row, std::uint8_t* const* lines) const {
        const std::int64_t width = layout_.width;
        switch (layout_.bitCount) {
            case 1:
                for (std::int64_t x = 0; x < width; ++x) Put(lines, x, palette_[(row[x >> 3] >> (7 - (x & 7))) & 1]);
                break;
            case 4:
                for (std::int64_t x = 0; x < width; ++x)
                    Put(lines, x, palette_[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)]);
                break;
            case 8:
                for (std::int64_t x = 0; x < width; ++x) Put(lines, x, palette_[row[x]]);
                break;
            case 16: Convert16(row, lines); break;
            default: {
                const std::int64_t bytes = layout_.bitCount / 8;
                for (std::int64_t x = 0; x < width; ++x) {
                    const std::uint8_t* p = row + bytes * x;
                    if (colour_) {
                        lines[0][x] = p[2];
                        lines[1][x] = p[1];
                        lines[2][x] = p[0];
                    } else {
                        lines[0][x] = p[0];
                    }
                }
                break;
            }
        }
    }

private:
    void Put(std::uint8_t* const* lines, std::int64_t x, const RGBQUAD& q) const {
        lines[0][x] = q.rgbRed;
        if (colour_) {
            lines[1][x] = q.rgbGreen;
            lines[2][x] = q.rgbBlue;
        }
    }

    void Convert16(const std::uint8_t* row, std::uint8_t* const* lines) const {
        const std::int64_t width = layout_.width;
        if (!colour_) {
            for (std::int64_t x = 0; x < width; ++x)
                lines[0][x] = static_cast<std::uint8_t>((Pixel16(row, x) & 31) << 3);
            return;
        }
        for (std::int64_t x = 0; x < width; ++x) {
            const unsigned v = Pixel16(row, x);
            unsigned red = 0, green = 0, blue = 0;
            switch (masks_) {
                case Masks16::Rgb555:
                    blue = (v << 3) & 0xFF;
                    green = (v >> 2) & 0xF8;
                    red = (v >> 7) & 0xF8;
                    break;
                case Masks16::Rgb565:
                    blue = (v << 3) & 0xFF;
                    green = (v >> 3) & 0xFC;
                    red = (v >> 8) & 0xF8;
                    break;
                case Masks16::Rgb444:
                    blue = (v << 4) & 0xFF;
                    green = v & 0xF0;
                    red = (v >> 4) & 0xF0;
                    break;
                case Masks16::Unknown:  // masks we cannot read: black, not stale memory
                    break;
            }
            lines[0][x] = static_cast<std::uint8_t>(red);
            lines[1][x] = static_cast<std::uint8_t>(green);
            lines[2][x] = static_cast<std::uint8_t>(blue);
        }
    }

    const DibLayout& layout_;
    bool colour_;
    std::array<RGBQUAD, 256> palette_{};
    Masks16 masks_ = Masks16::Rgb555;
};

}  // namespace

bool CImage::AttachDIB(const std::shared_ptr<CVmManager>& manager, const lumivex::GlobalBlock& dib,
                       ProgressTarget target, const char* caption) {
    // A private copy, which the run-length decoding may replace.
    HDIB copy = dib.Duplicate();
    if (!copy) return false;
    if (DecordRle(&copy) == 0) return false;

    const lumivex::ConstBlockLock lock(copy);
    const std::uint8_t* data = lock.data();
    const auto layout = lumivex::dib::InspectDib(data, lock.size());
    if (!layout) return false;
    switch (layout->bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32: break;
        default: return false;
    }
    if (!layout->rowsInBlock) return false;
    // The 16-bit masks are read at offsets 40, 44 and 48 whatever the header.
    if (layout->bitCount == 16 && layout->header.biCompression == BI_BITFIELDS && lock.size() < 52) return false;

    const bool colour = HasColour(data, *layout);
    const int width = layout->header.biWidth;
    const int height = static_cast<int>(layout->height);
    const int planes = colour ? 3 : 1;

    std::shared_ptr<CVmManager> vmManager = manager;
    if (!vmManager) {
        // Without a store there is no manager to take.
        if (!m_pVmImage) return false;
        vmManager = m_pVmImage->VmManager();
        if (!vmManager) throw lumivex::CVmManagerHandleDeletedError();
    }
    std::unique_ptr<CVmImage> store;
    try {
        store = std::make_unique<CVmImage>(vmManager, 8, width, height, planes, MakeProgress(target, caption));
    } catch (const std::bad_alloc&) {
        std::cerr << "std::bad_alloc occurred." << std::endl;
        return false;
    }
    m_pVmImage = std::move(store);

    m_BitsPixel = DataTypeInt8;
    m_bSigned = false;
    m_nDimension = colour ? 3 : 2;
    m_Axes = {width, height, planes};
    m_fBscale = 1.0;
    m_fBzero = 0.0;
    const auto n = static_cast<std::size_t>(planes);
    m_LevelMin.resize(n, 0.0);
    m_LevelMax.resize(n, 0.0);
    m_LevelRange.resize(n, 0.0);
    m_LevelGamma.resize(n, 1.0);
    m_nOrgWidth = layout->header.biWidth;
    m_nOrgHeight = layout->header.biHeight;

    {
        lumivex::cim::ImageRowsScopedProgress progress(MakeProgress(target, caption), planes, height);
        try {
            const RowConverter converter(data, *layout, colour);
            std::vector<std::uint8_t> buffer(n * static_cast<std::size_t>(width));
            std::array<std::uint8_t*, 3> lines{};
            for (std::size_t p = 0; p < n; ++p) lines[p] = buffer.data() + p * static_cast<std::size_t>(width);
            // Plane after plane, each bitmap row converted once per plane:
            // planes that do not fit the memory limit together are then
            // fetched once each, not once per row.
            for (int p = 0; p < planes; ++p) {
                for (int i = 0; i < height; ++i) {
                    progress.step(p, i);
                    // Image line 0 is the top line: the last stored row of a
                    // bottom-up bitmap.
                    const std::int64_t row = layout->bottomUp ? layout->height - 1 - i : i;
                    converter.Convert(data + layout->RowOffset(row), lines.data());
                    std::uint8_t* line = m_pVmImage->GetImageAdr(0, i, p, false, false);
                    std::copy_n(lines[static_cast<std::size_t>(p)], width, line);
                }
            }
        } catch (const std::bad_alloc&) {
            std::cerr << "std::bad_alloc occurred." << std::endl;
            return false;
        }

        for (std::size_t p = 0; p < n; ++p) {
            m_LevelMin[p] = 0.0;
            m_LevelMax[p] = 255.0;
            m_LevelRange[p] = 255.0 - m_LevelMin[p];
        }
        m_bOwnLevel = true;
        if (width > 0 && height > 0) CreateHistogramCull(width, height);
    }
    return true;
}
