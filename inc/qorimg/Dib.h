// Device-independent bitmaps in the screen's pixel format, which the views
// and the processing panels draw: CMemoryDIB holds its bitmap in memory,
// CVmDIB keeps its pixels in the block memory manager and is drawn through
// strips of at most 50 rows, so that displays larger than the free memory
// can be shown.
//
// Rules the classes share:
// - Pixel formats: 8 bits one byte (palette index or grey); 16 bits 5-5-5
//   (bits 14..10 red, 9..5 green, 4..0 blue, each the top five bits of the
//   8-bit component); 24 bits blue, green, red; 32 bits blue, green, red and
//   an unused byte that the packing helpers never write. A COLORREF is
//   0x00BBGGRR.
// - Coordinates count from the top-left pixel. CMemoryDIB stores its rows
//   bottom-up (the header's height is positive), each row of GetAlign()
//   bytes, a multiple of 4, with zero padding; a CVmDIB's store keeps its
//   rows top-down, three bytes per pixel also on a 32-bit screen.
// - Sizes are computed in 64 bits; a bitmap whose stride x height does not
//   fit the header's 32-bit image size is refused (Create gives FALSE).
// - Drawing goes through lumivex::DrawSurface (qorimg/DrawSurface.h), which
//   a user interface implements; the classes themselves use no toolkit.
// - Nothing is read or written outside a bitmap or a store: copies and
//   draws clip their rectangles.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylColor.h"

#include "qorcim/VmImage.h"
#include "qordib/DibTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumivex {
class DrawSurface;
}

class CMemoryDIB;
class CVmDIB;

using COLORREF = std::uint32_t;

class QORIMG_EXPORT CBaseDIB {
public:
    CBaseDIB() = default;
    CBaseDIB(const CBaseDIB&) = delete;
    CBaseDIB& operator=(const CBaseDIB&) = delete;
    virtual ~CBaseDIB() = default;

    // The 40-byte header followed by the colour table (4 bytes per palette
    // colour); null while empty.
    const std::uint8_t* GetBIMPtr() const noexcept { return header_.empty() ? nullptr : header_.data(); }
    std::size_t GetBIMSize() const noexcept { return header_.size(); }
    BITMAPINFOHEADER GetHeader() const noexcept;
    int GetBitCount() const noexcept { return bitCount_; }
    int GetUsageColors() const noexcept { return usage_; }
    int GetPalColors() const noexcept { return palColors_; }
    int GetAlign() const noexcept { return stride_; }
    int GetWidth() const noexcept { return width_; }
    int GetHeight() const noexcept { return height_; }

    // The palette form fills the colour table from the palette (one entry
    // per colour of the bit count: 256 for 8 bits, none above) and uses RGB
    // colours (usage 0). The last argument is not used by CMemoryDIB; a
    // CVmDIB reports the store's allocation to the thread's main window when
    // it is not 0.
    virtual int Create(lumivex::DrawSurface* surface, int width, int height, const PALETTEENTRY* palette,
                       int unused) = 0;
    virtual int Create(lumivex::DrawSurface* surface, int width, int height, int unused) = 0;
    virtual void Empty();
    virtual int IsEmpty() const = 0;
    virtual int BitBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY,
                       std::uint32_t rop) = 0;
    virtual int StretchBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY,
                           int srcWidth, int srcHeight, std::uint32_t rop) = 0;
    // Address of pixel (x, y), y from the top; no range test.
    virtual std::uint8_t* GetImageAdr8(int x, int y) = 0;
    virtual std::uint8_t* GetImageAdr16(int x, int y) = 0;
    virtual std::uint8_t* GetImageAdr24(int x, int y) = 0;
    virtual std::uint8_t* GetImageAdr32(int x, int y) = 0;

    // --- Packing helpers ---
    static void SetPixel8(std::uint8_t* p, std::uint32_t v) noexcept { *p = std::uint8_t(v & 0xFF); }
    void SetPixel8(int x, int y, std::uint32_t v) { SetPixel8(GetImageAdr8(x, y), v); }
    static void SetPixel16(std::uint16_t* p, COLORREF c) noexcept {
        SetPixel16(p, int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    static void SetPixel16(std::uint16_t* p, int r, int g, int b) noexcept;
    // Dithered: 4 is added to each component (saturating at 255) where
    // x + y is even.
    static void SetPixel16(std::uint16_t* p, int x, int y, int r, int g, int b) noexcept;
    void SetPixel16(int x, int y, COLORREF c);
    static void SetPixel24(std::uint8_t* p, COLORREF c) noexcept {
        p[0] = std::uint8_t((c >> 16) & 0xFF), p[1] = std::uint8_t((c >> 8) & 0xFF), p[2] = std::uint8_t(c & 0xFF);
    }
    void SetPixel24(int x, int y, COLORREF c) { SetPixel24(GetImageAdr24(x, y), c); }
    static void SetPixel32(std::uint8_t* p, COLORREF c) noexcept { SetPixel24(p, c); }
    void SetPixel32(int x, int y, COLORREF c) { SetPixel24(GetImageAdr32(x, y), c); }
    // By the bit count (8, 16, 24, 32); other bit counts write nothing.
    void SetPixel(int x, int y, COLORREF c);
    void SetPixel(void* p, COLORREF c) const;

protected:
    // Header and colour table for the bit count; FALSE when stride x height
    // exceeds the header's 32-bit image size.
    bool MakeHeader(int width, int height, int bitCount, const PALETTEENTRY* palette);

    std::vector<std::uint8_t> header_;
    int bitCount_ = 0;
    int usage_ = 0;
    int palColors_ = 0;
    int stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

class QORIMG_EXPORT CMemoryDIB : public CBaseDIB {
public:
    CMemoryDIB() = default;
    ~CMemoryDIB() override = default;
    // The whole source (CopyImage without a rectangle).
    CMemoryDIB& operator=(CMemoryDIB& source);
    CMemoryDIB& operator=(CVmDIB& source);

    int Create(lumivex::DrawSurface* surface, int width, int height, const PALETTEENTRY* palette, int unused) override;
    int Create(lumivex::DrawSurface* surface, int width, int height, int unused) override;
    // A bitmap of the bit count without a surface (the surface forms take
    // the screen's).
    int CreateBits(int width, int height, int bitCount, const PALETTEENTRY* palette = nullptr);
    void Empty() override;
    int IsEmpty() const override { return bits_.empty() || width_ <= 0 || height_ <= 0; }

    // Rebuilds this bitmap like the source when it is empty, no rectangle is
    // given or the formats differ, then copies the rectangle (null: all),
    // clipped to both bitmaps. A 32-bit CVmDIB's three-byte pixels become
    // four-byte pixels with the fourth byte 0.
    void CopyImage(CMemoryDIB* source, const CRect* rect);
    void CopyImage(CVmDIB* source, const CRect* rect);

    // The header and the bits in one zero-initialised block; the null block
    // while empty or when memory cannot be had. The colour table is not
    // included.
    HDIB CreateHDIB() const;

    // The surface draws the rectangle (srcX, srcY, width, height) at
    // (x, y); FALSE without a surface or while empty.
    int BitBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY,
               std::uint32_t rop) override;
    int StretchBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                   int srcHeight, std::uint32_t rop) override;

    std::uint8_t* GetImageAdr8(int x, int y) override { return RowAdr(y) + x; }
    std::uint8_t* GetImageAdr16(int x, int y) override { return RowAdr(y) + std::ptrdiff_t(x) * 2; }
    std::uint8_t* GetImageAdr24(int x, int y) override { return RowAdr(y) + std::ptrdiff_t(x) * 3; }
    std::uint8_t* GetImageAdr32(int x, int y) override { return RowAdr(y) + std::ptrdiff_t(x) * 4; }
    // The bits, bottom row first.
    std::uint8_t* GetBits() noexcept { return bits_.empty() ? nullptr : bits_.data(); }
    const std::uint8_t* GetBits() const noexcept { return bits_.empty() ? nullptr : bits_.data(); }
    const std::uint8_t* GetRow(int y) const noexcept {
        return bits_.data() + std::ptrdiff_t(height_ - y - 1) * stride_;
    }

private:
    std::uint8_t* RowAdr(int y) noexcept { return bits_.data() + std::ptrdiff_t(height_ - y - 1) * stride_; }
    bool Rebuild(int width, int height, int bitCount, int usage, int palColors,
                 const std::vector<std::uint8_t>& header);

    std::vector<std::uint8_t> bits_;
};

class QORIMG_EXPORT CVmDIB : public CBaseDIB {
public:
    explicit CVmDIB(const std::shared_ptr<CVmManager>& manager) : manager_(manager) {}
    ~CVmDIB() override = default;

    int Create(const std::shared_ptr<CVmManager>& manager, lumivex::DrawSurface* surface, int width, int height,
               int progress);
    int Create(const std::shared_ptr<CVmManager>& manager, lumivex::DrawSurface* surface, int width, int height,
               const PALETTEENTRY* palette, int progress);
    // With the manager given at construction.
    int Create(lumivex::DrawSurface* surface, int width, int height, const PALETTEENTRY* palette,
               int progress) override {
        return Create(manager_, surface, width, height, palette, progress);
    }
    int Create(lumivex::DrawSurface* surface, int width, int height, int progress) override {
        return Create(manager_, surface, width, height, progress);
    }
    // Store format by the screen's bit count without a surface.
    int CreateBits(const std::shared_ptr<CVmManager>& manager, int width, int height, int bitCount,
                   const PALETTEENTRY* palette = nullptr);
    void Empty() override;
    int IsEmpty() const override { return !store_ || width_ <= 0 || height_ <= 0; }
    // Borrowed; selected into each strip while drawing (null: none).
    void SetColorPalette(const std::vector<PALETTEENTRY>* palette) noexcept { palette_ = palette; }

    // Strips of at most 50 rows, each drawn at its place; the source
    // rectangle is clipped to the store (what lies outside stays 0 in the
    // strip). FALSE without a surface, when a strip cannot be made or the
    // store cannot be read.
    int BitBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY,
               std::uint32_t rop) override;
    int StretchBlt(lumivex::DrawSurface* surface, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                   int srcHeight, std::uint32_t rop) override;

    // Unlocked addresses of the store (valid until the next fetch of any
    // image of the manager); loops take RowAdr with a pin instead.
    std::uint8_t* GetImageAdr8(int x, int y) override { return store_->GetImageAdr(x, y, 0, false, false); }
    std::uint8_t* GetImageAdr16(int x, int y) override { return store_->GetImageAdr(x, y, 0, false, false); }
    std::uint8_t* GetImageAdr24(int x, int y) override { return store_->GetImageAdr(x, y, 0, false, false); }
    std::uint8_t* GetImageAdr32(int x, int y) override { return store_->GetImageAdr(x, y, 0, false, false); }
    // Row y of the store pinned in `pin` until it is released.
    std::uint8_t* RowAdr(int y, CVmImage::AutoReleaseHandle& pin, bool readOnly) {
        return store_->GetImageAdr(0, y, 0, readOnly, true, pin.handle());
    }
    CVmImage* GetStore() const noexcept { return store_.get(); }
    // Bits per pixel of the store (8, 16 or 24); planes -1 until created.
    int GetStoreBits() const noexcept { return storeBits_; }
    int GetStorePlanes() const noexcept { return storePlanes_; }

private:
    int CreateStore(const std::shared_ptr<CVmManager>& manager, int width, int height, int screenBits,
                    const PALETTEENTRY* palette, int progress);
    // Copies source rows [srcY, srcY + rows) from column srcX over `width`
    // pixels into the strip's top rows.
    void FillStrip(CMemoryDIB& strip, int srcX, int srcY, int width, int rows);

    std::shared_ptr<CVmManager> manager_;
    std::unique_ptr<CVmImage> store_;
    int storeBits_ = 0;
    int storePlanes_ = -1;
    const std::vector<PALETTEENTRY>* palette_ = nullptr;
};
