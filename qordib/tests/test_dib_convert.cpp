// Conversion to 24 bits, resampling, dithering and the display pipeline:
// pixels against the oracles' models, the new headers, and who owns which
// block after success and after failure.
#include "DibTestSupport.h"

#include <map>

using dibtest::Bytes;
using dibtest::Header;
using dibtest::MakeDib;

namespace {

// The oracles run once per test program.
struct Fixtures {
    std::filesystem::path dir;
    std::vector<std::vector<std::string>> manifest;
};

const Fixtures& BmpFixtures() {
    static const Fixtures f = [] {
        Fixtures r;
        r.manifest = dibtest::RunOracle(BMP_ORACLE, r.dir);
        return r;
    }();
    return f;
}

const Fixtures& TransformFixtures() {
    static const Fixtures f = [] {
        Fixtures r;
        r.manifest = dibtest::RunOracle(TRANSFORM_ORACLE, r.dir);
        return r;
    }();
    return f;
}

const std::uint8_t* Address(const HDIB& dib) {
    const std::uint8_t* p = dib.Lock();
    EXPECT_TRUE(dib.Unlock());
    return p;
}

// Rows of a bitmap in memory order, without their padding.
std::vector<Bytes> Rows(const HDIB& dib) {
    const Bytes bytes = dibtest::BlockBytes(dib);
    const auto layout = lumivex::dib::InspectDib(bytes.data(), bytes.size());
    std::vector<Bytes> rows;
    if (!layout || !layout->rowsInBlock) return rows;
    const std::size_t used = std::size_t((layout->width * layout->bitCount + 7) / 8);
    for (std::int64_t r = 0; r < layout->height; ++r) {
        const auto begin = bytes.begin() + std::ptrdiff_t(layout->RowOffset(r));
        rows.emplace_back(begin, begin + std::ptrdiff_t(used));
        // Padding is zero.
        for (std::size_t i = used; i < std::size_t(layout->stride); ++i) EXPECT_EQ(begin[std::ptrdiff_t(i)], 0);
    }
    return rows;
}

std::vector<Bytes> SplitRows(const Bytes& bytes, std::size_t rowBytes) {
    std::vector<Bytes> rows;
    for (std::size_t i = 0; i + rowBytes <= bytes.size() && rowBytes; i += rowBytes)
        rows.emplace_back(bytes.begin() + std::ptrdiff_t(i), bytes.begin() + std::ptrdiff_t(i + rowBytes));
    return rows;
}

HDIB Dib24(std::int32_t width, std::int32_t height, std::uint8_t fill = 0x40) {
    const auto stride = std::size_t(lumivex::dib::RowStride(width, 24));
    return MakeDib(Header(width, height, 24), Bytes(stride * std::size_t(height < 0 ? -height : height), fill));
}

void ExpectHeader24(const HDIB& dib, std::int32_t width, std::int32_t height) {
    const BITMAPINFOHEADER h = dibtest::HeaderOf(dib);
    const auto image = std::uint32_t(lumivex::dib::RowStride(width, 24)) * std::uint32_t(height < 0 ? -height : height);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, width);
    EXPECT_EQ(h.biHeight, height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, image);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
    EXPECT_EQ(dib.Size(), 40 + image);
}

}  // namespace

// --- ConvertDibTo24 ---

TEST(ConvertDibTo24, PaletteBitmapsGetTheModelsColours) {
    const Fixtures& f = BmpFixtures();
    ASSERT_FALSE(f.manifest.empty()) << "the oracle did not run";
    int checked = 0;
    for (const auto& m : f.manifest) {
        const int bits = std::stoi(m[1]);
        if (bits > 8 || std::stoi(m[2]) != BI_RGB) continue;
        const int biHeight = std::stoi(m[3]);
        const int width = std::stoi(m[4]);
        const int height = std::abs(biHeight);
        HDIB dib = dibtest::LoadBmp(f.dir / (m[0] + ".bmp"));
        const HDIB out = ConvertDibTo24(dib);
        ASSERT_TRUE(out) << m[0];
        EXPECT_FALSE(dib) << m[0] << ": the input is freed";
        ExpectHeader24(out, width, biHeight);
        const Bytes rgb = dibtest::ReadFile(f.dir / (m[0] + ".rgb"));
        const std::vector<Bytes> rows = Rows(out);
        ASSERT_EQ(rows.size(), std::size_t(height));
        for (int r = 0; r < height; ++r) {
            const int line = biHeight > 0 ? height - 1 - r : r;  // model lines are top first
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* e = &rgb[std::size_t(3 * (line * width + x))];
                const std::uint8_t* p = &rows[std::size_t(r)][std::size_t(3 * x)];
                ASSERT_TRUE(p[0] == e[2] && p[1] == e[1] && p[2] == e[0]) << m[0] << " at (" << x << ", " << r << ")";
            }
        }
        ++checked;
    }
    EXPECT_GE(checked, 15);
}

TEST(ConvertDibTo24, IndicesPastTheColourTableAreBlack) {
    // Two table entries; pixels 0, 1, 2 and 255.
    Bytes rest = dibtest::Table({{10, 20, 30}, {40, 50, 60}});
    rest.insert(rest.end(), {0, 1, 2, 255});
    HDIB dib = MakeDib(Header(4, 1, 8, BI_RGB, 2), rest);
    const HDIB out = ConvertDibTo24(dib);
    ASSERT_TRUE(out);
    EXPECT_EQ(Rows(out), (std::vector<Bytes>{{30, 20, 10, 60, 50, 40, 0, 0, 0, 0, 0, 0}}));
}

TEST(ConvertDibTo24, OtherBitCountsComeBackAsTheSameBlock) {
    for (int bits : {16, 24, 32, 0, 2}) {
        HDIB dib = MakeDib(Header(3, 2, bits), Bytes(64, 7));
        const std::uint8_t* address = Address(dib);
        const Bytes bytes = dibtest::BlockBytes(dib);
        const HDIB out = ConvertDibTo24(dib);
        EXPECT_FALSE(dib) << bits;
        ASSERT_TRUE(out) << bits;
        EXPECT_EQ(Address(out), address) << bits;
        EXPECT_EQ(dibtest::BlockBytes(out), bytes) << bits;
        EXPECT_EQ(out.LockCount(), 0);
    }
}

TEST(ConvertDibTo24, FailuresLeaveTheInputValidAndUnlocked) {
    Bytes rows8 = dibtest::Table({{1, 1, 1}, {2, 2, 2}});
    rows8.resize(rows8.size() + 4 * 300, 1);
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t limit;
    };
    const Case cases[] = {
        {"rows past the end", dibtest::DibBytes(Header(4, 3, 8, BI_RGB, 2), Bytes(8 + 11, 0)), SIZE_MAX},
        {"still run-length encoded", dibtest::DibBytes(Header(4, 3, 8, BI_RLE8, 2), Bytes(8 + 12, 0)), SIZE_MAX},
        {"table past the end", dibtest::DibBytes(Header(4, 3, 8), Bytes(100, 0)), SIZE_MAX},
        {"no memory for the new bitmap", dibtest::DibBytes(Header(4, 300, 8, BI_RGB, 2), rows8), 40 + 12 * 300 - 1},
        {"short block", Bytes(20, 8), SIZE_MAX},
    };
    for (const Case& c : cases) {
        HDIB dib = dibtest::ToBlock(c.bytes);
        lumivex::GlobalBlockAllocationLimit limit(c.limit);
        EXPECT_FALSE(ConvertDibTo24(dib)) << c.what;
        ASSERT_TRUE(dib) << c.what;
        EXPECT_EQ(dibtest::BlockBytes(dib), c.bytes) << c.what;
        EXPECT_EQ(dib.LockCount(), 0) << c.what;
    }
    HDIB null;
    EXPECT_FALSE(ConvertDibTo24(null));
}

// --- StretchDib ---

TEST(StretchDib, ResamplesAsTheOracle) {
    const Fixtures& f = TransformFixtures();
    ASSERT_FALSE(f.manifest.empty()) << "the oracle did not run";
    for (const auto& m : f.manifest) {
        const int ow = std::stoi(m[3]), oh = std::stoi(m[4]);
        const int bits = std::stoi(m[5]);
        const bool topDown = m[6] == "1";
        const int channels = bits / 8;
        const std::string what = m[0] + " " + m[1] + "x" + m[2] + "->" + m[3] + "x" + m[4] + " bits " + m[5];
        const HDIB input = dibtest::LoadBmp(f.dir / (m[0] + ".bmp"));
        const Bytes inputBytes = dibtest::BlockBytes(input);

        // Bilinear: the input stays with the caller, untouched.
        HDIB dib = dibtest::LoadBmp(f.dir / (m[0] + ".bmp"));
        const HDIB bil = StretchDib(dib, ow, oh, 1);
        ASSERT_TRUE(bil) << what;
        ASSERT_TRUE(dib) << what;
        EXPECT_EQ(dibtest::BlockBytes(dib), inputBytes) << what;
        EXPECT_EQ(Rows(bil), SplitRows(dibtest::ReadFile(f.dir / (m[0] + ".bil")), std::size_t(ow * channels))) << what;
        // The input's header and colour table with the new size.
        BITMAPINFOHEADER expected = dibtest::HeaderOf(input);
        expected.biWidth = ow;
        expected.biHeight = topDown ? -oh : oh;
        expected.biSizeImage = std::uint32_t(lumivex::dib::RowStride(ow, bits) * oh);
        const Bytes out = dibtest::BlockBytes(bil);
        const std::size_t tableBytes = bits == 8 ? 1024 : 0;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 40), dibtest::DibBytes(expected, {})) << what;
        EXPECT_EQ(Bytes(out.begin() + 40, out.begin() + std::ptrdiff_t(40 + tableBytes)),
                  Bytes(inputBytes.begin() + 40, inputBytes.begin() + std::ptrdiff_t(40 + tableBytes)))
            << what;
        EXPECT_EQ(out.size(), 40 + tableBytes + expected.biSizeImage) << what;

        if (bits != 24) {
            // Nearest neighbour takes 24-bit bitmaps only.
            EXPECT_FALSE(StretchDib(dib, ow, oh, 0)) << what;
            EXPECT_TRUE(dib);
            continue;
        }
        const HDIB near = StretchDib(dib, ow, oh, 0);
        ASSERT_TRUE(near) << what;
        EXPECT_FALSE(dib) << what << ": the input is freed";
        ExpectHeader24(near, ow, topDown ? -oh : oh);
        EXPECT_EQ(Rows(near), SplitRows(dibtest::ReadFile(f.dir / (m[0] + ".near")), std::size_t(ow * 3))) << what;
    }
}

TEST(StretchDib, NearestFailuresKeepTheInput) {
    struct Case {
        const char* what;
        HDIB dib;
        int width, height;
        std::size_t limit;
    };
    Case cases[] = {
        {"zero width", Dib24(4, 4), 0, 4, SIZE_MAX},
        {"negative height", Dib24(4, 4), 4, -4, SIZE_MAX},
        {"8-bit input", MakeDib(Header(4, 4, 8), Bytes(1024 + 16, 0)), 2, 2, SIZE_MAX},
        {"32-bit input", MakeDib(Header(4, 4, 32), Bytes(64, 0)), 2, 2, SIZE_MAX},
        {"rows past the end", MakeDib(Header(4, 4, 24), Bytes(47, 0)), 2, 2, SIZE_MAX},
        {"empty input", MakeDib(Header(0, 4, 24), {}), 2, 2, SIZE_MAX},
        {"result beyond 4 GiB", Dib24(1, 1), 65536, 65536, SIZE_MAX},
        {"no memory", Dib24(4, 4), 100, 100, 40 + 300 * 100 - 1},
    };
    for (Case& c : cases) {
        const Bytes bytes = dibtest::BlockBytes(c.dib);
        lumivex::GlobalBlockAllocationLimit limit(c.limit);
        EXPECT_FALSE(StretchDib(c.dib, c.width, c.height, 0)) << c.what;
        EXPECT_EQ(dibtest::BlockBytes(c.dib), bytes) << c.what;
        EXPECT_EQ(c.dib.LockCount(), 0) << c.what;
    }
}

TEST(StretchDib, BilinearFailuresFreeTheInput) {
    struct Case {
        const char* what;
        HDIB dib;
        int width, height;
        std::size_t limit;
    };
    Case cases[] = {
        {"16-bit input", MakeDib(Header(4, 4, 16), Bytes(32, 0)), 2, 2, SIZE_MAX},
        {"zero height", Dib24(4, 4), 2, 0, SIZE_MAX},
        {"rows past the end", MakeDib(Header(4, 4, 24), Bytes(47, 0)), 2, 2, SIZE_MAX},
        {"no memory", Dib24(4, 4), 100, 100, 40 + 300 * 100 - 1},
    };
    for (Case& c : cases) {
        lumivex::GlobalBlockAllocationLimit limit(c.limit);
        EXPECT_FALSE(StretchDib(c.dib, c.width, c.height, 1)) << c.what;
        EXPECT_FALSE(c.dib) << c.what;
    }
}

// --- DitherDib24 ---

TEST(DitherDib24, MatchesTheOracleInTheSameBlock) {
    const Fixtures& f = TransformFixtures();
    ASSERT_FALSE(f.manifest.empty()) << "the oracle did not run";
    const HPALETTE palette = CreateDitherPalette();
    ASSERT_TRUE(palette);
    for (const auto& m : f.manifest) {
        if (m[5] != "24") continue;
        const int w = std::stoi(m[1]), h = std::stoi(m[2]);
        HDIB dib = dibtest::LoadBmp(f.dir / (m[0] + ".bmp"));
        const BITMAPINFOHEADER before = dibtest::HeaderOf(dib);
        ASSERT_EQ(DitherDib24(dib), 1) << m[0];
        EXPECT_EQ(dib.LockCount(), 0);
        BITMAPINFOHEADER expected = before;
        expected.biBitCount = 8;
        expected.biClrUsed = 256;
        expected.biSizeImage = std::uint32_t(lumivex::dib::RowStride(w, 8) * h);
        const Bytes out = dibtest::BlockBytes(dib);
        ASSERT_GE(out.size(), 40 + 1024 + expected.biSizeImage) << m[0];
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 40), dibtest::DibBytes(expected, {})) << m[0];
        for (std::size_t i = 0; i < 256; ++i) {
            const auto q = lumivex::dib::ReadStruct<RGBQUAD>(out.data() + 40 + 4 * i);
            const PALETTEENTRY& e = (*palette)[i];
            ASSERT_TRUE(q.rgbRed == e.peRed && q.rgbGreen == e.peGreen && q.rgbBlue == e.peBlue && !q.rgbReserved) << i;
        }
        EXPECT_EQ(Rows(dib), SplitRows(dibtest::ReadFile(f.dir / (m[0] + ".dith")), std::size_t(w))) << m[0];
    }
}

TEST(DitherDib24, MidGreyByThreshold) {
    // 128 lies between green/red levels 109 and 146 at 8/16 of the step and
    // between blue levels 85 and 170 at 8/16: thresholds 0 to 8 round up.
    HDIB dib = Dib24(4, 4, 128);
    ASSERT_EQ(DitherDib24(dib), 1);
    const int thresholds[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    const std::vector<Bytes> rows = Rows(dib);
    ASSERT_EQ(rows.size(), 4u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool up = thresholds[x * 4 + y] <= 8;
            const int expected = (up ? 2 : 1) * 64 + (up ? 4 : 3) * 8 + (up ? 4 : 3);
            EXPECT_EQ(rows[std::size_t(y)][std::size_t(x)], expected) << x << ", " << y;
        }
}

TEST(DitherDib24, LevelsOfSingleValues) {
    // (value, threshold index, expected green/red level, expected blue level)
    struct Case {
        std::uint8_t v;
        int x, y;  // position: threshold table[(x % 4) * 4 + y % 4]
        int greenRed, blue;
    };
    for (const Case c : {Case{255, 2, 0, 7, 3} /* t 3 */, Case{255, 3, 0, 7, 3} /* t 15 */,
                         Case{0, 0, 0, 1, 1} /* t 0: a zero step reaches it */, Case{0, 0, 1, 0, 0} /* t 8 */,
                         Case{36, 3, 0, 1, 0} /* t 15: exactly level 1; blue 36/85*16 = 6 */,
                         Case{37, 1, 1, 1, 1} /* t 4: green step 0, blue step 6 */}) {
        HDIB dib = Dib24(4, 4, 0);
        {
            lumivex::BlockLock lock(dib);
            std::uint8_t* p = lock.data() + 40 + c.y * 12 + c.x * 3;
            p[0] = p[1] = p[2] = c.v;
        }
        ASSERT_EQ(DitherDib24(dib), 1);
        const int index = Rows(dib)[std::size_t(c.y)][std::size_t(c.x)];
        EXPECT_EQ(index & 7, c.greenRed) << int(c.v) << " red at " << c.x << ", " << c.y;
        EXPECT_EQ((index >> 3) & 7, c.greenRed) << int(c.v) << " green";
        EXPECT_EQ(index >> 6, c.blue) << int(c.v) << " blue";
    }
}

TEST(DitherDib24, SmallBitmapsGrowToHoldThePalette) {
    HDIB dib = Dib24(1, 1, 255);
    ASSERT_EQ(dib.Size(), 44u);
    ASSERT_EQ(DitherDib24(dib), 1);
    EXPECT_EQ(dib.Size(), 40u + 1024u + 4u);
    EXPECT_EQ(Rows(dib), (std::vector<Bytes>{{255}}));
}

TEST(DitherDib24, FailuresLeaveTheBitmapUnchanged) {
    struct Case {
        const char* what;
        HDIB dib;
        std::size_t limit;
    };
    Case cases[] = {
        {"8-bit input", MakeDib(Header(2, 2, 8), Bytes(1024 + 8, 0)), SIZE_MAX},
        {"rows past the end", MakeDib(Header(2, 2, 24), Bytes(15, 0)), SIZE_MAX},
        {"no memory for the copy", Dib24(30, 30), 40 + 92 * 30 - 1},
        {"no memory to grow", Dib24(2, 2), 100},
    };
    for (Case& c : cases) {
        const Bytes bytes = dibtest::BlockBytes(c.dib);
        lumivex::GlobalBlockAllocationLimit limit(c.limit);
        EXPECT_EQ(DitherDib24(c.dib), 0) << c.what;
        EXPECT_EQ(dibtest::BlockBytes(c.dib), bytes) << c.what;
        EXPECT_EQ(c.dib.LockCount(), 0) << c.what;
    }
    HDIB null;
    EXPECT_EQ(DitherDib24(null), 0);
}

// --- The display pipeline ---

namespace {

HDIB Palette8(std::int32_t width, std::int32_t height) {
    Bytes rest = dibtest::Table({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}});
    rest.resize(rest.size() + std::size_t(lumivex::dib::RowStride(width, 8) * height), 1);
    return MakeDib(Header(width, height, 8, BI_RGB, 3), rest);
}

}  // namespace

TEST(OptimizedDib, TwentyFourBitsOnADeepDeviceComeBackAsTheSameBlock) {
    HDIB dib = Dib24(5, 3);
    const std::uint8_t* address = Address(dib);
    const HDIB out = GetOptimizedDib(24, dib);
    ASSERT_TRUE(out);
    EXPECT_EQ(Address(out), address);
    EXPECT_FALSE(dib);
}

TEST(OptimizedDib, StepsByDeviceAndSize) {
    struct Case {
        const char* what;
        HDIB (*make)();
        int device, width, height, bilinear;
        int bits;           // of the result
        std::int32_t w, h;  // of the result
        bool callerKeeps;   // the caller's variable still holds its block
    };
    const Case cases[] = {
        {"palette, deep device", [] { return Palette8(5, 3); }, 32, 0, 0, 0, 24, 5, 3, false},
        {"palette, 8-bit device", [] { return Palette8(5, 3); }, 8, 0, 0, 0, 8, 5, 3, false},
        {"palette, nearest stretch", [] { return Palette8(5, 3); }, 24, 7, 2, 0, 24, 7, 2, false},
        {"palette, bilinear stretch", [] { return Palette8(5, 3); }, 24, 7, 2, 1, 24, 7, 2, false},
        {"24-bit, bilinear stretch", [] { return Dib24(5, -3); }, 24, 7, 2, 1, 24, 7, -2, true},
        {"24-bit, nearest stretch, dithered", [] { return Dib24(5, 3); }, 4, 9, 9, 0, 8, 9, 9, false},
        {"one of the sizes 0: no stretch", [] { return Dib24(5, 3); }, 24, 7, 0, 0, 24, 5, 3, false},
        {"run-length, 8-bit device",
         [] {
             Bytes rest = dibtest::Table({{0, 0, 0}, {200, 100, 50}});
             rest.insert(rest.end(), {4, 1, 0, 0, 4, 0, 0, 1});
             return MakeDib(Header(4, 2, 8, BI_RLE8, 2), rest);
         },
         8, 0, 0, 0, 8, 4, 2, false},
    };
    for (const Case& c : cases) {
        HDIB dib = c.make();
        const Bytes input = dibtest::BlockBytes(dib);
        const HDIB out = GetStretchOptimizedDib(c.device, dib, c.width, c.height, c.bilinear);
        ASSERT_TRUE(out) << c.what;
        const BITMAPINFOHEADER h = dibtest::HeaderOf(out);
        EXPECT_EQ(h.biBitCount, c.bits) << c.what;
        EXPECT_EQ(h.biWidth, c.w) << c.what;
        EXPECT_EQ(h.biHeight, c.h) << c.what;
        EXPECT_EQ(h.biCompression, BI_RGB) << c.what;
        EXPECT_EQ(bool(dib), c.callerKeeps) << c.what;
        if (c.callerKeeps) {
            EXPECT_EQ(dibtest::BlockBytes(dib), input) << c.what;
        }
        EXPECT_EQ(out.LockCount(), 0);
    }
}

TEST(OptimizedDib, FailuresGiveTheCallersBlockBack) {
    struct Case {
        const char* what;
        HDIB dib;
        int device, width, height, bilinear;
        std::size_t limit;
        bool callerKeeps;
    };
    Case cases[] = {
        {"decoding runs out of memory",
         [] {
             Bytes rest = dibtest::Table({{0, 0, 0}});
             rest.insert(rest.end(), {0, 1});
             return MakeDib(Header(100, 100, 8, BI_RLE8, 1), rest);
         }(),
         24, 0, 0, 0, 1000, true},
        {"conversion runs out of memory", Palette8(100, 100), 24, 0, 0, 0, 20000, true},
        {"nearest stretch of the caller's bitmap fails", Dib24(4, 4), 24, 100, 100, 0, 1000, true},
        {"bilinear stretch fails and frees it", Dib24(4, 4), 24, 100, 100, 1, 1000, false},
        {"dithering the caller's bitmap fails", Dib24(40, 40), 8, 0, 0, 0, 1000, true},
        {"16 bits cannot be dithered", MakeDib(Header(2, 2, 16), Bytes(8, 0)), 8, 0, 0, 0, SIZE_MAX, true},
        {"stretch of a converted bitmap fails", Palette8(4, 4), 24, 100, 100, 0, 1000, false},
    };
    for (Case& c : cases) {
        const Bytes input = dibtest::BlockBytes(c.dib);
        lumivex::GlobalBlockAllocationLimit limit(c.limit);
        EXPECT_FALSE(GetStretchOptimizedDib(c.device, c.dib, c.width, c.height, c.bilinear)) << c.what;
        EXPECT_EQ(bool(c.dib), c.callerKeeps) << c.what;
        if (c.callerKeeps) {
            EXPECT_EQ(dibtest::BlockBytes(c.dib), input) << c.what;
            EXPECT_EQ(c.dib.LockCount(), 0) << c.what;
        }
    }
}

TEST(OptimizedDib, SixteenBitsPassToADeepDevice) {
    HDIB dib = MakeDib(Header(2, 2, 16), Bytes(8, 3));
    const std::uint8_t* address = Address(dib);
    const HDIB out = GetOptimizedDib(16, dib);
    ASSERT_TRUE(out);
    EXPECT_EQ(Address(out), address);
}
