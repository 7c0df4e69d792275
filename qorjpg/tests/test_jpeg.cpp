// CJpeg against djpeg, cjpeg and Pillow, and the hostile fixtures.
#include "qorjpg/Jpeg.h"

#include "qorcim/Progress.h"

#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ImgGeometry.h"
#include "qorimg/LentImage.h"
#include "qorimg/ZylImage.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

using lumivex::test::MakeManager;
using lumivex::test::ReadBytes;
using lumivex::test::RunChild;

// The null test comes first because an image may carry no history node. A node with another name
// counts as not recorded.
bool Recorded(const CImage& image) { return image.HistoryNode() && image.HistoryNode()->name() == "open_jpeg"; }

// The tests on this fixture share one folder of generated files and only read from it. Those that
// write make a folder of their own, so the order of the tests does not matter.
class JpegFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("jpeg-files"));
        // The script gets the folder as its only argument. Its output is shown if it fails, which
        // explains the setup error better than the missing files would later.
        const auto r = RunChild({LUMIVEX_PYTHON, std::string(JPEG_TEST_DIR) + "/make_jpeg_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    // This frees the path object only; the folder on disk is not removed here.
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;
};
fs::path* JpegFiles::dir_ = nullptr;

// The expected result of reading one generated file. The planes are those of the decoded image, so
// the CMYK files are listed with 3.
struct FileRow {
    const char* name;
    int planes;
    int progressive;
};
constexpr FileRow kFiles[] = {
    {"grey.jpg", 1, 0},
    {"rgb444.jpg", 3, 0},
    {"rgb420.jpg", 3, 0},
    {"grey_progressive.jpg", 1, 1},
    {"rgb_progressive.jpg", 3, 1},
    {"cmyk_adobe.jpg", 3, 0},
    {"cmyk_plain.jpg", 3, 0},
};

// Each file is read three ways, as a whole image, as a header and from memory, and the results are
// held against each other and against the stored reference bytes.
TEST_F(JpegFiles, ReadsEqualTheReferenceDecodes) {
    int n = 0;
    for (const auto& row : kFiles) {
        SCOPED_TRACE(row.name);
        const fs::path path = *dir_ / row.name;
        // The policy alternates by row: n = 0 (grey.jpg) gets WholeImage, n = 1 (rgb444.jpg)
        // FixedSize, and so on. Both allocation paths are covered without running each file twice.
        const auto manager = MakeManager(n++ % 2 ? Policy::FixedSize : Policy::WholeImage, 1024);
        CImage image;
        ASSERT_EQ(CJpeg::Read(manager, &image, path), 0);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
        EXPECT_EQ(image.GetWidth(), 53);
        EXPECT_EQ(image.GetHeight(), 37);
        EXPECT_EQ(image.GetPlanes(), row.planes);
        EXPECT_EQ(image.GetOrgPlanes(), row.planes);
        const std::string pixels = lumivex::test::InterleavedBytes(image);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of raw pixel
        // bytes. The match must be exact, with no tolerance for rounding.
        EXPECT_TRUE(pixels == ReadBytes(path.string() + ".raw"));
        // The second reference is optional: a file without a .djpeg companion is checked against
        // its .raw bytes alone.
        if (fs::exists(path.string() + ".djpeg")) {
            EXPECT_TRUE(pixels == ReadBytes(path.string() + ".djpeg"));
        }
        // The levels are the full 8-bit range for each plane, whatever the darkest and brightest
        // pixels of the picture are.
        for (int p = 0; p < row.planes; ++p) {
            EXPECT_EQ(image.GetLevelMin()[p], 0.0);
            EXPECT_EQ(image.GetLevelMax()[p], 255.0);
        }
        EXPECT_TRUE(image.HasOwnLevel());
        EXPECT_EQ(image.GetBscale(), 1.0);
        EXPECT_EQ(image.GetBzero(), 0.0);
        EXPECT_EQ(image.GetSourceType(), SourceTypeInt8);
        EXPECT_EQ(image.GetOrgFileFormat(), row.progressive ? "JPEG (プログレッシブ)" : "JPEG");
        // The format text is the only place the image itself carries the mode, so reading it back
        // from that text has to give the same flag as the file.
        EXPECT_EQ(CJpeg::GetProgressiveMode(image.GetOrgFileFormat()), row.progressive);
        EXPECT_EQ(image.GetOrgFileName(), path.string());
        EXPECT_TRUE(image.IsSaveableFormat());
        EXPECT_TRUE(Recorded(image));
        EXPECT_EQ(image.HistoryNode()->params().size(), 0u);

        CImage header;
        // Starting at -1 makes an output that was never written fail against both 0 and 1.
        int progressive = -1;
        ASSERT_EQ(CJpeg::ReadHeader(&header, path, &progressive), 0);
        EXPECT_EQ(progressive, row.progressive);
        // A header read sets the size and planes but leaves the image without pixels, so IsEmpty
        // holds although GetWidth gives 53.
        EXPECT_TRUE(header.IsEmpty());
        EXPECT_FALSE(Recorded(header));
        EXPECT_EQ(header.GetWidth(), 53);
        EXPECT_EQ(header.GetPlanes(), row.planes);
        // The flag pointer is optional, and a header image may be filled a second time.
        EXPECT_EQ(CJpeg::ReadHeader(&header, path, nullptr), 0);

        // The same bytes from memory: the same pixels, no record, no file.
        const std::string bytes = ReadBytes(path);
        CImage memory;
        ASSERT_EQ(
            CJpeg::ReadMemory(manager, &memory, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        EXPECT_TRUE(lumivex::test::InterleavedBytes(memory) == pixels);
        EXPECT_FALSE(Recorded(memory));
        EXPECT_EQ(memory.GetOrgFileName(), "");
        EXPECT_FALSE(memory.IsSaveableFile());
        EXPECT_EQ(memory.GetOrgFileFormat(), image.GetOrgFileFormat());
    }
}

TEST_F(JpegFiles, PreviewsAreTheCodecsScaleThenPointThinning) {
    // djpeg's scaled decode, every (y r / s)-th row and (x r / s)-th column.
    const std::string oracle =
        "import io, subprocess, sys, numpy as np\nfrom PIL import Image\n"
        "path, r, s = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
        "a = np.asarray(Image.open(io.BytesIO(subprocess.run(['djpeg', '-scale', '1/%d' % s, '-pnm', path],"
        " check=True, capture_output=True).stdout)))\n"
        "h, w = Image.open(path).size[1], Image.open(path).size[0]\n"
        "oh, ow = -(-h // r), -(-w // r)\n"
        "a = a[(np.arange(oh) * r) // s][:, (np.arange(ow) * r) // s]\n"
        "sys.stdout.buffer.write(np.ascontiguousarray(a).tobytes())\n";
    // The first two fields are what the caller asks for, the last two what must come out: ratio is
    // the whole reduction, scale the part of it done by the codec.
    struct Row {
        int cullRatio;
        double cullStdWidth;
        int ratio, scale;
    };
    // With cullRatio 0 the expected ratio is the whole part of 53 / cullStdWidth, at least 1: 53 /
    // 17 gives 3. With cullRatio 1 it is 1 / cullStdWidth, so 0.2 gives 5. The scale is the
    // largest power of two not above the ratio: 3 decodes at 1/2, 7 and 5 at 1/4. Thinning does
    // the rest.
    const Row rows[] = {{0, 0.0, 1, 1},  {0, 60.0, 1, 1}, {0, 26.0, 2, 2}, {0, 17.0, 3, 2},
                        {0, 13.0, 4, 4}, {0, 7.0, 7, 4},  {0, 6.0, 8, 8},  {1, 0.2, 5, 4}};
    const auto manager = MakeManager(Policy::FixedSize, 1024);
    for (const char* name : {"rgb420.jpg", "grey_progressive.jpg"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(name) + " ratio " + std::to_string(row.ratio));
            const fs::path path = *dir_ / name;
            CImage image;
            ASSERT_EQ(CJpeg::ReadViewImage(manager, &image, path, row.cullRatio, row.cullStdWidth), 0);
            // Sizes round up, so a partial last step still gives a pixel: at ratio 3 the width is
            // (53 + 2) / 3 = 18 and the height (37 + 2) / 3 = 13.
            EXPECT_EQ(image.GetWidth(), (53 + row.ratio - 1) / row.ratio);
            EXPECT_EQ(image.GetHeight(), (37 + row.ratio - 1) / row.ratio);
            // The preview still knows the width of the full picture, here 53 at each ratio.
            EXPECT_EQ(image.GetOrgWidth(), 53);
            EXPECT_FALSE(Recorded(image));
            // At ratio 3 and scale 2 the oracle takes rows 0, 1, 3, 4, 6 and so on of the
            // half-size decode, which is y * 3 / 2 rounded down.
            const auto expected = RunChild(
                {LUMIVEX_PYTHON, "-c", oracle, path.string(), std::to_string(row.ratio), std::to_string(row.scale)});
            ASSERT_EQ(expected.exit_code, 0);
            EXPECT_TRUE(lumivex::test::InterleavedBytes(image) == expected.out);
        }
    }
}

// A smooth 8-bit picture and its samples (rows top first, interleaved).
CImage SmoothImage(const std::shared_ptr<CVmManager>& manager, int planes, std::string& samples) {
    // The height of 48 is also relied on by the progress test, which works out its expected
    // percentages from it.
    const int w = 64, h = 48;
    CImage image(manager, DataTypeInt8, w, h, planes, 1.0, 0.0, false);
    samples.assign(static_cast<std::size_t>(w) * h * planes, '\0');
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y) {
            auto* line = image.GetVmImage()->GetImageAdr(0, y, p, false, false);
            for (int x = 0; x < w; ++x) {
                // The values stay within 28 to 228, so the cast cannot wrap. Adding p shifts the
                // wave in each plane, so swapped planes would show up in the comparison.
                const auto v = static_cast<std::uint8_t>(128 + 100 * std::sin(0.1 * x + 0.07 * y + p));
                line[x] = v;
                // The image keeps planes apart while samples interleaves them: with 3 planes, x =
                // 2, y = 1, p = 1 lands at (64 + 2) * 3 + 1 = 199.
                samples[(static_cast<std::size_t>(y) * w + x) * planes + p] = static_cast<char>(v);
            }
        }
    }
    return image;
}

// A written file is judged by decoders other than ours, and our own reader is asked only at the
// end whether it finds the same mode.
TEST(JpegWrite, TablesFlagsAndPixelsAsCjpegAndPillowSeeThem) {
    const auto dir = lumivex::test::MakeTempDir("jpeg-write");
    const auto manager = MakeManager(Policy::FixedSize, 2048);
    // Pillow's view of our file beside cjpeg's file of the same samples at
    // the same quality: progressive flag, bands, whether the quantisation
    // tables are equal, and the mean error against the source.
    const std::string pillow =
        "import subprocess, sys, numpy as np\nfrom PIL import Image\n"
        "ours, source, q, prog = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'\n"
        "src = np.fromfile(source, np.uint8)\n"
        "im = Image.open(ours)\n"
        "a = np.asarray(im)\n"
        "src = src.reshape(a.shape)\n"
        "Image.fromarray(src).save(source + '.pnm')\n"
        "ref = source + '.ref.jpg'\n"
        "subprocess.run(['cjpeg', '-quality', q, '-baseline'] + (['-progressive'] if prog else []) +"
        " ['-outfile', ref, source + '.pnm'], check=True)\n"
        "r = Image.open(ref)\n"
        "print(int(bool(im.info.get('progressive', 0))), len(im.getbands()),"
        " int(im.quantization == r.quantization), '%.3f' % np.abs(a.astype(float) - src).mean())\n";
    // The error is an upper limit on the mean absolute difference per sample, in grey levels. It
    // must be looser at low quality: 1.5 at quality 100 but 20.0 at quality 10.
    struct Row {
        int planes, quality, progressive;
        double error;
    };
    const Row rows[] = {{1, 90, 0, 2.0}, {3, 90, 0, 4.0},  {1, 50, 1, 4.0},
                        {3, 75, 1, 5.0}, {3, 100, 0, 1.5}, {1, 10, 0, 20.0}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.planes) + " planes, quality " + std::to_string(row.quality));
        std::string samples;
        CImage image = SmoothImage(manager, row.planes, samples);
        const fs::path path = dir / ("w" + std::to_string(n) + ".jpg");
        // The increment sits in the second name, so w and s files of one row share a number and
        // the next row gets fresh ones.
        const fs::path source = dir / ("s" + std::to_string(n++) + ".raw");
        // The stream is a temporary, closed at the end of this statement, so the samples are
        // completely on disk before the child process opens them.
        std::ofstream(source, std::ios::binary) << samples;
        ASSERT_EQ(CJpeg::Write(&image, path, row.quality, row.progressive), 0);
        // The script shapes the samples like the decoded file, so a wrong size or band count
        // raises an error there and shows up as a nonzero exit code.
        const auto seen = RunChild({LUMIVEX_PYTHON, "-c", pillow, path.string(), source.string(),
                                    std::to_string(row.quality), std::to_string(row.progressive)});
        ASSERT_EQ(seen.exit_code, 0) << seen.out;
        int progressive = -1, bands = -1, sameTables = -1;
        double error = -1;
        // All four numbers must parse. Fewer would leave some of the -1 values in place and make
        // the checks below misleading.
        ASSERT_EQ(std::sscanf(seen.out.c_str(), "%d %d %d %lf", &progressive, &bands, &sameTables, &error), 4);
        EXPECT_EQ(progressive, row.progressive);
        EXPECT_EQ(bands, row.planes);
        // Equal tables mean that our quality number has the same meaning as cjpeg's, limited to
        // baseline tables as its -baseline switch does.
        EXPECT_EQ(sameTables, 1);
        EXPECT_LT(error, row.error);
        CImage back;
        ASSERT_EQ(CJpeg::Read(manager, &back, path), 0);
        EXPECT_EQ(CJpeg::GetProgressiveMode(back.GetOrgFileFormat()), row.progressive);
    }
}

// Each refused write must return its code and leave the folder as it was, so that a failed save
// cannot be taken for a picture.
TEST(JpegWrite, FailuresLeaveNoFile) {
    const auto dir = lumivex::test::MakeTempDir("jpeg-write-fail");
    const auto manager = MakeManager(Policy::WholeImage);
    std::string samples;
    CImage image = SmoothImage(manager, 3, samples);
    // A path that cannot be created gives 2, while an image or quality that cannot be written
    // gives 5. The missing folder is not made on the way.
    EXPECT_EQ(CJpeg::Write(&image, dir / "missing" / "x.jpg", 90, 0), 2);
    CImage wide(manager, DataTypeInt16, 8, 8, 1, 1.0, 0.0, false);
    EXPECT_EQ(CJpeg::Write(&wide, dir / "wide.jpg", 90, 0), 5);
    // One and three planes are accepted by the test above; two have no place in this writer, even
    // with 8-bit data.
    CImage two(manager, DataTypeInt8, 8, 8, 2, 1.0, 0.0, false);
    EXPECT_EQ(CJpeg::Write(&two, dir / "two.jpg", 90, 0), 5);
    EXPECT_EQ(CJpeg::Write(&image, dir / "q.jpg", 101, 0), 5);
    // One check at the end covers all four calls, including any partly written or temporary file
    // left in this folder.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(JpegText, TheProgressiveTextIsFound) {
    struct Row {
        const char* text;
        int mode;
    };
    // Text that is empty or names another format counts as not progressive, so a caller can pass
    // the format text of an image of any origin.
    for (const Row row : {Row{"JPEG", 0}, Row{"JPEG (プログレッシブ)", 1}, Row{"", 0}, Row{"GIF89a", 0}}) {
        EXPECT_EQ(CJpeg::GetProgressiveMode(row.text), row.mode) << row.text;
    }
}

TEST(JpegHostile, EveryFixtureEndsInItsCodeBeforeAllocating) {
    struct Row {
        const char* name;
        int code;
    };
    // Files without a usable header end in 7, among them one with a width of zero. Files whose
    // header can be read but whose picture cannot be delivered, cut short or far too large, end in
    // 4.
    const Row rows[] = {{"bomb.jpg", 4},       {"bomb_progressive.jpg", 4},      {"zero_width.jpg", 7},
                        {"truncated.jpg", 4},  {"truncated_progressive.jpg", 4}, {"header_only.jpg", 7},
                        {"not_a_jpeg.jpg", 7}, {"signature_only.jpg", 7}};
    const auto manager = lumivex::test::MakeFixedMemoryManager(Policy::FixedSize, 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = fs::path(JPEG_TEST_DIR) / "fixtures" / row.name;
        CImage image;
        // The three ways in, by path, from memory and as a preview, must agree on the code for the
        // same bytes. A caller can then treat the code alike whichever way it read.
        EXPECT_EQ(CJpeg::Read(manager, &image, path), row.code);
        EXPECT_FALSE(Recorded(image));
        const std::string bytes = ReadBytes(path);
        CImage memory;
        EXPECT_EQ(
            CJpeg::ReadMemory(manager, &memory, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            row.code);
        CImage view;
        EXPECT_EQ(CJpeg::ReadViewImage(manager, &view, path, 0, 10.0), row.code);
    }
    CImage image;
    // A file that is not there has its own code, 3, apart from the 7 for a file that is there but
    // is no JPEG.
    EXPECT_EQ(CJpeg::Read(manager, &image, fs::path(JPEG_TEST_DIR) / "fixtures" / "missing.jpg"), 3);
    // A null pointer with length 0 is an accepted call and is answered like any other data that is
    // no JPEG.
    EXPECT_EQ(CJpeg::ReadMemory(manager, &image, nullptr, 0), 7);
}

// Damaged data may still decode, so success is allowed. What matters is that each of the 180 reads
// returns one of the known codes and does not crash or hang.
TEST_F(JpegFiles, MutatedFilesEndInCodes) {
    const auto dir = lumivex::test::MakeTempDir("jpeg-mutations");
    const auto manager = MakeManager(Policy::FixedSize, 1024);
    // The seed is fixed and the generator's raw output is used, which the standard defines
    // exactly, so a failing case comes back on the next run. Adding a draw or reordering the names
    // changes the cases after it.
    std::mt19937 rng(6);
    for (const char* name : {"rgb420.jpg", "grey_progressive.jpg", "cmyk_adobe.jpg"}) {
        const std::string original = ReadBytes(*dir_ / name);
        for (int i = 0; i < 60; ++i) {
            std::string bytes = original;
            // The four positions may coincide and a new byte may equal the old one, so some rounds
            // change fewer than four bytes.
            for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
            // Every third round, 20 of the 60, is also cut to between 0 and size - 1 bytes, which
            // includes the empty input.
            if (i % 3 == 0) bytes.resize(rng() % bytes.size());
            CImage image;
            const int rc =
                CJpeg::ReadMemory(manager, &image, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            EXPECT_TRUE(rc == 0 || rc == 4 || rc == 6 || rc == 7) << rc;
        }
    }
}

}  // namespace

namespace {

// The program shows a JPEG's rows as the file stores them; a save keeps the
// rows and the orientation tag, so that other viewers turn the saved
// picture as they turned the opened one. exiftool reads the tag, Pillow the
// stored size.
TEST_F(JpegFiles, ASaveKeepsTheOrientationOfTheJpegItCameFrom) {
    const auto dir = lumivex::test::MakeTempDir("jpeg-orientation");
    const auto manager = MakeManager(Policy::WholeImage);
    // How the image to be saved came about: read and written elsewhere, written over its own
    // source, converted to float and back, never read from a file, or rotated after reading.
    enum class Way { NewFile, SavedBack, ConvertedCopy, MadeInMemory, TurnedByTheUser };
    struct Row {
        const char* source;
        Way way;
        const char* orientation;  // exiftool's number, empty for no tag
    };
    const Row rows[] = {
        {"oriented6.jpg", Way::NewFile, "6"},
        {"oriented8.jpg", Way::NewFile, "8"},
        {"oriented3.jpg", Way::SavedBack, "3"},
        // The front writes an 8-bit copy of the float document.
        {"oriented2.jpg", Way::ConvertedCopy, "2"},
        {"oriented6.jpg", Way::ConvertedCopy, "6"},
        {"rgb444.jpg", Way::NewFile, ""},
        {"oriented6.jpg", Way::MadeInMemory, ""},
        // A quarter turn in the program: the user has oriented the picture.
        {"oriented6.jpg", Way::TurnedByTheUser, ""},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " way " + std::to_string(static_cast<int>(row.way)));
        const fs::path source = dir / ("s" + std::to_string(n) + ".jpg");
        // Each row works on its own copy, because SavedBack overwrites its source and the
        // generated files are shared with other tests.
        fs::copy_file(*dir_ / row.source, source);
        const fs::path target = row.way == Way::SavedBack ? source : dir / ("t" + std::to_string(n) + ".jpg");
        ++n;
        CZylImage image;
        ASSERT_EQ(CJpeg::Read(manager, &image, source), 0);
        // The pointer moves to whichever image the row needs. All candidates are declared in this
        // loop body, so they outlive the write below.
        CImage* out = &image;
        CZylImage document;
        CImage copy;
        std::string samples;
        CImage made = SmoothImage(manager, 3, samples);
        if (row.way == Way::ConvertedCopy) {
            // ChangeBits fills the object it is called on from its first argument. The orientation
            // therefore has to pass through two conversions, 8-bit to float and float to 8-bit, to
            // reach the saved file.
            ASSERT_TRUE(document.ChangeBits(&image, DataTypeReal32, false, ImageChangeBitsLevel::Raw));
            ASSERT_TRUE(copy.ChangeBits(&document, DataTypeInt8, false, ImageChangeBitsLevel::Raw));
            out = &copy;
        } else if (row.way == Way::MadeInMemory) {
            out = &made;
        } else if (row.way == Way::TurnedByTheUser) {
            // As the document turns: its float image from the one before.
            ASSERT_TRUE(document.ChangeBits(&image, DataTypeReal32, false, ImageChangeBitsLevel::Raw));
            CZylImage before(document);
            // The rotation reads from the copy and writes into the document, so the source pixels
            // are not overwritten while they are still needed. It reports success as 1, unlike the
            // read and write calls, where 0 is success.
            ASSERT_EQ(lumivex::LentImage<CImgRotate>(document)->Do90(1, &before, 0), 1);
            ASSERT_TRUE(copy.ChangeBits(&document, DataTypeInt8, false, ImageChangeBitsLevel::Raw));
            out = &copy;
        }
        // For SavedBack the target is the file the image was read from, so the tag has to survive
        // the replacement of the file that held it.
        ASSERT_EQ(CJpeg::Write(out, target, 90, 0), 0);
        const auto tag = RunChild({EXIFTOOL, "-s3", "-n", "-Orientation", target.string()});
        ASSERT_EQ(tag.exit_code, 0) << tag.out;
        // Only the first line counts. Without a tag there is no output, find returns npos, and the
        // whole empty string matches the empty expectation.
        EXPECT_EQ(tag.out.substr(0, tag.out.find('\n')), row.orientation);
        const auto size = RunChild({LUMIVEX_PYTHON, "-c",
                                    "import sys\nfrom PIL import Image\nprint('%d %d' % Image.open(sys.argv[1]).size)",
                                    target.string()});
        // Pillow gives the size as stored, without applying the tag, so this shows that the rows
        // were not turned on saving. After a user's turn, out already has its sides swapped. The
        // final newline comes from print.
        EXPECT_EQ(size.out, std::to_string(out->GetWidth()) + " " + std::to_string(out->GetHeight()) + "\n");
    }
}

TEST_F(JpegFiles, RegistrationGivesTheFrontTheReaderWriterAndTextReader) {
    // Readers and writers live in process-wide tables. Clearing both first proves that what is
    // found below was put there by this registration.
    lumivex::ImageReaders::Reset();
    lumivex::SetFormatWriters({});
    lumivex::jpeg::RegisterJpegLibrary();
    const auto manager = MakeManager(Policy::WholeImage);
    CReadParam param;
    const auto reader = lumivex::ImageReaders::Get(::ImageFileType::kJpeg);
    ASSERT_TRUE(reader.read && reader.readHeader && reader.readViewImage);
    const fs::path path = *dir_ / "rgb444.jpg";
    CImage image;
    // The window and caption are left out of the request and take their defaults, so this read
    // reports no progress.
    EXPECT_EQ(reader.read({manager, &image, path, &param, ::ImageFileType::kJpeg}), 0);
    EXPECT_TRUE(lumivex::test::InterleavedBytes(image) == ReadBytes(path.string() + ".raw"));
    const auto writers = lumivex::GetFormatWriters();
    ASSERT_TRUE(writers.writeJpeg && writers.jpegProgressiveMode);
    EXPECT_EQ(writers.jpegProgressiveMode("JPEG (プログレッシブ)"), 1);
    const auto dir = lumivex::test::MakeTempDir("jpeg-registered");
    // The call goes through the registered function with no window, caption or error output.
    // Asking for progressive lets the header read below prove that the mode reached the file,
    // since the source picture is baseline.
    EXPECT_EQ(writers.writeJpeg(&image, (dir / "z.jpg").string(), 90, 1, {}, nullptr, nullptr), 0);
    int progressive = 0;
    CImage header;
    EXPECT_EQ(CJpeg::ReadHeader(&header, dir / "z.jpg", &progressive), 0);
    EXPECT_EQ(progressive, 1);
    // The tables are emptied again so that tests running later do not find the JPEG functions by
    // accident.
    lumivex::ImageReaders::Reset();
    lumivex::SetFormatWriters({});
}

}  // namespace

namespace {

// Keeps the progress messages sent to its handle, in order of arrival, as pairs of code and
// position. Codes other than PROGRESS_POS get -1, because their argument is not a position; other
// messages are dropped.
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

// The messages must have arrived by the time Write returns, as the events are read straight
// afterwards with no wait in between.
TEST(JpegWrite, ProgressGoesFromTheCaptionThroughEachLineToTheEnd) {
    const auto manager = MakeManager(Policy::WholeImage);
    std::string samples;
    CImage image = SmoothImage(manager, 3, samples);  // 48 lines
    Recorder recorder;
    ASSERT_EQ(CJpeg::Write(&image, lumivex::test::MakeTempDir("jpeg-progress") / "p.jpg", 90, 0, recorder.handle(),
                           "ファイルの保存中..."),
              0);
    const auto& e = recorder.events;
    // Begin, at least one position and end make three. The assertion also guards front and back
    // below, which must not be called on an empty vector.
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front().first, lumivex::PROGRESS_BEGIN);
    EXPECT_EQ(e.back().first, lumivex::PROGRESS_END);
    // One report per line whose whole percentage differs from the last.
    std::vector<int> percents;
    for (int y = 0; y < 48; ++y) {
        const int p = 100 * (y + 1) / 48;
        // With 48 lines each step is above 2 percent, so all 48 values stay. At 200 lines the
        // second and third would both give 1, and only one would be kept.
        if (percents.empty() || percents.back() != p) percents.push_back(p);
    }
    std::vector<int> seen;
    // The first and last events are skipped, as they are checked above. Writing the limit as i + 1
    // < size avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < e.size(); ++i) {
        EXPECT_EQ(e[i].first, lumivex::PROGRESS_POS);
        seen.push_back(e[i].second);
    }
    // Comparing whole lists catches a missing, repeated or misplaced report, not just a wrong
    // final value.
    EXPECT_EQ(seen, percents);
}

}  // namespace
