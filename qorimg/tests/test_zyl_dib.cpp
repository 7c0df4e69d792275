// Display bitmaps of processing images: GetDib decoded by Pillow and
// ImageMagick against a float64 numpy model, ToDIB against a float32 numpy
// model (dib_oracle.py), and every kernel path against its row path.
#include "GeomopTestSupport.h"
#include "RecordingSurface.h"
#include "qorimg/Dib.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#ifndef LUMIVEX_DIB_ORACLE
// Used when the build does not define the script's path. The name is then relative, so it is
// looked up from the child process's working directory.
#define LUMIVEX_DIB_ORACLE "dib_oracle.py"
#endif

namespace {

using geomtest::kStores;
using geomtest::Manager;
namespace fs = std::filesystem;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values around and beyond the window [lo, hi], its ends exactly, and NaN.
std::unique_ptr<CZylImage> MakeImage(const geomtest::StoreKind& store, int w, int h, int planes, std::uint32_t seed,
                                     const std::vector<double>& lo, const std::vector<double>& hi) {
    // lo and hi need an entry for each plane. Further entries are ignored, which lets callers pass
    // three and ask for one plane.
    auto image = std::make_unique<CZylImage>(Manager(store), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    for (int p = 0; p < planes; ++p) {
        image->SetLevel(p, lo[std::size_t(p)], hi[std::size_t(p)]);
        std::uniform_real_distribution<double> d(lo[std::size_t(p)] - 30, hi[std::size_t(p)] + 30);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Both random draws are made for every pixel, even when a special value replaces
                // the second. The sequence therefore depends only on seed, size and levels, and
                // two stores given the same ones hold the same picture.
                const int k = int(rng() % 23);
                float v = float(d(rng));
                if (k == 0) v = float(lo[std::size_t(p)]);
                if (k == 1) v = float(hi[std::size_t(p)]);
                if (k == 2) v = kNaN;
                image->SetPixelGrayRaw(x, y, v, p);
            }
    }
    return image;
}

// The bytes are copied while the block is locked, so the result stays usable after the unlock and
// after the block is gone.
std::vector<std::uint8_t> Bytes(const lumivex::GlobalBlock& block) {
    const std::uint8_t* p = block.Lock();
    std::vector<std::uint8_t> v(p, p + block.Size());
    (void)block.Unlock();  // the lock was taken just above
    return v;
}

// The planes are written one after another as raw floats without a header. Their size and number
// have to reach the oracle through the JSON file of the same name.
void WritePlanes(const fs::path& path, const CZylImage& image) {
    std::vector<float> all;
    for (int p = 0; p < image.GetPlanes(); ++p) {
        const auto plane = geomtest::Plane(image, p);
        all.insert(all.end(), plane.begin(), plane.end());
    }
    geomtest::WriteFile(path, all.data(), all.size() * sizeof(float));
}

// Returns members without enclosing braces, because the callers splice them into a larger object.
std::string Levels(const CZylImage& image) {
    std::string lo, hi, g;
    for (int p = 0; p < image.GetPlanes(); ++p) {
        const char* sep = p ? ", " : "";
        lo += sep + geomtest::Num(image.GetLevelMin(p));
        hi += sep + geomtest::Num(image.GetLevelMax(p));
        g += sep + geomtest::Num(image.GetLevelGamma(p));
    }
    return "\"min\": [" + lo + "], \"max\": [" + hi + "], \"gamma\": [" + g + "]";
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// The child's exit code is the verdict, with 0 for agreement. Its output is handed back so that a
// failing test can print it.
int RunOracle(const char* mode, const fs::path& dir, std::string* out) {
    const auto result = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_DIB_ORACLE, mode, dir.string()});
    *out = result.out;
    return result.exit_code;
}

TEST(ZylImageDib, GetDibLayoutAndWindow) {
    // The window from 100 to 355 is 255 wide, so one unit of pixel value is exactly one step of
    // the output.
    auto image = MakeImage(kStores[0], 5, 2, 1, 1, {100}, {355});
    image->SetPixelGrayRaw(0, 0, 355.0f, 0);  // the maximum
    image->SetPixelGrayRaw(1, 0, 101.0f, 0);  // one unit above the minimum, range 255
    image->SetPixelGrayRaw(2, 1, kNaN, 0);
    const auto block = image->GetDib(8);
    ASSERT_TRUE(block);
    const auto b = Bytes(block);
    // A 40-byte header, 256 palette entries of 4 bytes, and two rows of 5 pixels, each padded to 8
    // bytes because rows end on a multiple of four.
    ASSERT_EQ(b.size(), 40u + 1024u + 8u * 2u);
    // Palette entry 128 is the gray 128 in all three colour bytes followed by a zero, so the 8-bit
    // index is itself the gray value.
    EXPECT_EQ(std::vector<int>(b.begin() + 40 + 4 * 128, b.begin() + 40 + 4 * 129),
              (std::vector<int>{128, 128, 128, 0}));
    const std::uint8_t* rows = b.data() + 40 + 1024;
    // The image's first row is the last in memory, each row padded by three
    // zero bytes.
    EXPECT_EQ(rows[8 + 0], 255);
    // The value 101 lies one unit above the minimum of 100 and gives 1. The NaN pixel checked next
    // is in the image's second row, the first in memory, and comes out as 255.
    EXPECT_EQ(rows[8 + 1], 1);
    EXPECT_EQ(rows[2], 255);
    for (int k = 5; k < 8; ++k) EXPECT_EQ(rows[k] | rows[8 + k], 0);
    // Only 8 and 24 bits give a bitmap in this test. Other depths, and an image without pixels,
    // yield an empty block.
    EXPECT_FALSE(image->GetDib(16));
    EXPECT_FALSE(image->GetDib(32));
    EXPECT_FALSE(CZylImage().GetDib(24));

    // Plane 1 with gamma 0.5: its middle byte 128 becomes 180.
    auto colour = MakeImage(kStores[1], 2, 1, 3, 2, {0, 0, 0}, {255, 255, 255});
    // With levels 0 to 255, 128.5 is cut to the byte 128. Gamma then maps it to sqrt(128 / 255) *
    // 255 = 180.67, which is cut to 180.
    for (int p = 0; p < 3; ++p) colour->SetPixelGrayRaw(0, 0, 128.5f, p);
    colour->SetLevel(1, 0.0, 255.0, 0.5);
    const auto g = Bytes(colour->GetDib(24));
    // A 24-bit bitmap has no palette, so pixels start right after the header, and plane 1 is the
    // middle byte of each.
    EXPECT_EQ(std::vector<int>(g.begin() + 40, g.begin() + 43), (std::vector<int>{128, 180, 128}));
}

// Every member, on both stores, through Pillow, ImageMagick and the raw bytes.
TEST(ZylImageDib, GetDibMembersAgainstDecoders) {
    const fs::path dir = lumivex::test::MakeTempDir("getdib");
    // The counter makes file names unique across all combinations. Everything is written first and
    // the oracle then reads the directory once, so one process serves all cases.
    int n = 0;
    for (const auto& store : kStores)
        for (int planes : {1, 3})
            for (int bits : {8, 24})
                for (bool gamma : {false, true})
                    // The last width is large enough for the rows to be
                    // shared among threads.
                    for (int w : {1, 6, 13, 301}) {
                        const int h = w > 100 ? 230 : 4 + w % 3;
                        auto image = MakeImage(store, w, h, planes, std::uint32_t(n + 7), {-10.5, 200, 3000},
                                               {500.25, 260, 9000});
                        // All three plane values follow from one remainder modulo 6, so at most
                        // six colours occur. The loop also replaces the NaN and edge values from
                        // MakeImage.
                        if (planes == 3 && bits == 8)
                            // Fewer than 257 colours, so that every cell is an entry.
                            for (int p = 0; p < 3; ++p)
                                for (int y = 0; y < h; ++y)
                                    for (int x = 0; x < w; ++x)
                                        image->SetPixelGrayRaw(x, y, float(-10.5 + 40 * ((x + 2 * y + p) % 6)), p);
                        // Gamma goes on the last plane only, so in a colour image a mix-up of
                        // planes would show as a wrong channel.
                        if (gamma)
                            image->SetLevel(planes - 1, image->GetLevelMin(planes - 1), image->GetLevelMax(planes - 1),
                                            0.45);
                        const auto block = image->GetDib(bits);
                        ASSERT_TRUE(block);
                        auto bytes = Bytes(block);
                        const std::string name = "c" + std::to_string(n++) + "_" + store.name;
                        // The file header in front of the packed bitmap.
                        std::vector<std::uint8_t> file(14, 0);
                        // A BMP file header is 14 bytes: "BM", the file size at byte 2 and the
                        // offset of the pixels at byte 10. That offset is 54 for 24 bits and 1078
                        // for 8 bits, where the palette comes first.
                        file[0] = 'B', file[1] = 'M';
                        const std::uint32_t size = std::uint32_t(14 + bytes.size());
                        const std::uint32_t offset = 14 + 40 + (bits == 8 ? 1024 : 0);
                        std::memcpy(&file[2], &size, 4);
                        std::memcpy(&file[10], &offset, 4);
                        file.insert(file.end(), bytes.begin(), bytes.end());
                        geomtest::WriteFile(dir / (name + ".bmp"), file.data(), file.size());
                        WritePlanes(dir / (name + ".f32"), *image);
                        WriteText(dir / (name + ".json"),
                                  "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) +
                                      ", \"nplanes\": " + std::to_string(planes) +
                                      ", \"bits\": " + std::to_string(bits) + ", " + Levels(*image) + "}");
                    }
    std::string out;
    EXPECT_EQ(RunOracle("getdib", dir, &out), 0) << out;
}

TEST(ZylImageDib, GetDibKernelPathEqualsRowPath) {
    // The last width makes a picture large enough for the threaded bands.
    std::vector<int> widths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 63, 64, 65, 301};
    for (int w : widths) {
        const int h = w > 100 ? 251 : 3 + w % 4;
        // Both images get the same seed, size and levels and differ only in their store, so any
        // differing byte comes from the path taken and not from the picture.
        auto rows = MakeImage(kStores[0], w, h, 3, std::uint32_t(w), {0, -5, 1e6}, {1000, 5, 1.1e6});
        auto whole = MakeImage(kStores[1], w, h, 3, std::uint32_t(w), {0, -5, 1e6}, {1000, 5, 1.1e6});
        EXPECT_EQ(Bytes(rows->GetDib(24)), Bytes(whole->GetDib(24))) << "width " << w;
    }
}

// Tells the helpers below which class to cast a CBaseDIB to. The cast is unchecked, so the value
// must be the one the bitmap was made with.
enum class Kind { Memory, Vm };

struct ToDibCase {
    Kind kind;
    int bits, planes, dw, dh;
    bool hasRect;
    CRect rect;
};

// The bitmap's pixels, top row first, as the oracle reads them.
std::vector<std::uint8_t> Pixels(CBaseDIB& dib, Kind kind, int pixelBytes) {
    // Only width times pixel size bytes are copied from each row, so padding never takes part in a
    // comparison.
    std::vector<std::uint8_t> v;
    for (int y = 0; y < dib.GetHeight(); ++y) {
        if (kind == Kind::Memory) {
            const std::uint8_t* row = static_cast<CMemoryDIB&>(dib).GetRow(y);
            v.insert(v.end(), row, row + std::ptrdiff_t(dib.GetWidth()) * pixelBytes);
        } else {
            auto& vm = static_cast<CVmDIB&>(dib);
            // The pin is made anew for each row and has to outlive the use of the row pointer, as
            // the block may otherwise be released while it is read.
            CVmImage::AutoReleaseHandle pin(vm.GetStore());
            // The last argument is true here, where the row is only read, and false in Fill, which
            // writes to it.
            const std::uint8_t* row = vm.RowAdr(y, pin, true);
            v.insert(v.end(), row, row + std::ptrdiff_t(dib.GetWidth()) * pixelBytes);
        }
    }
    return v;
}

// Fills whole lines, padding included, with a known byte. After ToDIB, any pixel still holding it
// was not drawn.
void Fill(CBaseDIB& dib, Kind kind, std::uint8_t value) {
    for (int y = 0; y < dib.GetHeight(); ++y) {
        if (kind == Kind::Memory) {
            std::memset(dib.GetImageAdr8(0, y), value, std::size_t(dib.GetAlign()));
        } else {
            auto& vm = static_cast<CVmDIB&>(dib);
            CVmImage::AutoReleaseHandle pin(vm.GetStore());
            std::memset(vm.RowAdr(y, pin, false), value, std::size_t(vm.GetStore()->GetBytesPerLine()));
        }
    }
}

// The recording surface only lends its colour depth to Create and is gone when this returns. A
// failed Create gives null, which the tests assert against.
std::unique_ptr<CBaseDIB> MakeDib(Kind kind, int bits, int w, int h, const std::shared_ptr<CVmManager>& manager) {
    dibtest::RecordingSurface screen(bits);
    if (kind == Kind::Memory) {
        auto d = std::make_unique<CMemoryDIB>();
        if (!d->Create(&screen, w, h, 0)) return nullptr;
        return d;
    }
    auto d = std::make_unique<CVmDIB>(manager);
    if (!d->Create(&screen, w, h, 0)) return nullptr;
    return d;
}

// A CVmDIB is asked for the depth of its store rather than its nominal bit count, since it is the
// store's rows that Pixels reads.
int PixelBytes(const CBaseDIB& dib, Kind kind) {
    return kind == Kind::Vm ? static_cast<const CVmDIB&>(dib).GetStoreBits() / 8 : dib.GetBitCount() / 8;
}

TEST(ZylImageDib, ToDibAgainstFloatModel) {
    const fs::path dir = lumivex::test::MakeTempDir("todib");
    const int w = 11, h = 9;
    int n = 0;
    for (const auto& store : kStores)
        for (Kind kind : {Kind::Memory, Kind::Vm})
            for (int bits : {8, 16, 24, 32})
                for (int planes : {1, 3}) {
                    auto image = MakeImage(store, w, h, planes, std::uint32_t(100 + n), {0.1, -3, 40}, {77.7, 3, 41});
                    // The cases cover bitmaps of equal, larger and smaller size, a rectangle
                    // overhanging on the left and bottom, one of zero width (3 to 3), and one
                    // reaching column 14 where the image ends at 11.
                    const ToDibCase cases[] = {
                        {kind, bits, planes, w, h, false, {}},
                        {kind, bits, planes, w, h, true, {-4, 2, 6, 99}},
                        {kind, bits, planes, w + 6, h + 5, false, {}},
                        {kind, bits, planes, 5, 4, false, {}},
                        {kind, bits, planes, w, h, true, {3, 8, 3, 9}},
                        {kind, bits, planes, w + 3, h, true, {9, 1, 14, 7}},
                    };
                    for (const ToDibCase& c : cases) {
                        // The bitmap's store alternates with the parity of the counter, so both
                        // stores are used without another nested loop.
                        auto dib = MakeDib(kind, bits, c.dw, c.dh, Manager(kStores[n % 2]));
                        ASSERT_TRUE(dib);
                        // 0xCD is the 205 given as "fill" in the JSON below. The two must change
                        // together, or the oracle would expect other bytes in the undrawn pixels.
                        Fill(*dib, kind, 0xCD);
                        image->ToDIB(dib.get(), c.hasRect ? &c.rect : nullptr);
                        const int pb = PixelBytes(*dib, kind);
                        const auto px = Pixels(*dib, kind, pb);
                        const std::string name = "t" + std::to_string(n++);
                        geomtest::WriteFile(dir / (name + ".bytes"), px.data(), px.size());
                        WritePlanes(dir / (name + ".f32"), *image);
                        // JSON null tells the model that ToDIB was called without a rectangle.
                        const std::string rect =
                            c.hasRect ? "[" + std::to_string(c.rect.left) + ", " + std::to_string(c.rect.top) + ", " +
                                            std::to_string(c.rect.right) + ", " + std::to_string(c.rect.bottom) + "]"
                                      : "null";
                        WriteText(dir / (name + ".json"),
                                  "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) +
                                      ", \"nplanes\": " + std::to_string(planes) +
                                      ", \"bits\": " + std::to_string(bits) + ", \"dw\": " + std::to_string(c.dw) +
                                      ", \"dh\": " + std::to_string(c.dh) + ", \"pixel_bytes\": " + std::to_string(pb) +
                                      ", \"fill\": 205, \"kind\": \"" + (kind == Kind::Vm ? "vm" : "memory") +
                                      "\", \"rect\": " + rect + ", " + Levels(*image) + "}");
                    }
                }
    std::string out;
    EXPECT_EQ(RunOracle("todib", dir, &out), 0) << out;
}

// The 32-bit colour kernels against the row loops: whole and partial
// rectangles, single-block and block-wise bitmap stores.
TEST(ZylImageDib, ToDibKernelPathsEqualRowPaths) {
    // The small widths and those around 64 exercise the leftovers at the end of a row, and 301
    // gives a large picture.
    std::vector<int> widths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 63, 64, 65, 301};
    for (int w : widths)
        for (Kind kind : {Kind::Memory, Kind::Vm})
            for (const auto& dibStore : kStores) {
                const int h = w > 100 ? 251 : 2 + w % 5 * 3;
                auto rows = MakeImage(kStores[0], w, h, 3, std::uint32_t(w), {0, -5, 1e6}, {1000, 5, 1.1e6});
                auto whole = MakeImage(kStores[1], w, h, 3, std::uint32_t(w), {0, -5, 1e6}, {1000, 5, 1.1e6});
                // The rectangles are the whole image, an inner part and one hanging over the left,
                // top and right edges. At width 9 the inner one covers columns 3 to 6, and at
                // width 1 it still keeps its single column.
                const CRect rects[] = {{0, 0, w, h}, {w / 3, 1, w - w / 4, h}, {-2, -2, w + 5, h / 2 + 1}};
                for (const CRect& r : rects) {
                    auto a = MakeDib(kind, 32, w, h, Manager(dibStore));
                    auto b = MakeDib(kind, 32, w, h, Manager(dibStore));
                    ASSERT_TRUE(a && b);
                    // Both bitmaps get the same background, so pixels outside the rectangle must
                    // match as well: a path that draws too much or too little shows up here.
                    Fill(*a, kind, 0x5A);
                    Fill(*b, kind, 0x5A);
                    rows->ToDIB(a.get(), &r);
                    whole->ToDIB(b.get(), &r);
                    const int pb = PixelBytes(*a, kind);
                    EXPECT_EQ(Pixels(*a, kind, pb), Pixels(*b, kind, pb))
                        << "width " << w << (kind == Kind::Vm ? " vm " : " memory ") << dibStore.name << " rect "
                        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
                }
            }
}

}  // namespace
