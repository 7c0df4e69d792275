// The bitmaps of the views: packing, geometry, strips, stretch placement and
// copies between the two kinds, through a recording surface.
#include "GeomopTestSupport.h"
#include "RecordingSurface.h"
#include "qorimg/Dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Five bits per channel: red from bit 10, green from bit 5, blue from bit 0. The position is
// passed on because it selects the dithering.
std::uint16_t Pack16(int x, int y, int r, int g, int b) {
    std::uint16_t v = 0;
    CBaseDIB::SetPixel16(&v, x, y, r, g, b);
    return v;
}

TEST(Dib, PackingHelpers) {
    // Dithering adds 4 where x + y is even, saturating at 255.
    EXPECT_EQ(Pack16(0, 0, 244, 244, 244), (31 << 10) | (31 << 5) | 31);
    // The same colour on an odd position: 244 / 8 gives 30, while the 4 added on the even one
    // makes 248 and so 31.
    EXPECT_EQ(Pack16(0, 1, 244, 244, 244), (30 << 10) | (30 << 5) | 30);
    // 253 + 4 would be 257, and 257 / 8 = 32 no longer fits in five bits; the limit of 255 keeps
    // it at 31. The zeros become 4, which still packs to 0.
    EXPECT_EQ(Pack16(0, 0, 253, 0, 0), 31 << 10);
    // Here 7 + 4 = 11 packs to 1; on the odd position below, 7 packs to 0.
    EXPECT_EQ(Pack16(1, 1, 7, 8, 255), (1 << 10) | (1 << 5) | 31);
    EXPECT_EQ(Pack16(1, 2, 7, 8, 255), (0 << 10) | (1 << 5) | 31);
    std::uint16_t v = 0;
    CBaseDIB::SetPixel16(&v, COLORREF(0x00FF8008));  // blue 255, green 128, red 8
    EXPECT_EQ(v, (1 << 10) | (16 << 5) | 31);
    std::uint8_t p[4] = {9, 9, 9, 9};
    CBaseDIB::SetPixel32(p, 0x00332211);
    // A COLORREF has red in its lowest byte, the bitmap stores blue first, so the bytes turn
    // round. The fourth byte keeps its 9: three bytes are written even at 32 bits.
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0x33, 0x22, 0x11, 9}));

    // SetPixel by bit count, on the pixel addressed from the top.
    for (int bits : {8, 16, 24, 32}) {
        CMemoryDIB dib;
        ASSERT_TRUE(dib.CreateBits(3, 2, bits));
        dib.SetPixel(2, 0, 0x00C08040);
        // Rows are stored bottom up. With two rows, the top one starts one stride into the memory.
        const std::uint8_t* q = dib.GetBits() + dib.GetAlign() + 2 * (bits / 8);  // the last row in memory
        if (bits == 8) {
            // At 8 bits the pixel takes the lowest byte of the value, with no colour conversion.
            EXPECT_EQ(q[0], 0x40);
        }
        if (bits == 16) {
            // 0x40, 0x80 and 0xC0 are 64, 128 and 192, divided by 8. The even position adds 4 to
            // each, which does not reach the next step.
            EXPECT_EQ(q[0] | (q[1] << 8), (8 << 10) | (16 << 5) | 24);
        }
        if (bits >= 24) {
            EXPECT_EQ(std::vector<int>(q, q + 3), (std::vector<int>{0xC0, 0x80, 0x40})) << bits;
        }
    }
}

TEST(Dib, GeometryOfBothKinds) {
    struct Case {
        int width, height, bits, stride, colours, usage, storeBits;
    };
    // Strides are rounded up to 4 bytes: 3 pixels of 24 bits are 9 bytes and take 12, 33 pixels of
    // 4 bits are 17 bytes and take 20. Up to 8 bits there are 2 to the power of bits colours. The
    // store works in whole bytes, so 1 and 4 bits become 8, and 32 bits become 24.
    const Case cases[] = {
        {3, 2, 24, 12, 0, 0, 24}, {5, 2, 8, 8, 256, 1, 8}, {1, 1, 32, 4, 0, 0, 24},
        {7, 3, 16, 16, 0, 0, 16}, {9, 1, 1, 4, 2, 1, 8},   {33, 4, 4, 20, 16, 1, 8},
    };
    auto manager = geomtest::Manager(geomtest::kStores[0]);
    for (const Case& c : cases) {
        dibtest::RecordingSurface screen(c.bits);
        CMemoryDIB mem;
        CVmDIB vm(manager);
        EXPECT_TRUE(mem.IsEmpty());
        EXPECT_TRUE(vm.IsEmpty());
        ASSERT_TRUE(mem.Create(&screen, c.width, c.height, 0)) << c.width << "x" << c.bits;
        ASSERT_TRUE(vm.Create(&screen, c.width, c.height, 0)) << c.width << "x" << c.bits;
        // Both kinds must describe themselves alike, whatever their storage; the store's own depth
        // is checked apart from this.
        for (const CBaseDIB* d : {static_cast<const CBaseDIB*>(&mem), static_cast<const CBaseDIB*>(&vm)}) {
            const BITMAPINFOHEADER h = d->GetHeader();
            EXPECT_EQ(d->GetAlign(), c.stride) << c.width << "x" << c.bits;
            EXPECT_EQ(d->GetPalColors(), c.colours);
            EXPECT_EQ(d->GetUsageColors(), c.usage);
            // The 40-byte header is followed by 4 bytes for each colour: 296 bytes at 4 bits.
            EXPECT_EQ(d->GetBIMSize(), 40u + 4u * unsigned(c.colours));
            EXPECT_EQ(h.biSize, 40u);
            // A positive height marks a bitmap stored from the bottom up, which the row address
            // below relies on.
            EXPECT_EQ(h.biHeight, c.height);
            EXPECT_EQ(h.biBitCount, c.bits);
            EXPECT_EQ(h.biSizeImage, unsigned(c.stride * c.height));
            EXPECT_EQ(h.biClrUsed, unsigned(c.colours));
        }
        EXPECT_EQ(vm.GetStoreBits(), c.storeBits);
        // y counts from the top: row 0 is the last row in memory.
        EXPECT_EQ(mem.GetImageAdr8(0, 0), mem.GetBits() + std::ptrdiff_t(c.height - 1) * c.stride);
        const HDIB packed = mem.CreateHDIB();
        EXPECT_EQ(packed.Size(), 40u + unsigned(c.stride * c.height));
    }
    dibtest::RecordingSurface screen(24);
    CMemoryDIB mem;
    CVmDIB vm(manager);
    EXPECT_FALSE(mem.Create(&screen, 0, 5, 0));
    EXPECT_FALSE(vm.Create(&screen, 5, 0, 0));
    EXPECT_FALSE(mem.Create(nullptr, 5, 5, 0));
    // The header's image size is 32 bits: 70000 x 70000 at 24 bits is refused
    // before anything is allocated.
    EXPECT_FALSE(mem.Create(&screen, 70000, 70000, 0));
    // A row takes 210000 bytes, so 70000 rows make 14.7 billion, while 32 bits end near 4.29
    // billion. Calculated in 32 bits the size would wrap to a small number.
    EXPECT_FALSE(vm.Create(&screen, 70000, 70000, 0));
    EXPECT_TRUE(mem.IsEmpty());
    EXPECT_FALSE(mem.CreateHDIB());

    // The palette form fills the colour table and uses RGB colours.
    std::vector<PALETTEENTRY> palette(256);
    // The three channels differ, so swapped bytes show up in the table.
    for (int i = 0; i < 256; ++i) palette[i] = PALETTEENTRY{std::uint8_t(i), std::uint8_t(255 - i), 7, 0};
    dibtest::RecordingSurface screen8(8);
    ASSERT_TRUE(mem.Create(&screen8, 4, 4, palette.data(), 0));
    EXPECT_EQ(mem.GetUsageColors(), 0);
    const std::uint8_t* table = mem.GetBIMPtr() + 40;
    // Entry 10 has red 10, green 245 and blue 7, and is stored as blue, green, red and a zero
    // byte.
    EXPECT_EQ(std::vector<int>(table + 4 * 10, table + 4 * 11), (std::vector<int>{7, 245, 10, 0}));
}

// A CVmDIB whose store pixel (x, y) holds bytes (x, y, x ^ y) truncated.
void FillStore(CVmDIB& vm) {
    const int bpp = vm.GetStoreBits() / 8;
    for (int y = 0; y < vm.GetHeight(); ++y) {
        // The pin lives for one row, so the address taken with it must not be used in the next
        // pass of the loop.
        CVmImage::AutoReleaseHandle pin(vm.GetStore());
        std::uint8_t* row = vm.RowAdr(y, pin, false);
        for (int x = 0; x < vm.GetWidth(); ++x)
            for (int k = 0; k < bpp; ++k) row[x * bpp + k] = std::uint8_t(k == 0 ? x : k == 1 ? y : x ^ y);
    }
}

TEST(Dib, BlockMemoryStripsAndStretch) {
    auto manager = geomtest::Manager(geomtest::kStores[0]);  // blocks really swap
    for (int bits : {8, 16, 24, 32}) {
        dibtest::RecordingSurface screen(bits);
        CVmDIB vm(manager);
        ASSERT_TRUE(vm.Create(&screen, 40, 130, 0));
        FillStore(vm);
        std::vector<PALETTEENTRY> palette(256);
        vm.SetColorPalette(&palette);

        // 120 rows from row 5, columns 3 .. 42 (the last three outside the
        // store): bands of 50, 50 and 20 rows.
        ASSERT_TRUE(vm.BitBlt(&screen, 10, 20, 40, 120, 3, 5, lumivex::SRCCOPY));
        ASSERT_EQ(screen.calls.size(), 3u) << bits;
        const int band[3][2] = {{0, 50}, {50, 50}, {100, 20}};
        const int db = bits / 8, sb = vm.GetStoreBits() / 8;
        for (int k = 0; k < 3; ++k) {
            const auto& c = screen.calls[std::size_t(k)];
            // The bands lie seamlessly below each other: rows 20 to 70, 70 to 120 and 120 to 140.
            EXPECT_EQ(c.destination, (CRect{10, 20 + band[k][0], 50, 20 + band[k][0] + band[k][1]})) << bits;
            // Each band is handed over as a bitmap of its own, so its source starts at row 0 again
            // and not at the row in the store.
            EXPECT_EQ(c.source, (CRect{0, 0, 40, band[k][1]}));
            EXPECT_EQ(c.rop, lumivex::SRCCOPY);
            // The surface receives the very vector given to SetColorPalette, not a copy, so the
            // vector has to outlive the drawing.
            EXPECT_EQ(c.palette, &palette);
            for (int r = 0; r < band[k][1]; ++r)
                for (int x = 0; x < 40; ++x)
                    for (int b = 0; b < db; ++b) {
                        const int sx = x + 3, sy = 5 + band[k][0] + r;
                        // Zero is wanted outside the store and for the fourth byte of a 32-bit
                        // screen, which the store does not keep. Elsewhere FillStore's pattern
                        // holds: at 24 bits the first pixel of the second band is column 3, row
                        // 55, with the bytes 3, 55 and 52.
                        const int want = sx >= 40 || b >= sb ? 0 : b == 0 ? sx : b == 1 ? sy : (sx ^ sy) & 0xFF;
                        ASSERT_EQ(c.rows[std::size_t(r)][std::size_t(x * db + b)], want)
                            << bits << " band " << k << " row " << r << " x " << x << " byte " << b;
                    }
        }
        // 100 source rows onto 150: the second band at 75, 75 rows high.
        screen.calls.clear();
        ASSERT_TRUE(vm.StretchBlt(&screen, 0, 0, 80, 150, 0, 0, 40, 100, lumivex::SRCCOPY));
        ASSERT_EQ(screen.calls.size(), 2u);
        EXPECT_EQ(screen.calls[0].destination, (CRect{0, 0, 80, 75}));
        // 50 of the 100 source rows cover 50 x 150 / 100 = 75 rows, so the second band starts
        // where the first ends, without gap or overlap.
        EXPECT_EQ(screen.calls[1].destination, (CRect{0, 75, 80, 150}));
        EXPECT_EQ(screen.calls[1].source, (CRect{0, 0, 40, 50}));
        // 30 rows onto 7: one band, ceil(30 x 7 / 30) rows.
        screen.calls.clear();
        ASSERT_TRUE(vm.StretchBlt(&screen, 1, 2, 9, 7, 0, 100, 40, 30, lumivex::SRCCOPY));
        ASSERT_EQ(screen.calls.size(), 1u);
        EXPECT_EQ(screen.calls[0].destination, (CRect{1, 2, 10, 9}));
        EXPECT_EQ(screen.calls[0].rows[0][0], 0);
        // The row number sits in the second byte of the pattern, so it can be checked from 16 bits
        // on.
        if (db >= 2) {
            EXPECT_EQ(screen.calls[0].rows[0][1], 100);
        }
    }
    CVmDIB empty(manager);
    dibtest::RecordingSurface screen(32);
    // The surface is valid here; the missing bitmap alone makes the call fail.
    EXPECT_FALSE(empty.BitBlt(&screen, 0, 0, 1, 1, 0, 0, lumivex::SRCCOPY));
}

TEST(Dib, CopiesBetweenKinds) {
    auto manager = geomtest::Manager(geomtest::kStores[0]);
    dibtest::RecordingSurface screen(32);
    CVmDIB vm(manager);
    ASSERT_TRUE(vm.Create(&screen, 21, 70, 0));
    FillStore(vm);
    // A 32-bit screen's store keeps three bytes; the copy widens to four.
    CMemoryDIB mem;
    // 70 rows are more than one band of 50, so the copy has to go on across the band limit.
    mem = vm;
    ASSERT_FALSE(mem.IsEmpty());
    EXPECT_EQ(mem.GetBitCount(), 32);
    // 21 pixels of 4 bytes are 84 bytes, already a multiple of 4.
    EXPECT_EQ(mem.GetAlign(), 84);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 21; ++x) {
            const std::uint8_t* p = mem.GetImageAdr32(x, y);
            ASSERT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{x, y, x ^ y, 0})) << x << "," << y;
        }
    // Rectangles are clipped to both bitmaps; only they change.
    CMemoryDIB other;
    other = mem;
    // The assignment provides a bitmap of the same size and format; overwriting its pixels then
    // makes each one the copy leaves alone recognisable. 0xAB is 171 and cannot be mistaken for a
    // column number below 21.
    std::memset(other.GetBits(), 0xAB, std::size_t(other.GetAlign()) * 70);
    // Clipped to the 21 x 70 bitmap, this leaves columns 0 to 2 and rows 60 to 69.
    const CRect rect{-5, 60, 3, 200};
    other.CopyImage(&mem, &rect);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 21; ++x) {
            const bool inside = x < 3 && y >= 60;
            const std::uint8_t* p = other.GetImageAdr32(x, y);
            ASSERT_EQ(p[0], inside ? x : 0xAB) << x << "," << y;
        }
    // The same rectangle from block memory, where the three stored bytes have to be widened to
    // four on the way.
    other.CopyImage(&vm, &rect);
    EXPECT_EQ(other.GetImageAdr32(2, 65)[1], 65);
    // A memory bitmap draws its clipped rectangle through the surface.
    ASSERT_TRUE(mem.BitBlt(&screen, 100, 100, 30, 10, 5, 65, lumivex::SRCCOPY));
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].source, (CRect{5, 65, 21, 70}));
    // Clipping leaves 16 columns and 5 rows. The destination shrinks by the same amount, from 30 x
    // 10 to 16 x 5, so the picture is cut off and not stretched.
    EXPECT_EQ(screen.calls[0].destination, (CRect{100, 100, 116, 105}));
    EXPECT_EQ(screen.calls[0].rows[4][0], 5);
    // The recorded rows count from the top of the drawn part: row 4 is source row 65 + 4 = 69.
    EXPECT_EQ(screen.calls[0].rows[4][1], 69);
    EXPECT_FALSE(mem.BitBlt(nullptr, 0, 0, 1, 1, 0, 0, lumivex::SRCCOPY));
}

}  // namespace
