// Header questions (colour counts, table sizes, strides), the checked layout
// of a bitmap in its block, and the palettes.
#include "DibTestSupport.h"

#include <climits>

using dibtest::Bytes;
using dibtest::Header;
using dibtest::MakeDib;

namespace {

BITMAPCOREHEADER Core(int bits) { return BITMAPCOREHEADER{12, 4, 4, 1, static_cast<std::uint16_t>(bits)}; }

}  // namespace

TEST(DibInfo, ColourCountAndTableSize) {
    struct Case {
        int bits;
        std::uint32_t clrUsed;
        int colours;
        int tableBytes;
    };
    for (const Case c : {Case{1, 0, 2, 8}, Case{4, 0, 16, 64}, Case{8, 0, 256, 1024}, Case{8, 17, 17, 68},
                         Case{24, 0, 0, 0}, Case{16, 0, 0, 0}, Case{32, 0, 0, 0}, Case{24, 3, 3, 12}, Case{2, 0, 0, 0},
                         // 16384 entries are 65536 bytes, which a 16-bit size wraps to 0.
                         Case{8, 16384, 16384, 0}, Case{8, 0x80000000u, INT_MAX, 0xFFFC}}) {
        const BITMAPINFOHEADER h = Header(4, 4, c.bits, BI_RGB, c.clrUsed);
        EXPECT_EQ(DibNumColors(&h), c.colours) << c.bits << "/" << c.clrUsed;
        EXPECT_EQ(PaletteSize(&h), c.tableBytes) << c.bits << "/" << c.clrUsed;
    }
    // A core header counts by its bit count alone and has 3-byte entries.
    for (const auto& [bits, colours] : {std::pair{1, 2}, {4, 16}, {8, 256}, {24, 0}}) {
        const BITMAPCOREHEADER h = Core(bits);
        EXPECT_EQ(DibNumColors(&h), colours) << bits;
        EXPECT_EQ(PaletteSize(&h), colours * 3) << bits;
    }
    EXPECT_EQ(DibNumColors(nullptr), 0);
    EXPECT_EQ(PaletteSize(nullptr), 0);
}

TEST(DibInfo, BitCountAndStride) {
    struct Case {
        std::int32_t width;
        int bits;
        int stride;
    };
    for (const Case c : {Case{33, 1, 8}, Case{5, 24, 16}, Case{1, 1, 4}, Case{32, 1, 4}, Case{9, 4, 8}, Case{3, 8, 4},
                         Case{4, 8, 4}, Case{5, 8, 8}, Case{3, 16, 8}, Case{1, 32, 4}, Case{0, 24, 0}, Case{-1, 8, 0},
                         Case{INT32_MAX, 32, 0} /* beyond int */}) {
        const HDIB dib = MakeDib(Header(c.width, 1, c.bits), {});
        EXPECT_EQ(GetDibAlign(dib), c.stride) << c.width << "x" << c.bits;
        EXPECT_EQ(GetDibBitCount(dib), c.bits);
        EXPECT_EQ(dib.LockCount(), 0);
    }
    EXPECT_EQ(GetDibAlign(HDIB{}), 0);
    EXPECT_EQ(GetDibBitCount(HDIB{}), 0);
    EXPECT_EQ(GetDibBitCount(dibtest::ToBlock(Bytes(39, 0))), 0);
}

TEST(DibLayout, PartsAreFoundAndCheckedAgainstTheBlock) {
    using lumivex::dib::InspectDib;
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
        std::size_t extra;  // bytes after the header
        bool valid;
        std::size_t bitsOffset;
        bool rowsInBlock;
    };
    BITMAPINFOHEADER v5 = Header(3, 2, 16, BI_BITFIELDS);
    v5.biSize = 124;
    BITMAPINFOHEADER big = Header(8, 2, 8);
    big.biSize = 1000;
    BITMAPINFOHEADER small = Header(8, 2, 8);
    small.biSize = 12;
    const Case cases[] = {
        {"8-bit, 256 entries, rows", Header(3, 2, 8), 1024 + 8, true, 40 + 1024, true},
        {"rows one byte short", Header(3, 2, 8), 1024 + 7, true, 40 + 1024, false},
        {"table past the end", Header(3, 2, 8), 1023, false, 0, false},
        {"huge colour count", Header(3, 2, 8, BI_RGB, 0xFFFFFFFFu), 64, false, 0, false},
        {"16-bit masks after 40 bytes", Header(3, 2, 16, BI_BITFIELDS), 12 + 16, true, 52, true},
        {"masks past the end", Header(3, 2, 16, BI_BITFIELDS), 11, false, 0, false},
        {"masks inside a 124-byte header", v5, 84 + 16, true, 124, true},
        {"24-bit with 3 entries", Header(1, 1, 24, BI_RGB, 3), 12 + 4, true, 52, true},
        {"top-down", Header(3, -2, 24), 24, true, 40, true},
        {"negative width", Header(-3, 2, 24), 24, false, 0, false},
        {"most negative height", Header(3, INT32_MIN, 24), 24, false, 0, false},
        {"huge width and height", Header(INT32_MAX, INT32_MAX, 32), 64, true, 40, false},
        {"header larger than block", big, 100, false, 0, false},
        {"header shorter than 40", small, 2000, false, 0, false},
        {"RLE data shorter than rows", Header(100, 100, 8, BI_RLE8), 1024 + 2, true, 40 + 1024, false},
    };
    for (const Case& c : cases) {
        const Bytes bytes = dibtest::DibBytes(c.header, Bytes(c.extra, 0));
        const auto layout = InspectDib(bytes.data(), bytes.size());
        ASSERT_EQ(layout.has_value(), c.valid) << c.what;
        if (!layout) continue;
        EXPECT_EQ(layout->bitsOffset, c.bitsOffset) << c.what;
        EXPECT_EQ(layout->rowsInBlock, c.rowsInBlock) << c.what;
    }
    EXPECT_FALSE(InspectDib(nullptr, 100));
    const Bytes tiny(39, 0);
    EXPECT_FALSE(InspectDib(tiny.data(), tiny.size()));
}

TEST(DibPalette, DitherPaletteLevels) {
    const HPALETTE p = CreateDitherPalette();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 256u);
    const int blue[] = {0, 85, 170, 255};
    const int greenRed[] = {0, 36, 73, 109, 146, 182, 219, 255};
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r) {
                const PALETTEENTRY e = (*p)[static_cast<std::size_t>(b * 64 + g * 8 + r)];
                EXPECT_EQ(
                    e, (PALETTEENTRY{std::uint8_t(greenRed[r]), std::uint8_t(greenRed[g]), std::uint8_t(blue[b]), 0}));
            }
}

TEST(DibPalette, FromTheColourTable) {
    const HDIB dib = MakeDib(Header(1, 1, 8, BI_RGB, 3), dibtest::Table({{1, 2, 3}, {250, 0, 7}, {9, 9, 9}}));
    const HPALETTE p = CreateDibPalette(dib);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (std::vector<PALETTEENTRY>{{1, 2, 3, 0}, {250, 0, 7, 0}, {9, 9, 9, 0}}));
    EXPECT_EQ(dib.LockCount(), 0);
}

TEST(DibPalette, TwentyFourBitsWithoutTableGetEveryLevelCombination) {
    const HPALETTE p = CreateDibPalette(MakeDib(Header(1, 1, 24), Bytes(4, 0)));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 256u);
    const std::uint8_t redGreen[] = {0, 32, 64, 96, 128, 160, 192, 255};
    const std::uint8_t blue[] = {0, 64, 128, 255};
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ((*p)[i], (PALETTEENTRY{redGreen[i & 7], redGreen[(i >> 3) & 7], blue[i >> 6], 0})) << i;
    // Every entry differs: a usable palette, not one red ramp repeated.
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t j = i + 1; j < 256; ++j) ASSERT_FALSE((*p)[i] == (*p)[j]) << i << " " << j;
}

TEST(DibPalette, NoPaletteCases) {
    BITMAPINFOHEADER v5 = Header(1, 1, 8);
    v5.biSize = 124;
    struct Case {
        const char* what;
        HDIB dib;
    };
    Case cases[] = {
        {"null", HDIB{}},
        {"header size 124", dibtest::ToBlock(dibtest::DibBytes(v5, Bytes(84 + 1024 + 4, 0)))},
        {"16 bits, no table", MakeDib(Header(1, 1, 16), Bytes(4, 0))},
        {"table past the end", MakeDib(Header(1, 1, 8), Bytes(100, 0))},
        {"short block", dibtest::ToBlock(Bytes(20, 0))},
    };
    for (const Case& c : cases) EXPECT_FALSE(CreateDibPalette(c.dib)) << c.what;
}
