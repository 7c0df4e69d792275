// CBmp against Pillow and bmptopnm, and the hostile fixtures.
#include "qorbmp/Bmp.h"

#include "qorcim/Progress.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

using lumivex::test::MakeManager;
using lumivex::test::ReadBytes;

// The pixels as red, green, blue per pixel, a grey plane counted three
// times: the form both oracles write.
// Whether the image's history ends in this library's open step.
bool Recorded(const CImage& image) { return image.HistoryNode() && image.HistoryNode()->name() == "open_bmp"; }

// Brings a grey image into the oracles' form: a single byte 0x40 becomes 0x40 0x40 0x40.
// Three-plane images already have it.
std::string RgbBytes(const CImage& image) {
    const std::string bytes = lumivex::test::InterleavedBytes(image);
    if (image.GetPlanes() == 3) return bytes;
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) out.append(3, c);
    return out;
}

// The test files are made once for the whole suite and shared through a static pointer. Tests that
// alter a file write to a folder of their own, so the order of the tests does not matter.
class BmpFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("bmp-files"));
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(BMP_TEST_DIR) + "/make_bmp_files.py", dir_->string()});
        // On failure the script's own output is printed, since the tests that need its files
        // cannot work without it.
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    // Frees the path object only; the directory itself is not removed here.
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;
};
fs::path* BmpFiles::dir_ = nullptr;

TEST_F(BmpFiles, EveryFormReadsAsPillowAndBmptopnmDecodeIt) {
    // The plane count expected from a full read, which for the grey files is 1 whatever their bit
    // depth.
    struct Row {
        const char* name;
        int planes;
        const char* format;
    };
    const Row rows[] = {
        {"grey1.bmp", 1, "BMP (無圧縮)"},     {"colour1.bmp", 3, "BMP (無圧縮)"},
        {"grey4.bmp", 1, "BMP (無圧縮)"},     {"colour4.bmp", 3, "BMP (無圧縮)"},
        {"grey8.bmp", 1, "BMP (無圧縮)"},     {"colour8.bmp", 3, "BMP (無圧縮)"},
        {"rgb24.bmp", 3, "BMP (無圧縮)"},     {"rgb24_topdown.bmp", 3, "BMP (無圧縮)"},
        {"rgb32.bmp", 3, "BMP (無圧縮)"},     {"rgb565.bmp", 3, "BMP (無圧縮)"},
        {"rgb565_v1.bmp", 3, "BMP (無圧縮)"}, {"grey24.bmp", 1, "BMP (無圧縮)"},
        {"rle8.bmp", 3, "BMP (RLE圧縮)"},     {"rle4.bmp", 3, "BMP (RLE圧縮)"},
        {"rgb24.dib", 3, "BMP (無圧縮)"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = *dir_ / row.name;
        CImage image;
        // Rows alternate between the two allocation policies, beginning with WholeImage, so the
        // readers are exercised with both. Inserting a row shifts the policy of the rows after it.
        const auto manager = MakeManager(n++ % 2 ? Policy::FixedSize : Policy::WholeImage, 1024);
        ASSERT_EQ(CBmp::Read(manager, &image, path), 0);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
        // A width of 41 makes padding matter: a 1-bit row needs 6 bytes and is stored in 8, and a
        // 24-bit row needs 123 and is stored in 124. A wrong stride would shift the rows after the
        // first.
        EXPECT_EQ(image.GetWidth(), 41);
        EXPECT_EQ(image.GetHeight(), 29);
        EXPECT_EQ(image.GetPlanes(), row.planes);
        EXPECT_EQ(image.GetOrgWidth(), 41);
        EXPECT_EQ(image.GetOrgHeight(), 29);
        EXPECT_EQ(image.GetOrgPlanes(), row.planes);
        EXPECT_EQ(image.GetBscale(), 1.0);
        EXPECT_EQ(image.GetBzero(), 0.0);
        const std::string rgb = RgbBytes(image);
        // 5-6-5 fields widen to bytes as they stand, their low bits 0; the
        // oracles scale them to the full range, with the same high bits.
        const auto high = [&row](std::string bytes) {
            // Applies to both files whose names begin with rgb565. A full red field of 31 becomes
            // 248 here and 255 in the oracle; masked with 0xF8 both are 248. Green has six bits
            // and so keeps one more with 0xFC.
            if (std::string(row.name).rfind("rgb565", 0) == 0) {
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = static_cast<char>(bytes[i] & (i % 3 == 1 ? 0xFC : 0xF8));
            }
            return bytes;
        };
        // Compared inside EXPECT_TRUE so that a mismatch does not print both strings of 3567
        // bytes.
        EXPECT_TRUE(rgb == high(ReadBytes(path.string() + ".pil")));
        // The second oracle is consulted only where the script left its output; the Pillow
        // comparison above is made for each row.
        if (fs::exists(path.string() + ".pnm")) {
            EXPECT_TRUE(rgb == high(ReadBytes(path.string() + ".pnm")));
        }
        for (int p = 0; p < row.planes; ++p) {
            EXPECT_EQ(image.GetLevelMin()[p], 0.0);
            EXPECT_EQ(image.GetLevelMax()[p], 255.0);
        }
        EXPECT_TRUE(image.HasOwnLevel());
        // The source type follows the planes found, so grey24.bmp is expected as an 8-bit source.
        EXPECT_EQ(image.GetSourceType(), row.planes == 1 ? SourceTypeInt8 : SourceTypeInt24);
        EXPECT_EQ(image.GetOrgFileFormat(), row.format);
        EXPECT_EQ(image.GetOrgFileName(), path.string());
        EXPECT_TRUE(image.IsSaveableFormat());
        EXPECT_TRUE(image.IsSaveableFile());
        ASSERT_TRUE(image.HistoryNode());
        EXPECT_EQ(image.HistoryNode()->name(), "open_bmp");
        // The step carries no parameters, because Read opens it with an empty set.
        EXPECT_EQ(image.HistoryNode()->params().size(), 0u);

        CImage header;
        ASSERT_EQ(CBmp::ReadHeader(&header, path), 0);
        // The header read must describe the image without allocating its pixels, and must not add
        // a history step.
        EXPECT_TRUE(header.IsEmpty());
        EXPECT_FALSE(Recorded(header));
        EXPECT_EQ(header.GetWidth(), 41);
        EXPECT_EQ(header.GetHeight(), 29);
        EXPECT_EQ(header.GetOrgFileFormat(), row.format);
        // Only a palette tells grey from colour without the pixels.
        if (std::string(row.name).find("grey") != std::string::npos && std::string(row.name) != "grey24.bmp") {
            // grey24.bmp is left out because ReadHeader gives 3 planes for each depth above 8
            // bits, while Read finds the single grey plane.
            EXPECT_EQ(header.GetPlanes(), 1);
        }
    }
}

TEST_F(BmpFiles, AReadOnlyFileIsNotSaveableAndAFailedReadRecordsNothing) {
    const fs::path path = lumivex::test::MakeTempDir("bmp-ro") / "ro.bmp";
    // A private copy, so that the changed mode does not reach the file shared by the suite.
    fs::copy_file(*dir_ / "rgb24.bmp", path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    CImage image;
    const auto manager = MakeManager(Policy::WholeImage);
    ASSERT_EQ(CBmp::Read(manager, &image, path), 0);
    // Root may write anything; the flag follows what access() answers.
    EXPECT_EQ(image.IsSaveableFile(), ::access(path.c_str(), W_OK) == 0);
    CImage failed;
    // Code 3 comes from the failed open. The history scope was already open at that point, so the
    // next check shows that an uncommitted scope leaves no step.
    EXPECT_EQ(CBmp::Read(manager, &failed, path.string() + ".missing"), 3);
    EXPECT_FALSE(Recorded(failed));
}

// A processing image (float pixels) of whole values 0 to 255, and those
// values as red, green, blue bytes (a grey plane three times).
CZylImage RandomImage(const std::shared_ptr<CVmManager>& manager, int planes, int width, int height,
                      std::string* rgb = nullptr) {
    CZylImage image(manager, DataTypeReal32, width, height, planes, 1.0, 0.0, false);
    // A fixed seed, so two calls with the same arguments give the same pixels.
    std::mt19937 rng(5);
    // Three bytes per pixel even for one plane, to match what RgbBytes returns.
    std::string bytes(static_cast<std::size_t>(width) * height * 3, '\0');
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, p, false, false));
            for (int x = 0; x < width; ++x) {
                const auto v = static_cast<std::uint8_t>(rng());
                line[x] = v;
                // A grey value goes to bytes 0, 1 and 2 of its pixel, a colour value only to the
                // byte of its own plane. With width 37, the pixel at x = 2, y = 1 in plane 1 lands
                // at (37 + 2) * 3 + 1 = 118.
                for (int k = planes == 1 ? 0 : p; k < (planes == 1 ? 3 : p + 1); ++k)
                    bytes[(static_cast<std::size_t>(y) * width + x) * 3 + k] = static_cast<char>(v);
            }
        }
    }
    image.AllocLevel();
    // Levels of 0 to 255 match the range of the values, which the exact comparison after writing
    // and reading back depends on.
    for (int p = 0; p < planes; ++p) (void)image.SetLevel(p, 0.0, 255.0, 1.0);
    if (rgb) *rgb = bytes;
    return image;
}

TEST(BmpWrite, EightAndTwentyFourBitsReadBackInPillowAndHere) {
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("bmp-write");
    // Prints one text line and then the raw pixels. The flush is needed because the text layer has
    // its own buffer: without it the pixels could come out before the line.
    const std::string script =
        "import sys, numpy as np\nfrom PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "sys.stdout.write('%d %s %d\\n' % (im.info.get('compression', 0), im.mode, im.size[0]))\n"
        "sys.stdout.flush()\n"
        "sys.stdout.buffer.write(np.asarray(im.convert('RGB')).tobytes())\n";
    struct Row {
        int planes, bits;
        const char* mode;
    };
    // Each depth that Write accepts, with a grey and a colour source, and the mode Pillow must
    // report. One plane at 24 bits is stored as RGB and still reads back here as a single plane.
    for (const Row row : {Row{1, 8, "L"}, Row{1, 24, "RGB"}, Row{3, 24, "RGB"}, Row{3, 8, "P"}}) {
        SCOPED_TRACE(std::to_string(row.planes) + " planes, " + std::to_string(row.bits) + " bits");
        std::string source;
        // Width 37 needs padding at both depths: 111 bytes become 112, and 37 become 40.
        CZylImage image = RandomImage(manager, row.planes, 37, 23, &source);
        const fs::path path = dir / ("w" + std::to_string(row.planes) + "_" + std::to_string(row.bits) + ".bmp");
        ASSERT_EQ(CBmp::Write(&image, path, row.bits), 0);
        const auto pil = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", script, path.string()});
        ASSERT_EQ(pil.exit_code, 0);
        // The first newline ends the text line. Later bytes of the same value belong to the
        // pixels, so the output must not be split again.
        const auto eol = pil.out.find('\n');
        EXPECT_EQ(pil.out.substr(0, eol), std::string("0 ") + row.mode + " 37");
        CImage back;
        ASSERT_EQ(CBmp::Read(manager, &back, path), 0);
        // Both decoders must agree on the written file, which holds for the quantised palette too,
        // as neither side is compared with the source here.
        EXPECT_TRUE(RgbBytes(back) == pil.out.substr(eol + 1));
        // Grey and true colour come back exactly; the 8-bit colour palette
        // is the quantised one.
        if (row.bits == 24 || row.planes == 1) {
            EXPECT_TRUE(RgbBytes(back) == source);
        }
    }
}

TEST(BmpWrite, OtherBitCountsAndMissingFoldersLeaveNoFile) {
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("bmp-write-fail");
    CZylImage image = RandomImage(manager, 3, 8, 8);
    // The bitmap is built before any file is opened, so these depths end with code 6 and leave
    // nothing on the disk.
    for (const int bits : {1, 4, 16, 32}) {
        EXPECT_EQ(CBmp::Write(&image, dir / "other.bmp", bits), 6) << bits;
    }
    // Code 2 is the failure to create a file; the missing folder is not made on the way.
    EXPECT_EQ(CBmp::Write(&image, dir / "missing" / "x.bmp", 24), 2);
    const fs::path kept = dir / "kept.bmp";
    std::ofstream(kept) << "old";
    // The old content must survive a refused write.
    EXPECT_EQ(CBmp::Write(&image, kept, 16), 6);
    EXPECT_EQ(ReadBytes(kept), "old");
    // One entry means that only kept.bmp is there: no output of the refused depths, no leftover
    // temporary file and no new folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

TEST(BmpText, TheStringTableHoldsTheCompressionTexts) {
    EXPECT_EQ(lumivex::bmp::LoadString(4001), "BMP (無圧縮)");
    EXPECT_EQ(lumivex::bmp::LoadString(4002), "BMP (RLE圧縮)");
    // An id outside the table must give the fallback string instead of failing.
    EXPECT_EQ(lumivex::bmp::LoadString(4003), "");
}

// Read and ReadHeader share ReadLayout, so each fixture must give the same code from both. Code 4
// marks data too short for the declared image, 7 a header that contradicts itself or the file, and
// 17 a form the reader does not take.
TEST(BmpHostile, EveryFixtureEndsInItsCodeBeforeAllocating) {
    struct Row {
        const char* name;
        int code;
    };
    const Row rows[] = {
        {"huge_dims_tiny_file.bmp", 4},
        {"dims_overflow.bmp", 7},
        {"offbits_past_end.bmp", 7},
        {"core_header.bmp", 17},
        {"short_info_header.bmp", 7},
        {"header_past_end.bmp", 7},
        {"zero_width.bmp", 7},
        {"negative_width.bmp", 7},
        {"zero_height.bmp", 7},
        {"two_planes.bmp", 7},
        {"seven_bits.bmp", 7},
        {"rle8_with_24_bits.bmp", 7},
        {"rle4_with_8_bits.bmp", 7},
        {"bitfields_with_24_bits.bmp", 7},
        {"too_many_colours.bmp", 7},
        {"table_past_end.bmp", 7},
        {"topdown_rle.bmp", 7},
        {"truncated_rows.bmp", 4},
        {"rle_bomb.bmp", 4},
        {"jpeg_payload.bmp", 17},
        {"odd_masks.bmp", 17},
        {"not_a_bitmap.bmp", 7},
        {"rle_run_past_row.bmp", 0},
    };
    // A store of 1 MB: a reader that allocated what a header declares would
    // fail with 6, not with the header's code.
    const auto manager = lumivex::test::MakeFixedMemoryManager(Policy::FixedSize, 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = fs::path(BMP_TEST_DIR) / "fixtures" / row.name;
        CImage image;
        EXPECT_EQ(CBmp::Read(manager, &image, path), row.code);
        // Only the fixture that reads successfully may leave an open step in the history.
        EXPECT_EQ(Recorded(image), row.code == 0);
        CImage header;
        EXPECT_EQ(CBmp::ReadHeader(&header, path), row.code);
    }
    // The runs past their row are cut at its end: row 3 (the file's first)
    // is 0x40 throughout, row 2 has two pixels of 0x80 and then nothing.
    CImage image;
    // A second manager without the 1 MB limit, as this part checks pixels and not refusals.
    const auto whole = MakeManager(Policy::WholeImage);
    ASSERT_EQ(CBmp::Read(whole, &image, fs::path(BMP_TEST_DIR) / "fixtures" / "rle_run_past_row.bmp"), 0);
    const std::string bytes = lumivex::test::InterleavedBytes(image);
    // The image is one grey plane 4 pixels wide, so row y starts at byte 4 * y and row 3 at byte
    // 12.
    EXPECT_EQ(bytes.substr(12, 4), std::string(4, '\x40'));
    // The length is given because the literal contains zero bytes, at which the string would
    // otherwise end after two characters.
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x80\x80\0\0", 4));
}

// Damaged files may fail or still decode, but each must end in a known code and not in a crash or
// an escaped exception. Six files with 60 variants each make 360 reads, repeatable through the
// fixed seed.
TEST_F(BmpFiles, MutatedFilesEndInCodes) {
    const auto dir = lumivex::test::MakeTempDir("bmp-mutations");
    const auto manager = MakeManager(Policy::FixedSize, 1024);
    std::mt19937 rng(3);
    for (const char* name : {"rgb24.bmp", "colour4.bmp", "rle8.bmp", "rle4.bmp", "rgb565.bmp", "rgb24.dib"}) {
        const std::string original = ReadBytes(*dir_ / name);
        for (int i = 0; i < 60; ++i) {
            std::string bytes = original;
            // Four random bytes among the first 70, which hold the headers and what directly
            // follows them, where the reader makes its decisions. The second remainder keeps the
            // index inside a shorter file.
            for (int k = 0; k < 4; ++k) bytes[rng() % 70 % bytes.size()] = static_cast<char>(rng());
            // Every third variant is also cut to a random length below its own, possibly to
            // nothing.
            if (i % 3 == 0) bytes.resize(rng() % bytes.size());
            const fs::path path = dir / name;
            // The temporary stream is closed at the end of the statement, so the bytes are in the
            // file before Read opens it.
            std::ofstream(path, std::ios::binary) << bytes;
            CImage image;
            const int rc = CBmp::Read(manager, &image, path);
            // Code 3 is not accepted, because the file exists and is a regular one; neither are
            // the codes used only for writing.
            EXPECT_TRUE(rc == 0 || rc == 4 || rc == 6 || rc == 7 || rc == 17) << rc;
        }
    }
}

}  // namespace

namespace {

TEST_F(BmpFiles, RegistrationGivesTheFrontTheReaderAndWriter) {
    // The reader and writer tables are shared by the whole program. They are emptied before the
    // test, so that only this registration can satisfy it, and again at the end, so that other
    // tests do not see it.
    lumivex::ImageReaders::Reset();
    lumivex::SetFormatWriters({});
    lumivex::bmp::RegisterBmpLibrary();
    const auto manager = MakeManager(Policy::WholeImage);
    CReadParam param;
    for (const int type : {::ImageFileType::kBmp, ::ImageFileType::kDib}) {
        SCOPED_TRACE(type);
        const auto reader = lumivex::ImageReaders::Get(type);
        ASSERT_TRUE(reader.read && reader.readHeader && reader.readViewImage);
        CImage image;
        lumivex::ImageReadRequest request{manager, &image, *dir_ / (type == 1 ? "rgb24.bmp" : "rgb24.dib"), &param,
                                          type};
        EXPECT_EQ(reader.read(request), 0);
        // Both types are compared with the same Pillow output, so the packed file must hold the
        // same pixels as the one with a file header.
        EXPECT_TRUE(RgbBytes(image) == ReadBytes(*dir_ / "rgb24.bmp.pil"));
    }
    const auto writers = lumivex::GetFormatWriters();
    ASSERT_TRUE(writers.writeBmp);
    const auto dir = lumivex::test::MakeTempDir("bmp-registered");
    std::string source;
    CZylImage image = RandomImage(manager, 3, 9, 7, &source);
    EXPECT_EQ(writers.writeBmp(&image, (dir / "z.bmp").string(), 24, {}, nullptr, nullptr), 0);
    // A plain CImage fails the cast to CZylImage in the registered writer, which answers 6 without
    // calling CBmp::Write.
    CImage plain(manager, DataTypeInt8, 4, 4, 1, 1.0, 0.0, false);
    EXPECT_EQ(writers.writeBmp(&plain, (dir / "p.bmp").string(), 24, {}, nullptr, nullptr), 6);
    lumivex::ImageReaders::Reset();
    lumivex::SetFormatWriters({});
}

}  // namespace

namespace {

// Keeps the progress messages in the order they arrive and ignores others. Only a position has its
// argument stored; other codes get -1, so the expected list need not know their arguments.
class Recorder : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message == lumivex::WM_PROGRESS)
            events.emplace_back(int(code), code == lumivex::PROGRESS_POS ? int(arg) : -1);
        return 0;
    }
    std::vector<std::pair<int, int>> events;
};

// The writer reports steps 0, 4 and 9 of 10, which arrive as 10, 50 and 100 percent: (4 + 1) * 10
// = 50. The exact list is compared, so an added, dropped or reordered step in WriteReplacing fails
// here.
TEST(BmpWrite, ProgressReportsTenFiftyAndAHundred) {
    const auto manager = MakeManager(Policy::WholeImage);
    CZylImage image = RandomImage(manager, 3, 16, 8);
    Recorder recorder;
    ASSERT_EQ(CBmp::Write(&image, lumivex::test::MakeTempDir("bmp-progress") / "p.bmp", 24, recorder.handle(),
                          "ファイルの保存中..."),
              0);
    using P = std::pair<int, int>;
    const std::vector<P> expected = {P{lumivex::PROGRESS_BEGIN, -1}, P{lumivex::PROGRESS_POS, 10},
                                     P{lumivex::PROGRESS_POS, 50}, P{lumivex::PROGRESS_POS, 100},
                                     P{lumivex::PROGRESS_END, -1}};
    EXPECT_EQ(recorder.events, expected);
}

}  // namespace
