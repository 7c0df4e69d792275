// CPng against Pillow and pngcheck.
#include "qorpng/Png.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

using lumivex::test::InterleavedBytes;
using lumivex::test::MakeManager;

// Checks CPng's reading and writing against outside tools and against files with known damage. A
// Python script makes pictures with their expected samples beside them, which CPng must read
// alike; in the other direction pngcheck and Pillow examine what CPng wrote. Pixel comparisons go
// through InterleavedBytes, so the storage policy of the image does not matter to them. The
// damaged files, fixed or mutated at random from a constant seed, must end in CPng's return codes,
// with the image left empty where the fixtures check it.
lumivex::test::ChildResult RunTool(const std::vector<std::string>& argv) { return lumivex::test::RunChild(argv); }

// The Python script runs once for the suite and its directory is shared, so tests may read these
// files but must write their own elsewhere.
class PillowFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("pillow-png"));
        const auto r = RunTool({LUMIVEX_PYTHON, std::string(PNG_TEST_DIR) + "/make_pillow_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0);
    }
    // Frees the path object alone; this removes nothing from the disk.
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;
};
fs::path* PillowFiles::dir_ = nullptr;

TEST_F(PillowFiles, ReadsEveryKindAsPillowDoes) {
    struct Row {
        const char* name;
        int planes;
        ImageDataType type;
    };
    // Planes are 1 or 3 here, never 2 or 4, because the read strips alpha: rgba8 gives 3 and
    // greyalpha8 gives 1. A palette expands to three planes, and its transparency, turned into
    // alpha by that expansion, is dropped too. Grey below 8 bits is widened to 8.
    const Row rows[] = {{"grey8.png", 1, DataTypeInt8},        {"rgb8.png", 3, DataTypeInt8},
                        {"rgba8.png", 3, DataTypeInt8},        {"greyalpha8.png", 1, DataTypeInt8},
                        {"palette.png", 3, DataTypeInt8},      {"bilevel.png", 1, DataTypeInt8},
                        {"grey16.png", 1, DataTypeInt16},      {"palette-trns.png", 3, DataTypeInt8},
                        {"palette4-trns.png", 3, DataTypeInt8}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = *dir_ / row.name;
        CImage image;
        // Alternates the storage policy: the first file goes into WholeImage, the second into
        // FixedSize and so on, so PutRow's plane lines are tried in both.
        const auto manager = MakeManager(n++ % 2 ? Policy::FixedSize : Policy::WholeImage, 1024);
        ASSERT_EQ(CPng::Read(manager, &image, path), 0);
        EXPECT_EQ(image.GetBitsPixel(), row.type);
        EXPECT_FALSE(image.IsSigned());
        EXPECT_EQ(image.GetWidth(), 41);
        EXPECT_EQ(image.GetHeight(), 29);
        EXPECT_EQ(image.GetPlanes(), row.planes);
        // For 16-bit grey this also checks the byte order, since PutRow has already turned the
        // file's big-endian samples into native ones.
        EXPECT_TRUE(InterleavedBytes(image) == lumivex::test::ReadBytes(path.string() + ".raw"));
        // Read gathers the extremes while it stores the rows. A second pass over a copy must find
        // the same values, and working on the copy leaves Read's own levels in place for the
        // comparison.
        CImage again(image);
        again.SetDefaultLevel();
        EXPECT_EQ(image.GetLevelMin(), again.GetLevelMin());
        EXPECT_EQ(image.GetLevelMax(), again.GetLevelMax());
        EXPECT_EQ(CPng::GetInterlaceMode(image.GetOrgFileFormat()), 0);
        // The history entry depends on the commit at the very end of Read, so its presence shows
        // that the successful path ran through.
        ASSERT_TRUE(image.HistoryNode());
        EXPECT_EQ(image.HistoryNode()->name(), "open_png");
        CImage header;
        // ReadHeader describes the image without allocating pixels: size, planes and type are
        // known while IsEmpty() still holds.
        ASSERT_EQ(CPng::ReadHeader(&header, path), 0);
        EXPECT_TRUE(header.IsEmpty());
        EXPECT_EQ(header.GetPlanes(), row.planes);
        EXPECT_EQ(header.GetBitsPixel(), row.type);
    }
}

// Fills every byte, so a 16-bit sample gets two random ones and a swapped byte order shows up. The
// seed is constant, which keeps failures repeatable. Neither 57 nor 31 is a multiple of 8, so the
// Adam7 passes end in partial blocks.
CImage MakeImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int planes) {
    CImage image(manager, type, 57, 31, planes, 1.0, 0.0, false);
    std::mt19937 rng(11);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < image.GetHeight(); ++y) {
            auto* line = image.GetVmImage()->GetImageAdr(0, y, p, false, false);
            for (int i = 0; i < image.GetWidth() * image.GetBytesPixel(); ++i)
                line[i] = static_cast<std::uint8_t>(rng());
        }
    }
    return image;
}

TEST(PngWrite, DepthsPlanesAndInterlaceCheckedByPngcheckAndPillow) {
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("png-write");
    // Prints the samples in native byte order, 16-bit grey narrowed back to two bytes, so that the
    // output can be compared byte for byte with InterleavedBytes.
    const std::string script =
        "import sys, numpy as np\nfrom PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "a = np.asarray(im)\n"
        "a = a.astype('=u2') if im.mode.startswith('I') else a\n"  // 16-bit grey opens as 32-bit "I"
        "sys.stdout.buffer.write(a.tobytes())\n";
    int n = 0;
    for (const int bits : {8, 16}) {
        for (const int planes : {1, 3}) {
            for (const int interlace : {0, 1}) {
                const std::string name = "p" + std::to_string(n++) + ".png";
                SCOPED_TRACE(name);
                const fs::path path = dir / name;
                // The stored type matches the output depth, with BSCALE 1 and BZERO 0, so GetRow
                // takes its direct path here. Converted samples have their own tests below.
                CImage image = MakeImage(manager, bits == 16 ? DataTypeInt16 : DataTypeInt8, planes);
                ASSERT_EQ(CPng::Write(&image, path, 6, interlace, bits), 0);
                const auto check = RunTool({PNGCHECK, "-v", path.string()});
                EXPECT_EQ(check.exit_code, 0) << check.out;
                // pngcheck counts RGB bits per pixel.
                const std::string kind =
                    planes == 3 ? std::to_string(3 * bits) + "-bit RGB" : std::to_string(bits) + "-bit grayscale";
                // Three planes of 16 bits must therefore be reported as "48-bit RGB", and of 8
                // bits as "24-bit RGB".
                EXPECT_NE(check.out.find(kind), std::string::npos) << check.out;
                // The leading comma matters: "interlaced" alone would also be found inside
                // "non-interlaced".
                EXPECT_NE(check.out.find(interlace ? ", interlaced" : ", non-interlaced"), std::string::npos)
                    << check.out;
                // Pillow gives 16-bit RGB as 8 bits; it checks the other kinds.
                if (!(bits == 16 && planes == 3)) {
                    const auto pillow = RunTool({LUMIVEX_PYTHON, "-c", script, path.string()});
                    ASSERT_EQ(pillow.exit_code, 0);
                    EXPECT_TRUE(pillow.out == InterleavedBytes(image));
                }
                // Reading back covers the 16-bit RGB files too, whose low bytes Pillow cannot
                // confirm.
                CImage back;
                ASSERT_EQ(CPng::Read(manager, &back, path), 0);
                EXPECT_TRUE(InterleavedBytes(back) == InterleavedBytes(image));
                EXPECT_EQ(CPng::GetInterlaceMode(back.GetOrgFileFormat()), interlace);
                EXPECT_EQ(back.GetOrgFileFormat(), CPng::GetFileFormatString(bits, interlace));
            }
        }
    }
}

TEST(PngWrite, OtherTypesAreRoundedAndClampedAndLevelsChangeTheFileSize) {
    const auto manager = MakeManager(Policy::PerPlane);
    const auto dir = lumivex::test::MakeTempDir("png-convert");
    CImage f(manager, DataTypeReal32, 5, 1, 1, 1.0, 0.0, true);
    // Writing takes floor(v + 0.5) and clamps to 0 ... 255: -3 and 0.4 give 0, 0.6 gives 1, 254.5
    // rounds up to 255 and 1e9 is cut to 255.
    const float values[5] = {-3.0f, 0.4f, 0.6f, 254.5f, 1e9f};
    std::memcpy(f.GetVmImage()->GetImageAdr(0, 0, 0, false, false), values, sizeof values);
    ASSERT_EQ(CPng::Write(&f, dir / "f.png", 9, 0, 8), 0);
    CImage back;
    ASSERT_EQ(CPng::Read(manager, &back, dir / "f.png"), 0);
    // The explicit length is needed because the expected bytes begin with a zero, which would
    // otherwise end the string at once.
    EXPECT_EQ(InterleavedBytes(back), std::string("\x00\x00\x01\xff\xff", 5));

    // zlib's level is not stored in the file; level 0 stores, level 9 packs.
    CImage flat(manager, DataTypeInt8, 200, 200, 1, 1.0, 0.0, false);
    ASSERT_TRUE(flat.Fill(0, 7.0));
    ASSERT_EQ(CPng::Write(&flat, dir / "l0.png", 0, 0, 8), 0);
    ASSERT_EQ(CPng::Write(&flat, dir / "l9.png", 9, 0, 8), 0);
    // The 200 x 200 samples alone take 40000 bytes, and stored rows add a filter byte each, so an
    // uncompressed file must exceed that.
    EXPECT_GT(fs::file_size(dir / "l0.png"), 40000u);
    EXPECT_LT(fs::file_size(dir / "l9.png"), 2000u);

    const std::string before = lumivex::test::ReadBytes(dir / "l9.png");
    // Level 10, depth 12 and an empty image are refused before the replacement file is set up. The
    // existing l9.png must survive these calls byte for byte.
    EXPECT_EQ(CPng::Write(&flat, dir / "l9.png", 10, 0, 8), 5);
    EXPECT_EQ(CPng::Write(&flat, dir / "l9.png", 5, 0, 12), 5);
    CImage empty;
    EXPECT_EQ(CPng::Write(&empty, dir / "l9.png", 5, 0, 8), 5);
    EXPECT_EQ(CPng::Write(&flat, dir / "missing" / "x.png", 5, 0, 8), 2);
    EXPECT_TRUE(lumivex::test::ReadBytes(dir / "l9.png") == before);
    // A temporary file left behind under another extension would be caught here.
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().extension(), ".png");
}

TEST(PngWrite, EveryStoredTypeIsScaledRoundedAndClampedToTheDepth) {
    const auto manager = MakeManager(Policy::PerPlane);
    const auto dir = lumivex::test::MakeTempDir("png-types");
    // Stored samples, their mapping and the output samples expected
    // (physical = stored * BSCALE + BZERO, rounded half up, clamped).
    struct Row {
        const char* name;
        ImageDataType type;
        bool sign;
        double bscale, bzero;
        std::vector<double> stored;
        int bits;
        std::vector<unsigned> expected;
    };
    const double nan = std::nan("");
    // In "u16 halved", 1 becomes 0.5 and rounds to 1, 3 becomes 1.5 and gives 2, and 65535 becomes
    // 32767.5 and gives 32768. In "f32", -0.6 rounds to -1 and is clamped to 0, and NaN gives 0 as
    // well.
    const Row rows[] = {
        {"u8 offset", DataTypeInt8, false, 1.0, 100.0, {0, 100, 155, 200}, 8, {100, 200, 255, 255}},
        {"u8 into 16", DataTypeInt8, false, 257.0, 0.0, {0, 1, 128, 255}, 16, {0, 257, 32896, 65535}},
        {"s16 bzero", DataTypeInt16, true, 1.0, 32768.0, {-32768, -1, 0, 32767}, 16, {0, 32767, 32768, 65535}},
        {"s16 negative", DataTypeInt16, true, 1.0, 0.0, {-5, 0, 7, 300}, 8, {0, 0, 7, 255}},
        {"u16 halved", DataTypeInt16, false, 0.5, 0.0, {1, 3, 65535, 2}, 16, {1, 2, 32768, 1}},
        {"u16 into 8", DataTypeInt16, false, 1.0, 0.0, {0, 255, 256, 65535}, 8, {0, 255, 255, 255}},
        {"s32", DataTypeInt32, true, 1.0, 0.0, {-70000, 12345, 70000, 65535}, 16, {0, 12345, 65535, 65535}},
        {"u32", DataTypeInt32, false, 0.25, 0.0, {4000000000.0, 10, 11, 0}, 16, {65535, 3, 3, 0}},
        {"f32", DataTypeReal32, false, 1.0, 0.0, {-0.6, 1.49, 1.5, nan}, 16, {0, 1, 2, 0}},
        {"f64", DataTypeReal64, false, 2.0, 1.0, {0.2, 100.0, 1e300, -1e300}, 16, {1, 201, 65535, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int n = static_cast<int>(r.stored.size());
        CImage image(manager, r.type, n, 1, 1, r.bscale, r.bzero, r.sign);
        std::uint8_t* line = image.GetVmImage()->GetImageAdr(0, 0, 0, false, false);
        for (int x = 0; x < n; ++x) {
            const double v = r.stored[static_cast<std::size_t>(x)];
            // The type of the argument sets both the offset and the number of bytes copied, so
            // callers must cast to the stored type first.
            auto put = [&](auto t) { std::memcpy(line + x * sizeof t, &t, sizeof t); };
            switch (r.type) {
                case DataTypeInt8: put(static_cast<std::uint8_t>(v)); break;
                case DataTypeInt16:
                    // A negative double converted straight to an unsigned type is undefined
                    // behaviour, so signed rows go through the signed type.
                    r.sign ? put(static_cast<std::int16_t>(v)) : put(static_cast<std::uint16_t>(v));
                    break;
                case DataTypeInt32:
                    r.sign ? put(static_cast<std::int32_t>(v)) : put(static_cast<std::uint32_t>(v));
                    break;
                case DataTypeReal32: put(static_cast<float>(v)); break;
                default: put(v); break;
            }
        }
        const fs::path path = dir / "t.png";
        ASSERT_EQ(CPng::Write(&image, path, 6, 0, r.bits), 0);
        CImage back;
        ASSERT_EQ(CPng::Read(manager, &back, path), 0);
        const std::string bytes = InterleavedBytes(back);
        // Also guards the indexing below: four samples at 16 bits must give 8 bytes.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(n * r.bits / 8));
        for (int x = 0; x < n; ++x) {
            // Without the unsigned char cast a sample of 255 could be sign-extended and compare as
            // a huge number.
            unsigned got = static_cast<unsigned char>(bytes[static_cast<std::size_t>(x)]);
            if (r.bits == 16) {
                std::uint16_t v16;
                std::memcpy(&v16, bytes.data() + 2 * x, 2);
                got = v16;
            }
            EXPECT_EQ(got, r.expected[static_cast<std::size_t>(x)]) << "pixel " << x;
        }
    }
    // Three converted planes interleave, big-endian in the file: Pillow's
    // 8-bit reading of 16-bit RGB keeps the high bytes.
    CImage rgb(manager, DataTypeReal32, 2, 1, 3, 1.0, 0.0, false);
    const float planes[3][2] = {{256.f, 65535.f}, {512.f, 0.f}, {1024.f, 2560.4f}};
    for (int p = 0; p < 3; ++p) std::memcpy(rgb.GetVmImage()->GetImageAdr(0, 0, p, false, false), planes[p], 8);
    ASSERT_EQ(CPng::Write(&rgb, dir / "rgb.png", 6, 0, 16), 0);
    const auto pillow = RunTool({LUMIVEX_PYTHON, "-c",
                                 "import sys\nfrom PIL import Image\n"
                                 "sys.stdout.write(' '.join(str(v) for p in "
                                 "Image.open(sys.argv[1]).getdata() for v in p))",
                                 (dir / "rgb.png").string()});
    ASSERT_EQ(pillow.exit_code, 0);
    // The first pixel is 256, 512, 1024, with high bytes 1, 2, 4. The second is 65535, 0 and
    // 2560.4 rounded to 2560, with high bytes 255, 0, 10.
    EXPECT_EQ(pillow.out, "1 2 4 255 0 10");
}

TEST(PngHostile, EveryFixtureEndsInItsCode) {
    // Code 7 comes from the signature or header stage, 3 from a failed open. Code 4 comes either
    // from the size check, before pixels are allocated, or from reading the rows.
    const std::pair<const char*, int> rows[] = {
        {"not_a_png.png", 7},
        {"signature_only.png", 7},
        {"truncated_idat.png", 4},
        {"ihdr_bad_crc.png", 7},
        {"zero_width.png", 7},
        {"bit_depth_3.png", 7},
        {"huge_dims_tiny_file.png", 4},
        {"short_image_data.png", 4},
        {"missing.png", 3},
        {"ztxt_claims_2g.png", 7},
        {"text_claims_2g.png", 7},
        {"itxt_claims_2g.png", 7},
        {"large_text_within_limit.png", 0},
    };
    const auto manager = MakeManager(Policy::FixedSize);
    for (const auto& [name, code] : rows) {
        CImage image;
        EXPECT_EQ(CPng::Read(manager, &image, fs::path(PNG_TEST_DIR) / "fixtures" / name), code) << name;
        // A failure during the rows happens after allocation, so Read has to empty the image again
        // before it returns.
        EXPECT_EQ(image.IsEmpty(), code != 0) << name;
    }
}

// A text chunk's claimed length is refused at its header: the read takes
// no memory on the chunk's word (in a child, whose peak is its own).
TEST(PngHostile, OverLongTextChunksTakeNoMemory) {
    for (const char* name : {"ztxt_claims_2g.png", "text_claims_2g.png", "itxt_claims_2g.png"}) {
        const fs::path path = fs::path(PNG_TEST_DIR) / "fixtures" / name;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child answers through its exit status alone. Leaving with _exit keeps it from
        // running on into the parent's tests and from flushing output buffers copied from the
        // parent.
        if (child == 0) {
            struct rusage before {
            }, after{};
            ::getrusage(RUSAGE_SELF, &before);
            CImage image;
            // ReadHeader allocates no pixels, so growth of the peak is due to the header chunks.
            // The bound of 64 << 10 kilobytes is 64 MB, far below the 2 GB that would be touched
            // if the claim were believed.
            const int code = CPng::ReadHeader(&image, path);
            ::getrusage(RUSAGE_SELF, &after);
            // ru_maxrss counts kilobytes.
            ::_exit(code == 7 && after.ru_maxrss - before.ru_maxrss < (64 << 10) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal fails as well, since WIFEXITED is then false.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    }
}

TEST_F(PillowFiles, MutatedFilesEndInCodes) {
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("png-mutations");
    std::mt19937 rng(20261228);
    int ok = 0, failed = 0;
    for (const char* name : {"rgb8.png", "palette.png", "grey16.png"}) {
        const std::string original = lumivex::test::ReadBytes(*dir_ / name);
        for (int i = 0; i < 200; ++i) {
            std::string bytes = original;
            switch (i % 4) {
                case 0:
                    for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
                    break;
                // Offsets 8 to 32 span the whole chunk: 4 bytes of length, 4 of type, 13 of data
                // and 4 of CRC.
                case 1: bytes[8 + rng() % 25] = static_cast<char>(rng()); break;  // inside IHDR
                // The new size is always below the old one and may be 0, which already fails at
                // the signature.
                case 2: bytes.resize(rng() % bytes.size()); break;
                default: {
                    const std::size_t at = rng() % bytes.size();
                    for (std::size_t k = at; k < std::min(bytes.size(), at + 6); ++k) bytes[k] = '\0';
                }
            }
            const fs::path path = dir / "m.png";
            // The temporary stream is closed at the end of this statement, so the bytes are in the
            // file before Read opens it.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            CImage image;
            const int code = CPng::Read(manager, &image, path);
            // Success is allowed: a random byte may equal the one it replaces.
            if (code == 0) {
                ++ok;
                EXPECT_GT(image.GetWidth(), 0);
            } else {
                ++failed;
                // Code 3 would mean the file could not be opened, which damage to its contents
                // cannot explain. Code 6 is accepted because altered dimensions may pass the size
                // check and still fail to allocate.
                EXPECT_TRUE(code == 4 || code == 6 || code == 7) << code;
            }
        }
    }
    EXPECT_GT(failed, 0);
}

}  // namespace
