// CGif against the files of our own writer, Pillow and giftext, and the
// hostile fixtures.
#include "qorgif/Gif.h"

#include "qordib/DibTypes.h"
#include "qordib/QorDib.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

using lumivex::test::MakeManager;
using lumivex::test::ReadBytes;

// Whether the image's history ends in this library's open step.
bool Recorded(const CImage& image) { return image.HistoryNode() && image.HistoryNode()->name() == "open_gif"; }

// One-plane images have each byte written three times, so grey 10, 200 becomes 10 10 10 200 200
// 200 and can be compared with the same kind of RGB data as a colour image. Three-plane bytes pass
// through unchanged.
std::string RgbBytes(const CImage& image) {
    const std::string bytes = lumivex::test::InterleavedBytes(image);
    if (image.GetPlanes() == 3) return bytes;
    std::string out;
    for (const char c : bytes) out.append(3, c);
    return out;
}

// The sample files are made once for the whole suite and shared by its tests, so a test must not
// change them in place; the mutation test writes its damaged copies to a folder of its own.
class GifFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by pointer so that the path is built when the suite starts, not during static
        // initialisation. The delete in TearDownTestSuite frees the path object and does not
        // itself touch the files on disk.
        dir_ = new fs::path(lumivex::test::MakeTempDir("gif-files"));
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(GIF_TEST_DIR) + "/make_gif_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;
};
fs::path* GifFiles::dir_ = nullptr;

TEST_F(GifFiles, FirstImagesReadOnTheirScreens) {
    struct Row {
        const char* name;
        int width, height, planes;
        const char* format;
    };
    // The plane count follows the colours that end up in the image: a grey map or no map gives one
    // plane, while a grey frame on a coloured background needs three.
    const Row rows[] = {
        {"plain.gif", 11, 13, 3, "GIF89a"},
        {"plain87.gif", 11, 13, 3, "GIF87a"},
        {"interlaced.gif", 11, 13, 3, "GIF89aインターレース"},
        {"grey.gif", 11, 13, 1, "GIF89a"},
        {"offset_local_map.gif", 14, 17, 3, "GIF89a"},  // grey frame on a coloured background
        {"no_map.gif", 11, 13, 1, "GIF89a"},
        {"animated.gif", 11, 13, 3, "GIF89a"},
    };
    // Alternates the memory policy by row: plain.gif (n = 0) is read into whole-image memory,
    // plain87.gif (n = 1) into fixed-size blocks, and so on. Adding or moving a row changes the
    // policy of the rows after it.
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = *dir_ / row.name;
        CImage image;
        const auto manager = MakeManager(n++ % 2 ? Policy::FixedSize : Policy::WholeImage, 512);
        ASSERT_EQ(CGif::Read(manager, &image, path), 0);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
        EXPECT_EQ(image.GetWidth(), row.width);
        EXPECT_EQ(image.GetHeight(), row.height);
        EXPECT_EQ(image.GetPlanes(), row.planes);
        EXPECT_EQ(image.GetOrgPlanes(), row.planes);
        // The expected pixels lie beside each GIF, as plain.gif.rgb for plain.gif. Comparing
        // inside EXPECT_TRUE keeps a mismatch from printing the raw bytes.
        EXPECT_TRUE(RgbBytes(image) == ReadBytes(path.string() + ".rgb"));
        for (int p = 0; p < row.planes; ++p) {
            EXPECT_EQ(image.GetLevelMin()[p], 0.0);
            EXPECT_EQ(image.GetLevelMax()[p], 255.0);
        }
        EXPECT_TRUE(image.HasOwnLevel());
        EXPECT_EQ(image.GetBscale(), 1.0);
        EXPECT_EQ(image.GetBzero(), 0.0);
        EXPECT_EQ(image.GetSourceType(), SourceTypeInt8);
        EXPECT_EQ(image.GetOrgFileFormat(), row.format);
        EXPECT_EQ(image.GetOrgFileName(), path.string());
        EXPECT_TRUE(image.IsSaveableFormat());
        ASSERT_TRUE(image.HistoryNode());
        EXPECT_EQ(image.HistoryNode()->name(), "open_gif");
        EXPECT_EQ(image.HistoryNode()->params().size(), 0u);
        // A header read needs no manager. It fills in size, planes and format text but leaves the
        // image empty and without an open_gif step, so IsEmpty says nothing about whether the size
        // is known.
        CImage header;
        ASSERT_EQ(CGif::ReadHeader(&header, path), 0);
        EXPECT_TRUE(header.IsEmpty());
        EXPECT_FALSE(Recorded(header));
        EXPECT_EQ(header.GetWidth(), row.width);
        EXPECT_EQ(header.GetPlanes(), row.planes);
        EXPECT_EQ(header.GetOrgFileFormat(), row.format);
    }
}

// A processing image (float pixels) of whole values 0 to 255, and those
// values as red, green, blue bytes (a grey plane three times).
CZylImage RandomImage(const std::shared_ptr<CVmManager>& manager, int planes, int width, int height,
                      std::string* rgb = nullptr) {
    CZylImage image(manager, DataTypeReal32, width, height, planes, 1.0, 0.0, false);
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    std::string bytes(static_cast<std::size_t>(width) * height * 3, '\0');
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, p, false, false));
            for (int x = 0; x < width; ++x) {
                // Values are multiples of 4 from 0 to 63 * 4 = 252. A grey image thus has at most
                // 64 levels and fits a 256-entry table, whereas a three-plane image can hold more
                // colours than the table has entries.
                const auto v = static_cast<std::uint8_t>(rng() % 64 * 4);
                line[x] = v;
                // A grey plane fills k = 0, 1 and 2 of the pixel; a colour plane fills only its
                // own, so p = 1 runs k from 1 to 1.
                for (int k = planes == 1 ? 0 : p; k < (planes == 1 ? 3 : p + 1); ++k)
                    bytes[(static_cast<std::size_t>(y) * width + x) * 3 + k] = static_cast<char>(v);
            }
        }
    }
    // The levels are allocated before they are set. Each plane gets the fixed range 0 to 255
    // rather than one measured from its random values, and p stays below the plane count, so the
    // result is dropped.
    image.AllocLevel();
    for (int p = 0; p < planes; ++p) (void)image.SetLevel(p, 0.0, 255.0, 1.0);
    if (rgb) *rgb = bytes;
    return image;
}

// The colours of GetDib(8), top row first: what a GIF of it must decode to.
std::string DibColours(const CZylImage& image) {
    const lumivex::GlobalBlock dib = image.GetDib(8);
    // The lock has to outlive the loops, because the row and table reads below go through its data
    // pointer.
    const lumivex::ConstBlockLock lock(dib);
    const auto l = lumivex::dib::InspectDib(lock.data(), lock.size());
    std::string out;
    for (std::int64_t y = 0; y < l->height; ++y) {
        // A bottom-up bitmap stores its last row first: with a height of 19, y = 0 reads stored
        // row 18 and y = 18 reads row 0.
        const std::uint8_t* row = lock.data() + l->RowOffset(l->bottomUp ? l->height - 1 - y : y);
        for (std::int64_t x = 0; x < l->width; ++x) {
            // Table entries are 4 bytes each, so index 5 lies 20 bytes into the table. RGBQUAD
            // keeps blue first, hence the fields are appended by name in red, green, blue order.
            const auto q = lumivex::dib::ReadStruct<RGBQUAD>(lock.data() + l->tableOffset + 4 * row[x]);
            out += static_cast<char>(q.rgbRed);
            out += static_cast<char>(q.rgbGreen);
            out += static_cast<char>(q.rgbBlue);
        }
    }
    return out;
}

TEST(GifWrite, EveryKindHasItsSignatureAndInterlaceAndDecodesToTheBitmapsColours) {
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("gif-write");
    // The script writes through stdout.buffer, so the pixels arrive as raw bytes without text
    // encoding, and convert('RGB') gives three bytes a pixel for grey files too.
    const std::string pillow =
        "import sys, numpy as np\nfrom PIL import Image\n"
        "sys.stdout.buffer.write(np.asarray(Image.open(sys.argv[1]).convert('RGB')).tobytes())\n";
    for (const int planes : {1, 3}) {
        CZylImage image = RandomImage(manager, planes, 29, 19);
        // The reference is the 8-bit bitmap and not the source pixels, since 29 x 19 = 551 random
        // colours may not fit 256 entries. It is taken once, so all four kinds must decode to the
        // same colours.
        const std::string colours = DibColours(image);
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(std::to_string(planes) + " planes, kind " + std::to_string(kind));
            const fs::path path = dir / ("k" + std::to_string(planes) + std::to_string(kind) + ".gif");
            ASSERT_EQ(CGif::Write(&image, path, kind), 0);
            const std::string bytes = ReadBytes(path);
            EXPECT_EQ(bytes.substr(0, 6), kind < 2 ? "GIF87a" : "GIF89a");
            // Screen descriptor, a global table of 256 entries, then the
            // image descriptor whose flags carry the interlace bit.
            ASSERT_GT(bytes.size(), 13u + 768u + 10u);
            // The signature (6) and screen descriptor (7) make 13 bytes and the table 256 * 3 =
            // 768, so the image separator sits at offset 781. The size check above keeps this
            // index and the next in range.
            ASSERT_EQ(bytes[13 + 768], ',');  // no extension block
            // The flags follow the separator and four 2-byte fields, 1 + 8 = 9 bytes in, at offset
            // 790. Odd kinds are the interlaced ones.
            EXPECT_EQ((static_cast<unsigned char>(bytes[13 + 768 + 9]) & 0x40) != 0, kind % 2 == 1);
            const auto decoded = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", pillow, path.string()});
            ASSERT_EQ(decoded.exit_code, 0);
            EXPECT_TRUE(decoded.out == colours);
            const auto listed = lumivex::test::RunChild({GIFTEXT, path.string()});
            EXPECT_EQ(listed.exit_code, 0);
            EXPECT_NE(listed.out.find("Screen Size - Width = 29, Height = 19"), std::string::npos) << listed.out;
            CImage back;
            ASSERT_EQ(CGif::Read(manager, &back, path), 0);
            EXPECT_TRUE(RgbBytes(back) == colours);
            // Closes the circle from kind to format text and back, so a file that was read can be
            // saved again as the same kind.
            EXPECT_EQ(back.GetOrgFileFormat(), lumivex::GifFormatText(kind));
            EXPECT_EQ(CGif::GetType(back.GetOrgFileFormat()), kind);
        }
    }
}

TEST(GifWrite, BadKindsAndMissingFoldersLeaveNoFile) {
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("gif-write-fail");
    CZylImage image = RandomImage(manager, 3, 8, 8);
    // Valid kinds are 0 to 3; the values just outside both ends are tried along with a larger one.
    for (const int kind : {-1, 4, 7}) EXPECT_EQ(CGif::Write(&image, dir / "bad.gif", kind), 5) << kind;
    EXPECT_EQ(CGif::Write(&image, dir / "missing" / "x.gif", 2), 2);
    // Checked after both failures: neither a partial bad.gif nor a newly created "missing" folder
    // may remain.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(GifType, InterlacedTextsAreTestedFirst) {
    struct Row {
        const char* text;
        int kind;
    };
    // "GIF87aインターレース" begins with "GIF87a", so matching the plain text first would give 0 instead
    // of 1. Empty, foreign and cut-off texts fall back to 2.
    for (const Row row : {Row{"GIF87a", 0}, Row{"GIF87aインターレース", 1}, Row{"GIF89a", 2},
                          Row{"GIF89aインターレース", 3}, Row{"", 2}, Row{"PNG 8-bit", 2}, Row{"GIF87", 2}}) {
        EXPECT_EQ(CGif::GetType(row.text), row.kind) << row.text;
    }
}

TEST(GifHostile, EveryFixtureEndsInItsCode) {
    struct Row {
        const char* name;
        int code;
    };
    const Row rows[] = {
        {"huge_screen.gif", 4}, {"huge_frame.gif", 4}, {"zero_screen.gif", 7},       {"truncated.gif", 4},
        {"no_image.gif", 4},    {"not_a_gif.gif", 7},  {"index_outside_map.gif", 0}, {"frame_outside_screen.gif", 0}};
    // One manager with a small memory limit serves all fixtures in turn, so the two readable files
    // at the end also show that it still works after the failed reads.
    const auto manager = lumivex::test::MakeFixedMemoryManager(Policy::FixedSize, 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CImage image;
        EXPECT_EQ(CGif::Read(manager, &image, fs::path(GIF_TEST_DIR) / "fixtures" / row.name), row.code);
        EXPECT_EQ(Recorded(image), row.code == 0);
    }
    const auto whole = MakeManager(Policy::WholeImage);
    // Keeps every third byte, the red one. Map entries 2 and 3 both have red 0, so this view tells
    // entries 0 and 1 apart from the rest but not those two from each other.
    const auto red = [&whole](const char* name) {
        CImage image;
        EXPECT_EQ(CGif::Read(whole, &image, fs::path(GIF_TEST_DIR) / "fixtures" / name), 0);
        std::string r;
        const std::string rgb = RgbBytes(image);
        for (std::size_t i = 0; i < rgb.size(); i += 3) r += rgb[i];
        return r;
    };
    // Map (10, 20, 30), (200, 0, 0), (0, 200, 0), (0, 0, 200): indices 200
    // and 255 take entry 0.
    EXPECT_EQ(red("index_outside_map.gif"), std::string("\xc8\x0a\x00\x00\x0a\x0a\xc8\x00", 8));
    // A 4 x 3 screen of background 3; the frame's top left 2 x 2 at (2, 1).
    EXPECT_EQ(red("frame_outside_screen.gif"), std::string("\0\0\0\0\0\0\x0a\xc8\0\0\x0a\xc8", 12));
}

TEST_F(GifFiles, MutatedFilesEndInCodes) {
    const auto dir = lumivex::test::MakeTempDir("gif-mutations");
    const auto manager = MakeManager(Policy::FixedSize, 512);
    std::mt19937 rng(4);
    for (const char* name : {"plain.gif", "interlaced.gif", "offset_local_map.gif", "animated.gif"}) {
        const std::string original = ReadBytes(*dir_ / name);
        for (int i = 0; i < 60; ++i) {
            // Each round starts from a fresh copy, so damage does not build up over the 60 rounds.
            std::string bytes = original;
            for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
            // Every third round also cuts the file, to anything from 0 bytes to one less than its
            // full length.
            if (i % 3 == 0) bytes.resize(rng() % bytes.size());
            const fs::path path = dir / name;
            // The temporary stream closes at the end of this statement, so the bytes are on file
            // before Read opens it.
            std::ofstream(path, std::ios::binary) << bytes;
            CImage image;
            const int rc = CGif::Read(manager, &image, path);
            // Success is allowed, since the changed bytes may be harmless; only the code is
            // checked, not the pixels.
            EXPECT_TRUE(rc == 0 || rc == 4 || rc == 6 || rc == 7) << rc;
        }
    }
}

}  // namespace

namespace {

TEST_F(GifFiles, RegistrationGivesTheFrontTheReaderWriterAndTextReader) {
    // Both global tables are emptied first, so whatever is found below was put there by
    // RegisterGifLibrary.
    lumivex::ImageReaders::Reset();
    lumivex::SetFormatWriters({});
    lumivex::gif::RegisterGifLibrary();
    const auto manager = MakeManager(Policy::WholeImage);
    CReadParam param;
    const auto reader = lumivex::ImageReaders::Get(::ImageFileType::kGif);
    ASSERT_TRUE(reader.read && reader.readHeader && reader.readViewImage);
    CImage image;
    EXPECT_EQ(reader.read({manager, &image, *dir_ / "plain.gif", &param, ::ImageFileType::kGif}), 0);
    EXPECT_TRUE(RgbBytes(image) == ReadBytes(*dir_ / "plain.gif.rgb"));
    const auto writers = lumivex::GetFormatWriters();
    ASSERT_TRUE(writers.writeGif && writers.gifType);
    EXPECT_EQ(writers.gifType("GIF87aインターレース"), 1);
    const auto dir = lumivex::test::MakeTempDir("gif-registered");
    CZylImage zyl = RandomImage(manager, 1, 9, 7);
    EXPECT_EQ(writers.writeGif(&zyl, (dir / "z.gif").string(), 3, {}, nullptr, nullptr), 0);
    // The tables are shared by the whole process; clearing them keeps this registration from
    // reaching later tests.
    lumivex::ImageReaders::Reset();
    lumivex::SetFormatWriters({});
}

}  // namespace
