// CTiff against Pillow and libtiff's own tools.
#include "qortif/Tiff.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/HashGenerator.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

using lumivex::test::InterleavedBytes;
using lumivex::test::MakeManager;

lumivex::test::ChildResult RunTool(const std::vector<std::string>& argv) { return lumivex::test::RunChild(argv); }

// The image's samples interleaved, rows top first, in native order.

class PillowFiles : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share one set of generated files and should write
    // their own output elsewhere. dir_ is set before the script starts, so the teardown can free
    // it even when the check of the exit code ends the set-up early.
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("pillow-tiff"));
        const auto r = RunTool({LUMIVEX_PYTHON, std::string(TIFF_TEST_DIR) + "/make_pillow_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0);
    }
    // Frees the path object; the folder on disk is not removed here.
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;
};
fs::path* PillowFiles::dir_ = nullptr;

// The script leaves the expected samples of each picture beside it, under the same name plus
// ".u8". The decoded image has to match that file byte for byte, which covers unpacking, tile and
// plane order, and palette lookup in one comparison.
TEST_F(PillowFiles, ReadsEveryLayoutAsPillowDoes) {
    struct Row {
        const char* name;
        int planes;
        const char* format;
    };
    // A palette picture is expected as three planes and a bilevel one as one plane, both widened
    // to 8-bit samples. The format text carries compression and byte order but not the layout, so
    // tiled and separate files share the text of the plain ones.
    const Row rows[] = {
        {"grey8.tif", 1, "TIFF None Intel"},
        {"grey8_lzw.tif", 1, "TIFF LZW Intel"},
        {"grey8_packbits.tif", 1, "TIFF PackBits Intel"},
        {"rgb8.tif", 3, "TIFF None Intel"},
        {"rgb8_lzw.tif", 3, "TIFF LZW Intel"},
        {"rgb8_deflate.tif", 3, "TIFF Deflate Intel"},
        {"palette.tif", 3, "TIFF None Intel"},
        {"bilevel.tif", 1, "TIFF None Intel"},
        {"rgb8_tiled.tif", 3, "TIFF None Intel"},
        {"rgb8_separate.tif", 3, "TIFF None Intel"},
        {"grey8_tiled_lzw.tif", 1, "TIFF LZW Intel"},
        {"rgb8_default_tile.tif", 3, "TIFF None Intel"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = *dir_ / row.name;
        CImage image;
        // Alternates the storage policies by row: row 0 uses PerPlane, row 1 FixedSize, row 2
        // PerPlane again, so the reader fills both kinds of image.
        const auto manager = MakeManager(n++ % 2 ? Policy::FixedSize : Policy::PerPlane, 1024);
        ASSERT_EQ(CTiff::Read(manager, &image, path), 0);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
        EXPECT_EQ(image.GetWidth(), 53);
        EXPECT_EQ(image.GetHeight(), 37);
        EXPECT_EQ(image.GetPlanes(), row.planes);
        EXPECT_EQ(image.GetOrgFileFormat(), row.format);
        EXPECT_TRUE(InterleavedBytes(image) == lumivex::test::ReadBytes(path.string() + ".u8"));
        // The levels are recomputed on a copy, so the values the reader set remain available for
        // the comparison.
        CImage again(image);
        again.SetDefaultLevel();
        EXPECT_EQ(image.GetLevelMin(), again.GetLevelMin());
        EXPECT_EQ(image.GetLevelMax(), again.GetLevelMax());
        ASSERT_TRUE(image.HistoryNode());
        EXPECT_EQ(image.HistoryNode()->name(), "open_tiff");

        // Reading the header alone must report the shape without bringing in pixels: the image
        // counts as empty although its width and planes are set.
        CImage header;
        ASSERT_EQ(CTiff::ReadHeader(&header, path), 0);
        EXPECT_TRUE(header.IsEmpty());
        EXPECT_EQ(header.GetPlanes(), row.planes);
        EXPECT_EQ(header.GetWidth(), 53);
    }
}

TEST_F(PillowFiles, PreviewsKeepEveryRthPixel) {
    const auto manager = MakeManager(Policy::FixedSize);
    for (const char* name : {"rgb8.tif", "rgb8_tiled.tif", "grey8_tiled_lzw.tif", "palette.tif"}) {
        SCOPED_TRACE(name);
        CImage full, preview;
        ASSERT_EQ(CTiff::Read(manager, &full, *dir_ / name), 0);
        // 53 / 17 = 3.1: every third pixel.
        ASSERT_EQ(CTiff::ReadViewImage(manager, &preview, *dir_ / name, 0, 17.0), 0);
        // The size rounds up: 53 / 3 gives 18 columns and 37 / 3 gives 13 rows. The last positions
        // compared are 3 * 17 = 51 and 3 * 12 = 36, both still inside the full image.
        ASSERT_EQ(preview.GetWidth(), 18);
        ASSERT_EQ(preview.GetHeight(), 13);
        for (int p = 0; p < full.GetPlanes(); ++p) {
            for (int y = 0; y < 13; ++y) {
                for (int x = 0; x < 18; ++x) {
                    ASSERT_EQ(preview.GetPixel(x, y, p), full.GetPixel(3 * x, 3 * y, p)) << x << "," << y;
                }
            }
        }
        CImage same;
        // With mode 0 above, the last number was a wanted size in pixels; with mode 1 it is a
        // scale. Here 53 / 4 rounds up to 14.
        ASSERT_EQ(CTiff::ReadViewImage(manager, &same, *dir_ / name, 1, 0.25), 0);  // a factor: r = 4
        EXPECT_EQ(same.GetWidth(), 14);
    }
}

// An image of the type with a ramp and a few extremes.
CImage MakeImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, bool isSigned, int planes) {
    // Rows 0 to 3 hold one byte value per plane (0x00, 0x11, 0x22), which gives the compressors
    // runs to shorten; the remaining rows are random bytes. The constant seed makes two calls with
    // the same arguments produce equal images. Random bytes in the floating-point types can form
    // NaN or infinity, so samples are best compared as bytes, not as numbers.
    CImage image(manager, type, 61, 23, planes, 1.0, 0.0, isSigned);
    std::mt19937 rng(7);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < image.GetHeight(); ++y) {
            // The address is asked for again for every row, so the fill does not rely on rows
            // lying next to each other in memory.
            auto* line = image.GetVmImage()->GetImageAdr(0, y, p, false, false);
            for (int i = 0; i < image.GetWidth() * image.GetBytesPixel(); ++i) {
                line[i] = static_cast<std::uint8_t>(y < 4 ? 0x11 * p : rng());
            }
        }
    }
    return image;
}

// Covers 6 types, 2 plane counts, 3 compressions and 2 byte orders, 72 files in all. Each file is
// checked twice: tiffinfo reads the tags independently of CTiff, then CTiff::Read has to give back
// the samples, levels and format text.
TEST(TiffWrite, EveryTypeCompressionAndByteOrderRoundTripsAndTiffinfoAgrees) {
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("tiff-write");
    struct Type {
        ImageDataType type;
        bool isSigned;
        const char* bits;
        const char* format;  // tiffinfo's Sample Format line, when printed
    };
    const Type types[] = {{DataTypeInt8, false, "8", nullptr},
                          {DataTypeInt16, false, "16", nullptr},
                          {DataTypeInt16, true, "16", "signed integer"},
                          {DataTypeInt32, true, "32", "signed integer"},
                          {DataTypeReal32, true, "32", "IEEE floating point"},
                          {DataTypeReal64, true, "64", "IEEE floating point"}};
    // The index is the compression number that Write takes and GetCompressionType returns, so the
    // order of these names matters.
    const char* schemes[] = {"None", "LZW", "PackBits"};
    int n = 0;
    for (const auto& t : types) {
        for (const int planes : {1, 3}) {
            for (int compression = 0; compression < 3; ++compression) {
                for (int order = 0; order < 2; ++order) {
                    const std::string name = "w" + std::to_string(n++) + ".tif";
                    SCOPED_TRACE(name + " bits " + t.bits + " planes " + std::to_string(planes) + " " +
                                 schemes[compression] + (order ? " MM" : " II"));
                    const fs::path path = dir / name;
                    CImage image = MakeImage(manager, t.type, t.isSigned, planes);
                    ASSERT_EQ(CTiff::Write(&image, path, compression, order), 0);
                    const std::string bytes = lumivex::test::ReadBytes(path);
                    ASSERT_GE(bytes.size(), 2u);
                    // The first two bytes of a TIFF name its byte order: "II" for little-endian,
                    // "MM" for big-endian.
                    EXPECT_EQ(bytes.substr(0, 2), order ? "MM" : "II");
                    const auto info = RunTool({TIFFINFO, path.string()});
                    ASSERT_EQ(info.exit_code, 0);
                    EXPECT_NE(info.out.find(std::string("Compression Scheme: ") + schemes[compression]),
                              std::string::npos)
                        << info.out;
                    EXPECT_NE(info.out.find(std::string("Bits/Sample: ") + t.bits), std::string::npos);
                    EXPECT_NE(info.out.find(std::string("Samples/Pixel: ") + std::to_string(planes)),
                              std::string::npos);
                    if (t.format) {
                        EXPECT_NE(info.out.find(t.format), std::string::npos);
                    }
                    // LZW stores integer samples as differences.
                    const bool predicted = compression == 1 && t.type != DataTypeReal32 && t.type != DataTypeReal64;
                    // The result of the search is compared with the flag, so the check also fails
                    // when a predictor turns up where none belongs: without compression, with
                    // PackBits or with floating-point samples.
                    EXPECT_EQ(info.out.find("Predictor: horizontal differencing") != std::string::npos, predicted)
                        << info.out;
                    CImage back;
                    ASSERT_EQ(CTiff::Read(manager, &back, path), 0);
                    EXPECT_EQ(back.GetBitsPixel(), t.type);
                    EXPECT_EQ(back.IsSigned(), t.isSigned && t.type != DataTypeInt8);
                    // Both sides are in native order. Whichever order the host has, one of the two
                    // files written for a multi-byte type is in the other, and it matches only if
                    // the reader swaps its bytes back.
                    EXPECT_TRUE(InterleavedBytes(back) == InterleavedBytes(image));
                    // The levels are the data's extremes, as SetDefaultLevel gives them.
                    CImage again(back);
                    again.SetDefaultLevel();
                    EXPECT_EQ(back.GetLevelMin(), again.GetLevelMin());
                    EXPECT_EQ(back.GetLevelMax(), again.GetLevelMax());
                    EXPECT_EQ(back.GetLevelGamma(), again.GetLevelGamma());
                    // The text the reader stored has to lead back to the numbers given to Write,
                    // so a picture can be saved again the way it was found.
                    EXPECT_EQ(CTiff::GetCompressionType(back.GetOrgFileFormat()), compression);
                    EXPECT_EQ(CTiff::GetByteOrderType(back.GetOrgFileFormat()), order);
                }
            }
        }
    }
}

TEST(TiffWrite, PillowReadsOurFilesAndAFailedWriteKeepsTheTarget) {
    const auto manager = MakeManager(Policy::PerPlane);
    const auto dir = lumivex::test::MakeTempDir("tiff-pillow");
    CImage grey16 = MakeImage(manager, DataTypeInt16, false, 1);
    CImage rgb8 = MakeImage(manager, DataTypeInt8, false, 3);
    // Compression 1 with order 1 is LZW in "MM", and 2 with 0 is PackBits in "II". The 16-bit file
    // therefore also tests the horizontal differences and the swapped bytes on a reader other than
    // our own.
    ASSERT_EQ(CTiff::Write(&grey16, dir / "g16.tif", 1, 1), 0);
    ASSERT_EQ(CTiff::Write(&rgb8, dir / "rgb.tif", 2, 0), 0);
    // np.asarray gives rows top first with the channels interleaved, the same layout as
    // InterleavedBytes. newbyteorder('=') converts the big-endian samples to the host's order, and
    // stdout.buffer passes the bytes on without text encoding.
    const std::string script =
        "import sys, numpy as np\nfrom PIL import Image\n"
        "for n in sys.argv[1:]:\n"
        "    a = np.asarray(Image.open(n))\n"
        "    sys.stdout.buffer.write(a.astype(a.dtype.newbyteorder('=')).tobytes())\n";
    const auto r = RunTool({LUMIVEX_PYTHON, "-c", script, (dir / "g16.tif").string(), (dir / "rgb.tif").string()});
    ASSERT_EQ(r.exit_code, 0);
    // The script writes the arrays in the order of its arguments, so the expected bytes have to be
    // joined in that order too.
    EXPECT_TRUE(r.out == InterleavedBytes(grey16) + InterleavedBytes(rgb8));

    // Bad options and an image without pixels leave an existing file alone.
    const std::string before = lumivex::test::ReadBytes(dir / "rgb.tif");
    CImage empty;
    // Code 5 answers both an image without pixels and a compression number above 2, the highest
    // one. Code 2 answers a target whose folder does not exist.
    EXPECT_EQ(CTiff::Write(&empty, dir / "rgb.tif", 0, 0), 5);
    EXPECT_EQ(CTiff::Write(&rgb8, dir / "rgb.tif", 3, 0), 5);
    EXPECT_EQ(CTiff::Write(&rgb8, dir / "missing-folder" / "x.tif", 0, 0), 2);
    EXPECT_TRUE(lumivex::test::ReadBytes(dir / "rgb.tif") == before);
    // Catches a scratch file left behind by a write, as long as its extension is not .tif.
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().extension(), ".tif");
}

// The bytes of our files stay those the writer gave before its writes were
// gathered into large ones: planes of every sample size, both byte orders,
// every compression, 1-row and 1-column images, and images larger than one
// gathered write (the SHA-1 of each file).
TEST(TiffWrite, FilesKeepTheirBytes) {
    const auto manager = MakeManager(Policy::PerPlane);
    const auto dir = lumivex::test::MakeTempDir("tiff-bytes");
    struct Case {
        ImageDataType type;
        bool isSigned;
        int width, height, planes, compression, order;
        const char* sha1;
    };
    // Uncompressed, the first image has 1500 * 1000 * 4 = 6,000,000 bytes of samples and the last
    // one 2000 * 900 * 3 * 4 = 21,600,000, while the 2 x 2 image has only 4.
    const Case cases[] = {
        {DataTypeReal32, true, 1500, 1000, 1, 0, 0, "eead346f167643203c7c0c299e66fcb2db0dea48"},
        {DataTypeInt16, false, 1200, 700, 3, 0, 1, "1649ec4471b1d25f6cb82d06a6b69f47136429fb"},
        {DataTypeInt8, false, 333, 77, 3, 1, 0, "67934e8165ca7a5d675a140eccdc1e3c8df1bb60"},
        {DataTypeInt32, true, 1, 301, 1, 2, 1, "9dfe6d6dd5ff01655f9e808aaefd68c10552dc95"},
        {DataTypeReal64, true, 37, 1, 3, 0, 0, "3b0b8d6b3eec4f7e4e7e07e1efe5a8d063af846e"},
        {DataTypeInt16, true, 4099, 3, 1, 1, 1, "4eca737a40cee66709c80350b5e697b2ae0a312a"},
        {DataTypeInt8, false, 2, 2, 1, 0, 0, "f2422a3aad6ce5b5bf3ab2cd9d6cb28f94d7f3e3"},
        {DataTypeReal32, true, 2000, 900, 3, 1, 1, "bf844b94869087e1c0b930387243f7d12f0a8c2c"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n) + ": " + std::to_string(c.width) + " x " + std::to_string(c.height));
        CImage image(manager, c.type, c.width, c.height, c.planes, 1.0, 0.0, c.isSigned);
        // The seed depends on the position of the case, so new cases belong at the end. One
        // inserted earlier would shift the seeds of those after it and change their digests.
        std::mt19937 rng(100 + n);
        for (int p = 0; p < c.planes; ++p)
            for (int y = 0; y < c.height; ++y) {
                // The digests depend on the order of these rng() calls. With one-byte samples
                // every byte is random, since i % 1 is 0. With Int16 only the even bytes are: in
                // row 10, byte 119 gets (119 + 10) / 64 = 2.
                auto* line = image.GetVmImage()->GetImageAdr(0, y, p, false, false);
                // Smooth ramps with noise in the low byte, so that LZW finds
                // repeats.
                for (int i = 0; i < c.width * image.GetBytesPixel(); ++i)
                    line[i] = static_cast<std::uint8_t>(i % image.GetBytesPixel() == 0 ? rng() : (i + y) / 64);
            }
        const fs::path path = dir / ("b" + std::to_string(n++) + ".tif");
        ASSERT_EQ(CTiff::Write(&image, path, c.compression, c.order), 0);
        const std::string bytes = lumivex::test::ReadBytes(path);
        auto sha1 = lumivex::crypto::HashGenerator::SHA1();
        sha1->update(bytes.data(), bytes.size());
        sha1->finalize();
        EXPECT_EQ(sha1->hex_digest(), c.sha1);
    }
}

// A write that fails at the gathered bytes (the file may grow no further)
// fails the save and keeps the target, whenever the failure comes.
TEST(TiffWrite, AFailedGatheredWriteFailsTheSaveAndKeepsTheTarget) {
    const auto manager = MakeManager(Policy::PerPlane);
    const auto dir = lumivex::test::MakeTempDir("tiff-full");
    CImage small = MakeImage(manager, DataTypeInt16, false, 1);
    ASSERT_EQ(CTiff::Write(&small, dir / "kept.tif", 0, 0), 0);
    const std::string before = lumivex::test::ReadBytes(dir / "kept.tif");
    // Holds 1500 * 1000 * 4 = 6,000,000 bytes and is saved without compression, so even the
    // highest limit below, 5,999,000, is reached before the file is complete.
    CImage large(manager, DataTypeReal32, 1500, 1000, 1, 1.0, 0.0, true);
    // Beyond the limit write(2) fails with EFBIG instead of a signal.
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ would end the whole test process. The former handling is kept in previous
    // and put back after the loop.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Inside the first gathered write, past it, and within the last bytes.
    for (const rlim_t limit : {rlim_t{100000}, rlim_t{4500000}, rlim_t{5999000}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        // Only the soft limit is lowered. An ordinary process may raise it again up to the hard
        // limit, but could not undo a lowered hard limit.
        rlimit capped = saved;
        capped.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
        const int rc = CTiff::Write(&large, dir / "kept.tif", 0, 0);
        // Restored before the results are checked, because the limit holds for the whole process
        // and would also stop ReadBytes' neighbours, such as a report file the test framework
        // writes.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(rc, 5);
        EXPECT_TRUE(lumivex::test::ReadBytes(dir / "kept.tif") == before);
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
    // The folder may hold nothing but the target; a partial file left by one of the three failed
    // saves would show up here.
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().filename(), "kept.tif");
}

TEST(TiffFormat, TextsRoundTrip) {
    // Each row has a compression tag, a byte order mark and the two numbers expected back. 0x4949
    // is "II" and 0x4D4D is "MM". Tags 8 and 7 have no number of their own for writing, so they
    // come back as 0, no compression, while their byte order is still recovered.
    const std::tuple<int, int, int, int> rows[] = {{1, 0x4949, 0, 0}, {5, 0x4949, 1, 0}, {32773, 0x4D4D, 2, 1},
                                                   {1, 0x4D4D, 0, 1}, {8, 0x4949, 0, 0}, {7, 0x4D4D, 0, 1}};
    for (const auto& [tag, mark, compression, order] : rows) {
        const std::string text = CTiff::GetFileFormatString(tag, mark);
        EXPECT_EQ(CTiff::GetCompressionType(text), compression) << text;
        EXPECT_EQ(CTiff::GetByteOrderType(text), order) << text;
    }
    // A format text from another kind of file leads to no compression instead of an error.
    EXPECT_EQ(CTiff::GetCompressionType("PNG 8-bit"), 0);
    EXPECT_EQ(CTiff::GetByteOrderType(""), 0);
}

TEST(TiffHostile, EveryFixtureEndsInItsCode) {
    // Code 7 stands for a structure that cannot be used, 4 for pixel data that is cut off or out
    // of reach, 17 for a sample size the reader does not handle and 3 for a file that is not
    // there. The directory loop is the one row that has to succeed, so the reader must neither
    // hang on it nor reject it.
    const std::pair<const char*, int> rows[] = {
        {"not_a_tiff.tif", 7},
        {"header_only.tif", 7},
        {"truncated_strip.tif", 4},
        {"huge_dims_tiny_file.tif", 4},
        {"zero_width.tif", 7},
        {"bits_per_sample_3.tif", 17},
        {"ifd_beyond_end.tif", 7},
        {"ifd_loop.tif", 0},
        {"strip_offset_beyond_end.tif", 4},
        {"tile_far_taller_than_image.tif", 7},
        {"tile_length_near_4g.tif", 7},
        {"tile_far_wider_than_image.tif", 7},
        {"missing.tif", 3},
    };
    const auto manager = MakeManager(Policy::FixedSize);
    for (const auto& [name, code] : rows) {
        CImage image;
        EXPECT_EQ(CTiff::Read(manager, &image, fs::path(TIFF_TEST_DIR) / "fixtures" / name), code) << name;
        // A failed read must not leave a partly filled image behind for the caller.
        if (code != 0) {
            EXPECT_TRUE(image.IsEmpty()) << name;
        }
    }
}

// Byte flips, overwritten runs and cuts of small valid files: every read
// ends in a code, and a successful one in an image of sound shape.
TEST_F(PillowFiles, MutatedFilesEndInCodes) {
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("tiff-mutations");
    // The constant seed repeats the same damage for the same input files, so a failing mutation
    // can be reproduced. There are 4 * 150 = 600 of them, 50 of each kind per file.
    std::mt19937 rng(20261227);
    int ok = 0, failed = 0;
    for (const char* name : {"rgb8_lzw.tif", "grey8_packbits.tif", "rgb8_tiled.tif", "palette.tif"}) {
        const std::string original = lumivex::test::ReadBytes(*dir_ / name);
        for (int i = 0; i < 150; ++i) {
            std::string bytes = original;
            switch (i % 3) {
                case 0:
                    for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
                    break;
                case 1: {
                    const std::size_t at = rng() % bytes.size();
                    // The run stops at the end of the file: starting 3 bytes before it, only 3
                    // bytes are overwritten.
                    for (std::size_t k = at; k < std::min(bytes.size(), at + 8); ++k) bytes[k] = '\xff';
                    break;
                }
                // The remainder is smaller than the size, so the file is cut by at least one byte
                // and may end up empty.
                default: bytes.resize(rng() % bytes.size()); break;
            }
            const fs::path path = dir / "m.tif";
            // The stream is a temporary that is destroyed at the end of this statement, so the
            // bytes are flushed and the file is closed before Read opens it.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            CImage image;
            const int code = CTiff::Read(manager, &image, path);
            if (code == 0) {
                ++ok;
                EXPECT_FALSE(image.IsEmpty());
                EXPECT_GT(image.GetWidth(), 0);
            } else {
                ++failed;
                // Code 3, the answer for a missing file, is not accepted, because the file has
                // just been written.
                EXPECT_TRUE(code == 4 || code == 6 || code == 7 || code == 17) << code;
            }
        }
    }
    // Both outcomes have to occur. If every file failed or every file passed, the mutations would
    // be too harsh or too mild to test anything.
    EXPECT_GT(failed, 0);
    EXPECT_GT(ok, 0);
}

}  // namespace
