// The bitmaps of the views: headers, the memory bitmap, the block-memory
// bitmap and its strips.
#include "qorimg/Dib.h"

#include "qorimg/DrawSurface.h"
#include "qorimg/ImgSupport.h"

#include "qorcim/Progress.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

// The block-memory bitmap is drawn through a memory strip of at most this many rows, which bounds
// the extra memory whatever the bitmap's height.
constexpr int kStripRows = 50;

// 0 stands for a depth without whole-byte pixels. Callers then copy entire rows or refuse to draw.
int BytesPerPixel(int bits) noexcept {
    switch (bits) {
        case 8: return 1;
        case 16: return 2;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

// Rows of the bitmap layout, a multiple of 4 bytes. Rounding the bits up to
// whole 32-bit words also holds the last pixels of 1- and 4-bit rows whose
// width leaves a partial byte, which whole bytes rounded down would cut.
std::int64_t Stride(std::int64_t width, int bits) noexcept { return lumivex::dib::RowStride(width, bits); }

// floor(a / b) and ceil(a / b) for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounds up through the floor of the negated value: for 7 / 2, FloorDiv(-7, 2) is -4 and the
// result 4. Negative numerators work too, which a negative destination height needs.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) noexcept { return -FloorDiv(-a, b); }

}  // namespace

// --- CBaseDIB ---

BITMAPINFOHEADER CBaseDIB::GetHeader() const noexcept {
    // A bitmap without a header yields a zeroed structure instead of a read past the end of the
    // vector.
    if (header_.size() < sizeof(BITMAPINFOHEADER)) return BITMAPINFOHEADER{};
    return lumivex::dib::ReadStruct<BITMAPINFOHEADER>(header_.data());
}

// Nothing is reset at this level; the derived versions clear the shared header and size fields
// themselves.
void CBaseDIB::Empty() {}

bool CBaseDIB::MakeHeader(int width, int height, int bitCount, const PALETTEENTRY* palette) {
    const std::int64_t stride = Stride(width, bitCount);
    // The row size is limited to an int before it is multiplied, so the 64-bit product cannot
    // overflow. The total must fit the header's 32-bit image size.
    if (width <= 0 || height <= 0 || bitCount <= 0 || stride > std::numeric_limits<int>::max() ||
        stride * height > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        return false;
    const int colours = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    std::vector<std::uint8_t> header(sizeof(BITMAPINFOHEADER) + 4 * std::size_t(colours), 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = std::uint32_t(stride * height);
    h.biClrUsed = std::uint32_t(colours);
    lumivex::dib::WriteStruct(header.data(), h);
    // The colour table holds as many entries as the bit count has colours;
    // a palette on a screen without a colour table leaves none.
    if (palette)
        for (int i = 0; i < colours; ++i) {
            std::uint8_t* q = header.data() + sizeof(BITMAPINFOHEADER) + 4 * i;
            q[0] = palette[i].peBlue, q[1] = palette[i].peGreen, q[2] = palette[i].peRed, q[3] = 0;
        }
    // The members change only from here on, after the last step that can fail, so a rejected size
    // or a failed allocation leaves them as they were.
    header_ = std::move(header);
    bitCount_ = bitCount;
    // Usage 0 means the colours are explicit, either in the table or in the pixels; 1 marks a
    // palette depth that was given no palette.
    usage_ = palette || bitCount == 16 || bitCount == 24 || bitCount == 32 ? 0 : 1;
    palColors_ = colours;
    stride_ = int(stride);
    width_ = width;
    height_ = height;
    return true;
}

// Packs five bits per component with red on top: (255, 128, 8) becomes 0x7C00 + 0x200 + 1 =
// 0x7E01.
void CBaseDIB::SetPixel16(std::uint16_t* p, int r, int g, int b) noexcept {
    *p = std::uint16_t(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | ((b & 0xFF) >> 3));
}

void CBaseDIB::SetPixel16(std::uint16_t* p, int x, int y, int r, int g, int b) noexcept {
    // A checkerboard dither: half of the pixels are raised by 4, half of a 5-bit step. A value of
    // 100 then alternates between levels 13 and 12, while 98 stays at 12. Without the cap, 252
    // would become 256 and lose its upper bits, turning black.
    if (((x + y) & 1) == 0) r = std::min(r + 4, 255), g = std::min(g + 4, 255), b = std::min(b + 4, 255);
    SetPixel16(p, r, g, b);
}

void CBaseDIB::SetPixel16(int x, int y, COLORREF c) {
    std::uint16_t v = 0;
    SetPixel16(&v, c);
    // Copied as two bytes, so the write itself does not depend on the alignment of the address.
    std::memcpy(GetImageAdr16(x, y), &v, 2);
}

void CBaseDIB::SetPixel(int x, int y, COLORREF c) {
    switch (bitCount_) {
        case 8: SetPixel8(x, y, c); break;
        case 16: SetPixel16(x, y, c); break;
        case 24: SetPixel24(x, y, c); break;
        case 32: SetPixel32(x, y, c); break;
        // Other depths, such as 1 and 4 bits, are ignored without an error.
        default: break;
    }
}

void CBaseDIB::SetPixel(void* p, COLORREF c) const {
    auto* b = static_cast<std::uint8_t*>(p);
    switch (bitCount_) {
        case 8: SetPixel8(b, c); break;
        case 16: {
            std::uint16_t v = 0;
            SetPixel16(&v, c);
            std::memcpy(b, &v, 2);
            break;
        }
        case 24:
        // Through a bare address, 32-bit pixels share the 24-bit writer; the version taking x and
        // y uses SetPixel32 for them.
        case 32: SetPixel24(b, c); break;
        default: break;
    }
}

// --- CMemoryDIB ---

int CMemoryDIB::CreateBits(int width, int height, int bitCount, const PALETTEENTRY* palette) {
    // A zero size is refused before the old bitmap is dropped, so that one survives. A negative
    // size fails only in MakeHeader, by which time the old bitmap is gone.
    if (width == 0 || height == 0) return 0;
    // Releasing the old pixels first avoids holding both buffers at once.
    Empty();
    try {
        if (!MakeHeader(width, height, bitCount, palette)) {
            Empty();
            return 0;
        }
        bits_.assign(std::size_t(stride_) * std::size_t(height_), 0);
    } catch (const std::bad_alloc&) {
        // Without this, a header would remain that describes pixels that were never allocated.
        Empty();
        return 0;
    }
    return 1;
}

int CMemoryDIB::Create(lumivex::DrawSurface* surface, int width, int height, int) {
    if (!surface) return 0;
    return CreateBits(width, height, surface->BitCount(), nullptr);
}

int CMemoryDIB::Create(lumivex::DrawSurface* surface, int width, int height, const PALETTEENTRY* palette, int) {
    if (!surface) return 0;
    return CreateBits(width, height, surface->BitCount(), palette);
}

void CMemoryDIB::Empty() {
    CBaseDIB::Empty();
    header_.clear();
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(bits_);
    bitCount_ = usage_ = palColors_ = stride_ = 0;
    width_ = height_ = 0;
}

// Takes on the shape of another bitmap with zeroed pixels. The header passed in must not be this
// object's own, because Empty clears that before it is copied.
bool CMemoryDIB::Rebuild(int width, int height, int bitCount, int usage, int palColors,
                         const std::vector<std::uint8_t>& header) {
    Empty();
    try {
        // Called for its size checks and the stride; the header it builds is replaced just below.
        if (!MakeHeader(width, height, bitCount, nullptr)) {
            Empty();
            return false;
        }
        // The source's header and colour table as they are.
        header_.assign(header.begin(), header.end());
        usage_ = usage;
        palColors_ = palColors;
        bits_.assign(std::size_t(stride_) * std::size_t(height_), 0);
    } catch (const std::bad_alloc&) {
        Empty();
        return false;
    }
    return true;
}

void CMemoryDIB::CopyImage(CMemoryDIB* source, const CRect* rect) {
    if (!source || source == this || source->IsEmpty()) return;
    // A partial copy needs a target of identical layout. If the target has to be rebuilt, the area
    // outside the rectangle stays zero; if it already matches, its header and colour table are
    // kept.
    if (IsEmpty() || !rect || width_ != source->width_ || height_ != source->height_ ||
        bitCount_ != source->bitCount_ || usage_ != source->usage_ || palColors_ != source->palColors_) {
        if (!Rebuild(source->width_, source->height_, source->bitCount_, source->usage_, source->palColors_,
                     source->header_))
            return;
    }
    if (!rect) {
        // Without a rectangle the target has just been rebuilt to the source's shape, so both
        // buffers have the same length.
        std::memcpy(bits_.data(), source->bits_.data(), bits_.size());
        return;
    }
    // On a 640-pixel-wide bitmap a rectangle from -5 to 700 becomes 0 to 640. A reversed rectangle
    // gives x0 >= x1 and copies nothing.
    const int x0 = std::clamp(rect->left, 0, width_), x1 = std::clamp(rect->right, 0, width_);
    const int y0 = std::clamp(rect->top, 0, height_), y1 = std::clamp(rect->bottom, 0, height_);
    const int bpp = BytesPerPixel(bitCount_);
    for (int y = y0; y < y1 && x0 < x1; ++y) {
        // Pixels of 1 or 4 bits need not start on a byte, so whole rows are copied, including
        // columns outside the rectangle.
        if (bpp == 0)
            std::memcpy(RowAdr(y), source->RowAdr(y), std::size_t(stride_));
        else
            std::memcpy(RowAdr(y) + std::ptrdiff_t(x0) * bpp, source->RowAdr(y) + std::ptrdiff_t(x0) * bpp,
                        std::size_t(x1 - x0) * std::size_t(bpp));
    }
}

void CMemoryDIB::CopyImage(CVmDIB* source, const CRect* rect) {
    if (!source || source->IsEmpty()) return;
    if (IsEmpty() || !rect || width_ != source->GetWidth() || height_ != source->GetHeight() ||
        bitCount_ != source->GetBitCount() || usage_ != source->GetUsageColors() ||
        palColors_ != source->GetPalColors()) {
        // The source exposes its header as raw bytes, which are gathered into the vector that
        // Rebuild expects.
        std::vector<std::uint8_t> header(source->GetBIMPtr(), source->GetBIMPtr() + source->GetBIMSize());
        if (!Rebuild(source->GetWidth(), source->GetHeight(), source->GetBitCount(), source->GetUsageColors(),
                     source->GetPalColors(), header))
            return;
    }
    int x0 = 0, x1 = width_, y0 = 0, y1 = height_;
    if (rect) {
        x0 = std::clamp(rect->left, 0, width_), x1 = std::clamp(rect->right, 0, width_);
        y0 = std::clamp(rect->top, 0, height_), y1 = std::clamp(rect->bottom, 0, height_);
    }
    // The store's pixel size can differ from the header's: a bitmap made for a 32-bit screen keeps
    // 3 bytes per pixel and is widened to 4 here.
    const int sb = source->GetStoreBits() / 8, db = BytesPerPixel(bitCount_);
    // Pixels of another size than the store's are not copied (a palette
    // store shown on a screen of more bits): nothing is read past a row.
    const bool widen = sb == 3 && db == 4;
    if (!widen && sb != db) return;
    for (int y = y0; y < y1 && x0 < x1; ++y) {
        // The handle covers a single row, so s is valid only within this iteration.
        CVmImage::AutoReleaseHandle pin(source->GetStore());
        const std::uint8_t* s = source->RowAdr(y, pin, true) + std::ptrdiff_t(x0) * sb;
        std::uint8_t* d = RowAdr(y) + std::ptrdiff_t(x0) * db;
        if (!widen) {
            std::memcpy(d, s, std::size_t(x1 - x0) * std::size_t(db));
            continue;
        }
        for (int x = x0; x < x1; ++x, s += 3, d += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
    }
}

// An empty source leaves this bitmap as it is, because CopyImage returns before it touches the
// target. Self-assignment ends there too.
CMemoryDIB& CMemoryDIB::operator=(CMemoryDIB& source) {
    CopyImage(&source, nullptr);
    return *this;
}

CMemoryDIB& CMemoryDIB::operator=(CVmDIB& source) {
    CopyImage(&source, nullptr);
    return *this;
}

// An empty handle is returned both for an empty bitmap and when the block cannot be allocated.
HDIB CMemoryDIB::CreateHDIB() const {
    if (IsEmpty()) return HDIB{};
    HDIB block = lumivex::GlobalBlock::Allocate(sizeof(BITMAPINFOHEADER) + bits_.size(), true);
    if (!block) return block;
    lumivex::BlockLock lock(block);
    std::memcpy(lock.data(), header_.data(), sizeof(BITMAPINFOHEADER));
    std::memcpy(lock.data() + sizeof(BITMAPINFOHEADER), bits_.data(), bits_.size());
    return block;
}

int CMemoryDIB::BitBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY,
                       std::uint32_t rop) {
    if (!surface || IsEmpty()) return 0;
    // The part of the source rectangle inside the bitmap, moved with its
    // destination.
    const int l = std::max(srcX, 0), t = std::max(srcY, 0);
    // Added in 64 bits, so a large width cannot wrap before it is limited to the bitmap.
    const int r = int(std::min<std::int64_t>(std::int64_t(srcX) + width, width_));
    const int b = int(std::min<std::int64_t>(std::int64_t(srcY) + height, height_));
    // A source rectangle entirely outside the bitmap counts as success with nothing drawn.
    if (l >= r || t >= b) return 1;
    const CRect src{l, t, r, b};
    // The destination shifts by the amount cut off. With srcX = -10, width 100 and a bitmap 50
    // wide, columns 0 to 50 are drawn at x + 10 to x + 60.
    const CRect dst{x + (l - srcX), y + (t - srcY), x + (r - srcX), y + (b - srcY)};
    return surface->Draw(*this, src, dst, rop) ? 1 : 0;
}

int CMemoryDIB::StretchBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY,
                           int srcWidth, int srcHeight, std::uint32_t rop) {
    // Only the source size must be positive. The rectangles go to the surface unclipped, and the
    // destination size may be negative.
    if (!surface || IsEmpty() || srcWidth <= 0 || srcHeight <= 0) return 0;
    const CRect src{srcX, srcY, srcX + srcWidth, srcY + srcHeight};
    const CRect dst{x, y, x + width, y + height};
    return surface->Draw(*this, src, dst, rop) ? 1 : 0;
}

// --- CVmDIB ---

int CVmDIB::CreateStore(const std::shared_ptr<CVmManager>& manager, int width, int height, int screenBits,
                        const PALETTEENTRY* palette, int progress) {
    // Unusable arguments are refused before Empty, so the existing bitmap is kept in that case.
    if (width <= 0 || height <= 0 || !manager) return 0;
    Empty();
    try {
        if (!MakeHeader(width, height, screenBits, palette)) {
            Empty();
            return 0;
        }
        // The header describes the screen's depth, but the store picks its own: 8 bits with a
        // palette, and 24 bits for a 32-bit screen. Code that walks store rows must therefore use
        // storeBits_, not bitCount_.
        if (palette)
            storeBits_ = 8, usage_ = 0;
        else if (screenBits == 16)
            storeBits_ = 16, usage_ = 0;
        else if (screenBits == 24 || screenBits == 32)
            storeBits_ = 24, usage_ = 0;
        else
            storeBits_ = 8, usage_ = 1;
        storePlanes_ = 1;
        // The store's allocation reports to the thread's main window with no
        // caption when asked to.
        const auto sink =
            progress ? lumivex::ProgressWin::Create(lumivex::img::GetThreadMainWindow(), "", false) : nullptr;
        store_ = std::make_unique<CVmImage>(manager, storeBits_, width, height, 1, sink);
    } catch (const std::exception&) {
        // Memory exhaustion of the store or the header.
        Empty();
        // The object is already empty here, so no header is left without a store behind it.
        return 0;
    }
    return 1;
}

int CVmDIB::Create(const std::shared_ptr<CVmManager>& manager, lumivex::DrawSurface* surface, int width, int height,
                   int progress) {
    if (!surface) return 0;
    return CreateStore(manager, width, height, surface->BitCount(), nullptr, progress);
}

int CVmDIB::Create(const std::shared_ptr<CVmManager>& manager, lumivex::DrawSurface* surface, int width, int height,
                   const PALETTEENTRY* palette, int progress) {
    if (!surface) return 0;
    return CreateStore(manager, width, height, surface->BitCount(), palette, progress);
}

int CVmDIB::CreateBits(const std::shared_ptr<CVmManager>& manager, int width, int height, int bitCount,
                       const PALETTEENTRY* palette) {
    // The depth comes from the caller instead of a surface, and no progress is shown.
    return CreateStore(manager, width, height, bitCount, palette, 0);
}

void CVmDIB::Empty() {
    CBaseDIB::Empty();
    header_.clear();
    store_.reset();
    storeBits_ = 0;
    storePlanes_ = -1;
    palette_ = nullptr;
    bitCount_ = usage_ = palColors_ = stride_ = 0;
    width_ = height_ = 0;
}

// Copies one band of the store into the strip, converted to the strip's pixel size. Whatever lies
// outside the bitmap, and strip rows from `rows` on, comes out as zero.
void CVmDIB::FillStrip(CMemoryDIB& strip, int srcX, int srcY, int width, int rows) {
    const int sb = storeBits_ / 8, db = BytesPerPixel(strip.GetBitCount());
    const bool widen = sb == 3 && db == 4;
    // The source columns that exist. With srcX = -10, width 100 and a bitmap 50 wide this is 0 to
    // 50, and the pixels land 10 columns into the strip.
    const int c0 = std::max(0, srcX), c1 = int(std::min<std::int64_t>(std::int64_t(srcX) + width, width_));
    for (int r = 0; r < strip.GetHeight(); ++r) {
        std::uint8_t* d = strip.GetImageAdr8(0, r);
        // The same strip serves one band after another, so each row is cleared or it would still
        // show the previous band.
        std::memset(d, 0, std::size_t(strip.GetAlign()));
        const int sy = srcY + r;
        if (r >= rows || sy < 0 || sy >= height_ || c0 >= c1 || (!widen && sb != db)) continue;
        CVmImage::AutoReleaseHandle pin(store_.get());
        const std::uint8_t* s = RowAdr(sy, pin, true) + std::ptrdiff_t(c0) * sb;
        d += std::ptrdiff_t(c0 - srcX) * db;
        if (!widen) {
            std::memcpy(d, s, std::size_t(c1 - c0) * std::size_t(db));
            continue;
        }
        // The fourth byte is not written, since the row was just zeroed.
        for (int x = c0; x < c1; ++x, s += 3, d += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
}

int CVmDIB::BitBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY,
                   std::uint32_t rop) {
    if (!surface || IsEmpty() || width <= 0 || height <= 0) return 0;
    CMemoryDIB strip;
    // The strip takes the surface's depth. A depth without whole-byte pixels is refused, because
    // FillStrip addresses pixels by byte.
    if (!strip.Create(surface, width, std::min(height, kStripRows), 0) || BytesPerPixel(strip.GetBitCount()) == 0)
        return 0;
    bool drawn = true;
    try {
        // A height of 120 is drawn as bands of 50, 50 and 20 rows. Parts outside the bitmap are
        // drawn as zero pixels, whereas the memory bitmap clips them away.
        for (int band = 0; band < height; band += kStripRows) {
            const int n = std::min(kStripRows, height - band);
            FillStrip(strip, srcX, srcY + band, width, n);
            if (palette_) surface->SelectPalette(palette_);
            // Draw stands before the && so that a failed band does not stop the later ones; the
            // failure still shows in the result.
            drawn =
                surface->Draw(strip, CRect{0, 0, width, n}, CRect{x, y + band, x + width, y + band + n}, rop) && drawn;
        }
    } catch (const std::exception&) {
        // Bands drawn before the exception stay on the surface.
        return 0;
    }
    return drawn ? 1 : 0;
}

int CVmDIB::StretchBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY,
                       int srcWidth, int srcHeight, std::uint32_t rop) {
    if (!surface || IsEmpty() || srcWidth <= 0 || srcHeight <= 0) return 0;
    CMemoryDIB strip;
    if (!strip.Create(surface, srcWidth, std::min(srcHeight, kStripRows), 0) || BytesPerPixel(strip.GetBitCount()) == 0)
        return 0;
    bool drawn = true;
    try {
        for (int band = 0; band < srcHeight; band += kStripRows) {
            const int n = std::min(kStripRows, srcHeight - band);
            FillStrip(strip, srcX, srcY + band, srcWidth, n);
            if (palette_) surface->SelectPalette(palette_);
            // The top rounds down and the row count up, so scaled bands may overlap but leave no
            // gap. Stretching 120 rows to 100 puts the bands at 0 to 42, 41 to 83 and 83 to 100,
            // and the last one ends exactly at the full height.
            const std::int64_t top = y + FloorDiv(std::int64_t(band) * height, srcHeight);
            const std::int64_t rows = CeilDiv(std::int64_t(n) * height, srcHeight);
            drawn =
                surface->Draw(strip, CRect{0, 0, srcWidth, n}, CRect{x, int(top), x + width, int(top + rows)}, rop) &&
                drawn;
        }
    } catch (const std::exception&) {
        return 0;
    }
    return drawn ? 1 : 0;
}
