// The Sony reader's front on whole generated files: the mosaic after the
// decoder, the camera-colour curve, the header read, the preview against
// djpeg, and the file front's registration.
#include "qorarw/Arw.h"
#include "qorarw/ArwLibrary.h"
#include "qorarw/ArwReader.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorreg/Registry.h"

#include "platform/RandomAccessFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

using lumivex::arw::ArwContext;
using lumivex::arw::CArw;
using lumivex::arw::CArwReader;
using lumivex::arw::Mosaic;
using lumivex::test::MakeTempDir;
using lumivex::test::RunChild;

namespace {

// The fixture script runs once per process, inside the initialiser of the function-local static,
// so the first test to call this pays for the generation and later calls get the same directory.
// The lambda returns a value, which rules out the ASSERT macros, so a failing script is recorded
// with EXPECT in whichever test asked first.
const std::filesystem::path& Files() {
    static const std::filesystem::path dir = [] {
        const auto d = MakeTempDir("arwfront");
        const auto r = RunChild({"/usr/bin/python3", ARW_FIXTURE_SCRIPT, d.string()});
        EXPECT_EQ(r.exit_code, 0) << "fixture script failed";
        return d;
    }();
    return dir;
}

// The expectation file is three 32-bit words followed by one 32-bit word per sample, row by row.
// The first two words are width and height and the third is not used here. The sample count comes
// from the file size, not from w * h: a 4 by 2 picture takes 12 + 32 = 44 bytes, and (44 - 12) / 4
// gives back 8. The words are copied as they lie, so they have to be in the host's byte order.
std::vector<std::uint32_t> Expected(const std::string& name, int& w, int& h) {
    std::ifstream in(Files() / (name + ".expect"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::uint32_t head[3] = {};
    std::memcpy(head, bytes.data(), sizeof head);
    w = int(head[0]);
    h = int(head[1]);
    std::vector<std::uint32_t> v((bytes.size() - sizeof head) / 4);
    std::memcpy(v.data(), bytes.data() + sizeof head, v.size() * 4);
    return v;
}

// One manager for the program: every image must be gone before it is.
const std::shared_ptr<CVmManager>& Manager() {
    static const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    return m;
}

// Asks for the address of the row's start and then indexes in floats, so x counts samples and not
// bytes. This holds only for images with 32-bit float samples; the preview delivers bytes and its
// test reads the rows itself.
float Sample(CZylImage& image, int x, int y, int plane = 0) {
    return reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, plane, false, false, nullptr))[x];
}

TEST(ArwFront, RawDeliveryIsTheDecodedMosaic) {
    for (const char* name : {"arw_packed.arw", "arw_blocks.arw", "gen1_whole.arw"}) {
        int w = 0, h = 0;
        // The expected values are integers and a float holds integers up to 2^24 exactly, so 12
        // and 14-bit samples can be compared for equality without a tolerance.
        const auto expect = Expected(name, w, h);
        CZylImage image;
        ASSERT_EQ(CArwReader::Read(Manager(), &image, Files() / name, 0, RawReadType::RAW, nullptr), 0) << name;
        ASSERT_EQ(image.GetWidth(), w) << name;
        ASSERT_EQ(image.GetHeight(), h) << name;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(Sample(image, x, y), float(expect[std::size_t(y * w + x)])) << name << " " << x << "," << y;
        EXPECT_TRUE(image.IsBayerImage()) << name;
        EXPECT_FALSE(image.IsDevelopmentImage()) << name;
        EXPECT_TRUE(image.HasOwnLevel()) << name;
        // A successful read leaves a history node named open_sony. The pointer is asserted first
        // because the next line goes through it.
        ASSERT_TRUE(image.HistoryNode()) << name;
        EXPECT_EQ(image.HistoryNode()->name(), "open_sony") << name;
    }
    // The block layout is 14-bit after its curve, the packing keeps 12.
    CZylImage image;
    ASSERT_EQ(CArwReader::Read(Manager(), &image, Files() / "arw_blocks.arw", 0, RawReadType::RAW, nullptr), 0);
    EXPECT_EQ(image.GetSourceType(), SourceTypeInt14);
}

// Each row pairs a file with the exact code Read has to answer, so a refusal for a different
// reason fails too. The shortened packed file answers 7, the others 17, and a path that does not
// exist is answered by a code like the rest.
TEST(ArwFront, RefusedFilesLeaveNoRecord) {
    struct Row {
        const char* name;
        int code;
    };
    for (const Row& r : {Row{"arw_no_offsets.arw", 17}, Row{"arw_packed_short.arw", 7}, Row{"arw_make_case.arw", 17},
                         Row{"packed_even.bin", 17}, Row{"missing.arw", 17}}) {
        CZylImage image;
        EXPECT_EQ(CArwReader::Read(Manager(), &image, Files() / r.name, 0, RawReadType::RAW, nullptr), r.code)
            << r.name;
        // Passes when there is no history node at all and also when there is one under another
        // name; only an open_sony record on a refused file is a failure.
        EXPECT_FALSE(image.HistoryNode() && image.HistoryNode()->name() == "open_sony") << r.name;
    }
}

TEST(CurveWhiteBalance, EndPointsAndFloor) {
    const double unit[4] = {1, 1, 1, 1};
    struct Row {
        float in;
        int version;
        float out;
    };
    // Version 100 has no floor: gain 1 keeps 0 and M; the curve lifts the
    // middle (x^(1/1.78) shape of a reversed power).
    const float M = 4095.0f;
    // Both ends are fixed points of the curve. With P = M^1.78 the result is (P - (M -
    // v)^1.78)^(1/1.78): v = 0 leaves P - P = 0, and v = M leaves P, whose root is M again. M is
    // 2^12 - 1, in step with the 12 passed to the call.
    for (const Row& r : {Row{0, 100, 0}, Row{M, 100, M}}) {
        Mosaic m{2, 2, std::vector<float>(4, r.in)};
        // The mosaic is changed in place, so each row of the table needs a fresh one.
        CArwReader::CurveWhiteBalance(m, r.version, 12, unit);
        for (float v : m.samples) EXPECT_FLOAT_EQ(v, r.out);
    }
    // An independent evaluation of the formula at a middle value.
    Mosaic m{2, 2, {0, 1000, 2000, M}};
    CArwReader::CurveWhiteBalance(m, 100, 12, unit);
    const double P = std::pow(double(M), 1.78);
    // For 1000 the formula gives about 2421, well above the input, which is the lift of the
    // middle. The expectation is computed in double while the sample is a float, hence a tolerance
    // in place of equality.
    EXPECT_NEAR(m.samples[1], std::pow(P - std::pow(double(M) - 1000.0, 1.78), 1 / 1.78), 0.01);
    // Later versions subtract the image's minimum first; the gain of each
    // site follows its row and column parity and the result stays in 0..M.
    Mosaic f{2, 2, {100, 100, 100, 4000}};
    const double gains[4] = {1, 2, 3, 4};
    // The minimum, 100, comes off first, so site 0 falls to 0 whatever its gain. Site 3 is left
    // with 3900; a gain of 2 or more takes it past 4095, and the result has to stop at M. With a
    // gain of 1 it would end below M, so the check also shows that the gains are applied.
    CArwReader::CurveWhiteBalance(f, 301, 12, gains);
    EXPECT_FLOAT_EQ(f.samples[0], 0.0f);
    EXPECT_FLOAT_EQ(f.samples[3], M);
}

// The same file is read with the fourth argument 1 and then 0. Only the first marks the image as
// developed; the second has to keep its own level, as the raw delivery does.
TEST(ArwFront, CameraColourIsMarkedDeveloped) {
    CZylImage image;
    ASSERT_EQ(CArwReader::Read(Manager(), &image, Files() / "arw_packed.arw", 1, RawReadType::COLOR, nullptr), 0);
    EXPECT_TRUE(image.IsDevelopmentImage());
    EXPECT_EQ(image.GetPlanes(), 3);
    CZylImage ours;
    ASSERT_EQ(CArwReader::Read(Manager(), &ours, Files() / "arw_packed.arw", 0, RawReadType::GRAY, nullptr), 0);
    EXPECT_FALSE(ours.IsDevelopmentImage());
    EXPECT_TRUE(ours.HasOwnLevel());
}

TEST(ArwFront, HeaderChangesOnlyTheOriginalSize) {
    CZylImage image;
    // 7 and 5 differ from the file's 64 by 8, so a header read that wrote the working size instead
    // of the original size would show at once.
    image.SetWidth(7);
    image.SetHeight(5);
    ASSERT_EQ(CArwReader::ReadHeader(&image, Files() / "arw_packed.arw"), 0);
    EXPECT_EQ(image.GetWidth(), 7);
    EXPECT_EQ(image.GetHeight(), 5);
    EXPECT_EQ(image.GetOrgWidth(), 64);
    EXPECT_EQ(image.GetOrgHeight(), 8);
    EXPECT_EQ(CArwReader::ReadHeader(&image, Files() / "packed_even.bin"), 17);
}

// The pixels are interleaved, three bytes for each one, row after row from the top, so plane p of
// (x, y) is byte (y * w + x) * 3 + p.
struct Ppm {
    int w = 0, h = 0;
    std::string pixels;
};

// Gets the reference picture without the reader under test: TIFF tags 513 and 514 give the offset
// and byte length of the embedded JPEG, which is cut out to a file of its own and decoded by
// djpeg. Only the tag lookup is shared with the library.
Ppm Djpeg(const std::filesystem::path& arw) {
    std::uint32_t offset = 0, length = 0;
    EXPECT_EQ(CArw::GetTagValue(arw, 513, offset), 0);
    EXPECT_EQ(CArw::GetTagValue(arw, 514, length), 0);
    std::ifstream in(arw, std::ios::binary);
    std::string jpeg(length, '\0');
    in.seekg(offset);
    in.read(jpeg.data(), length);
    const auto file = MakeTempDir("arwjpg") / "preview.jpg";
    // The stream is a temporary, destroyed at the end of this statement, so the JPEG is flushed
    // and closed before the child process opens it.
    std::ofstream(file, std::ios::binary) << jpeg;
    const auto r = RunChild({"/usr/bin/djpeg", "-pnm", file.string()});
    Ppm p;
    std::istringstream s(r.out);
    std::string magic;
    int maxval = 0;
    s >> magic >> p.w >> p.h >> maxval;
    // Exactly one whitespace byte separates the maximum value from the pixels. It is taken with
    // get() because skipping whitespace would also swallow leading pixel bytes that happen to
    // equal a blank or a line feed.
    s.get();
    p.pixels.assign(std::istreambuf_iterator<char>(s), {});
    // djpeg writes P6 for colour and P5 for grey; the three-byte indexing of the pixels holds only
    // for P6.
    EXPECT_EQ(magic, "P6");
    return p;
}

TEST(ArwPreview, PixelExactAgainstDjpeg) {
    struct Row {
        const char* name;
        int dropTop;
        int dropAll;
    };
    // The first camera's preview loses 27 rows above and 28 below.
    for (const Row& r : {Row{"arw_packed.arw", 0, 0}, Row{"gen1_whole.arw", 27, 55}}) {
        const auto ppm = Djpeg(Files() / r.name);
        CZylImage image;
        ASSERT_EQ(CArwReader::ReadViewImage(Manager(), &image, Files() / r.name), 0) << r.name;
        ASSERT_EQ(image.GetWidth(), ppm.w) << r.name;
        ASSERT_EQ(image.GetHeight(), ppm.h - r.dropAll) << r.name;
        ASSERT_EQ(image.GetPlanes(), 3);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int p = 0; p < 3; ++p) {
                // The preview has one byte per sample in separate planes, while the reference is
                // interleaved. The reference byte is cast to unsigned before the comparison
                // because char may be signed, where 200 would read as -56.
                const std::uint8_t* row = image.GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr);
                for (int x = 0; x < ppm.w; ++x)
                    ASSERT_EQ(
                        row[x],
                        std::uint8_t(ppm.pixels[(std::size_t(y + r.dropTop) * std::size_t(ppm.w) + std::size_t(x)) * 3 +
                                                std::size_t(p)]))
                        << r.name << " " << x << "," << y << " plane " << p;
            }
        EXPECT_EQ(image.GetOrgFileFormat(), "SONY ARW ビューイメージ(JPG)");
    }
    CZylImage none;
    EXPECT_EQ(CArwReader::ReadViewImage(Manager(), &none, Files() / "arw_301.arw"), 17);
}

// Registration fills slot 21 of a table shared by the whole process, so the test resets the table
// at its end to keep the entry from reaching other tests. All four entries are asserted before two
// of them are called.
TEST(ArwRegistration, TheFrontHasTheReaderOfType21) {
    lumivex::arw::RegisterArwLibrary();
    const auto reader = lumivex::ImageReaders::Get(21);
    ASSERT_TRUE(reader.read && reader.readHeader && reader.readViewImage && reader.isReadable);
    EXPECT_NE(reader.isReadable(Files() / "arw_packed.arw"), 0);
    EXPECT_EQ(reader.isReadable(Files() / "packed_even.bin"), 0);
    lumivex::ImageReaders::Reset();
}

}  // namespace

namespace {

TEST(ArwFrontLossless, TilesThroughEitherDecoder) {
    // With the lossless-safe flag the tiles go to our decoder; without it to
    // the general decoder first, which cannot unpack them.
    ASSERT_TRUE(
        lumivex::CRegistry::Write("Dialog\\LoadArw\\RawSafeLossless", "ILCE-7ZZ", 1, lumivex::CRegistry::TYPE_BOOL));
    ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\LoadArw\\RAWMarginRight\\Lossless", "ILCE-7ZZ", 44,
                                          lumivex::CRegistry::TYPE_INT));
    ASSERT_TRUE(lumivex::CRegistry::Write("Dialog\\LoadArw\\RAWMarginBottom\\Lossless", "ILCE-7ZZ", 24,
                                          lumivex::CRegistry::TYPE_INT));
    // Whichever decoder ends up with the tiles, the delivered mosaic has to equal the expectation
    // sample for sample, with the same size and the same 14-bit source type.
    for (const char* name : {"lossless_safe_tiles.arw", "lossless_unknown_tiles.arw"}) {
        int w = 0, h = 0;
        const auto expect = Expected(name, w, h);
        CZylImage image;
        ASSERT_EQ(CArwReader::Read(Manager(), &image, Files() / name, 0, RawReadType::RAW, nullptr), 0) << name;
        ASSERT_EQ(image.GetWidth(), w) << name;
        ASSERT_EQ(image.GetHeight(), h) << name;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(Sample(image, x, y), float(expect[std::size_t(y * w + x)])) << name << " " << x << "," << y;
        EXPECT_EQ(image.GetSourceType(), SourceTypeInt14) << name;
    }
    // A body of the model table: its margins and flag, and its pattern for
    // the colour delivery, which has no other source in this file.
    {
        int w = 0, h = 0;
        const auto expect = Expected("lossless_ilce1_tiles.arw", w, h);
        CZylImage raw, color;
        ASSERT_EQ(CArwReader::Read(Manager(), &raw, Files() / "lossless_ilce1_tiles.arw", 0, RawReadType::RAW, nullptr),
                  0);
        ASSERT_EQ(raw.GetWidth(), w);
        ASSERT_EQ(raw.GetHeight(), h);
        // One sample off the diagonal, at index 5 * w + 3, is enough to catch swapped axes or a
        // wrong row stride here; the loop above does the full comparison for the other files.
        EXPECT_EQ(Sample(raw, 3, 5), float(expect[std::size_t(5 * w + 3)]));
        ASSERT_EQ(
            CArwReader::Read(Manager(), &color, Files() / "lossless_ilce1_tiles.arw", 0, RawReadType::COLOR, nullptr),
            0);
        EXPECT_EQ(color.GetPlanes(), 3);
        EXPECT_EQ(color.GetWidth(), w);
    }
    // Without a tile size, and a version 400 file without its size tag.
    for (const char* name : {"lossless_301_no_tiles.arw", "lossless_400_no_size.arw"}) {
        CZylImage image;
        EXPECT_EQ(CArwReader::Read(Manager(), &image, Files() / name, 0, RawReadType::RAW, nullptr), 17) << name;
    }
}

}  // namespace

namespace {

// A dark frame of the picture's size is subtracted from the raw delivery,
// a negative difference stored as 0; one of another size leaves it.
TEST(ArwFrontDark, SubtractedFromTheRawMosaic) {
    int w = 0, h = 0;
    const auto expect = Expected("arw_packed.arw", w, h);
    // The first pass uses a matching frame and the second one two columns narrower, which has to
    // be ignored without failing the read.
    for (const int darkWidth : {w, w - 2}) {
        CZylImage dark;
        dark.SetBitsPixel(DataTypeReal32);
        dark.SetWidth(darkWidth);
        dark.SetHeight(h);
        dark.SetPlanes(1);
        // AllocImage is given only the manager, so sample type, size and plane count have to be
        // set before it; the rows can be addressed only afterwards.
        ASSERT_TRUE(dark.AllocImage(Manager()));
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<float*>(dark.GetVmImage()->GetImageAdr(0, y, 0, false, false, nullptr));
            for (int x = 0; x < darkWidth; ++x) row[x] = 1000.0f;
        }
        CZylImage image;
        ASSERT_EQ(CArwReader::Read(Manager(), &image, Files() / "arw_packed.arw", 0, RawReadType::RAW, &dark), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float v = float(expect[std::size_t(y * w + x)]);
                // With the matching frame 1500 becomes 500, and 600 would become -400 and is
                // stored as 0. With the narrower frame both stay as they were.
                ASSERT_EQ(Sample(image, x, y), darkWidth == w ? std::max(v - 1000.0f, 0.0f) : v) << x << "," << y;
            }
    }
}

}  // namespace

namespace {

// Whole files cut anywhere answer with a code (or read what is left as
// zeros), never crash, and record nothing unless they read.
TEST(ArwFrontHostile, CutFilesAnswer) {
    const auto dir = MakeTempDir("arwcut");
    for (const char* name : {"arw_packed.arw", "arw_blocks.arw", "gen1_whole.arw", "lossless_unknown_tiles.arw"})
        for (const double keep : {0.05, 0.2, 0.5, 0.7, 0.9, 0.99}) {
            const auto cut = dir / name;
            // The six cuts of a file share one path, so the whole file is copied over the previous
            // cut each time; otherwise every cut would shorten the one before. Working on copies
            // also leaves the shared fixtures intact for the other tests.
            std::filesystem::copy_file(Files() / name, cut, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::resize_file(cut,
                                         std::uintmax_t(double(std::filesystem::file_size(Files() / name)) * keep));
            CZylImage image, preview, header;
            const int rc = CArwReader::Read(Manager(), &image, cut, 0, RawReadType::RAW, nullptr);
            // The two sides have to agree in both directions: a zero code without the open_sony
            // record fails, and so does a record beside an error code. For the preview and the
            // header only their return matters, and they get images of their own so that they
            // cannot touch this one's history.
            EXPECT_EQ(rc == 0, image.HistoryNode() && image.HistoryNode()->name() == "open_sony") << name << keep;
            (void)CArwReader::ReadViewImage(Manager(), &preview, cut);
            (void)CArwReader::ReadHeader(&header, cut);
        }
}

}  // namespace

namespace {

// Stands in for a progress window. A BEGIN message opens a new stage with its caption, and each
// following POS is filed under the latest stage, so captions and stages stay the same length and
// share an index. A POS before any BEGIN is counted but belongs to no stage.
class ProgressLog : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        if (code == lumivex::PROGRESS_BEGIN) {
            // The argument carries a pointer to the caption text. It is copied into a string at
            // once, so the log does not depend on how long the sender keeps the text; a null
            // pointer is stored as an empty caption.
            captions.emplace_back(arg ? reinterpret_cast<const char*>(arg) : "");
            stages.emplace_back();
        } else if (code == lumivex::PROGRESS_POS && !stages.empty()) {
            stages.back().push_back(int(arg));
        }
        // The conditional yields one of the three counters itself, not a copy, so the increment
        // lands in the member. Any code other than BEGIN and END counts as a position.
        ++(code == lumivex::PROGRESS_BEGIN ? begins : code == lumivex::PROGRESS_END ? ends : positions);
        return 0;
    }
    std::vector<std::string> captions;
    std::vector<std::vector<int>> stages;  // the percentages after each caption
    int begins = 0, ends = 0, positions = 0;
};

TEST(ArwFrontProgress, CaptionsAndPercentagesOfEachStage) {
    struct Case {
        const char* file;
        int colorInfo;
        // 0 means that the number of steps is not checked for that file.
        int rows;  // the decoder's steps: rows, or columns of the first generation
        std::vector<std::string> captions;
        std::vector<int> last;  // the last stage's percentages
    };
    const Case cases[] = {
        {"arw_packed.arw",
         1,
         8,
         {"SONY ARW 読み込み中...", "SONY ARW を変換中...", "SONY ARW 現像中..."},
         {10, 45, 90, 100}},
        {"arw_blocks.arw", 0, 0, {"SONY ARW 読み込み中...", "SONY ARW を変換中...", "SONY ARW 展開中..."}, {10}},
        {"gen1_whole.arw", 0, 0, {"SONY ARW 読み込み中...", "SONY ARW を変換中...", "SONY ARW 展開中..."}, {10}},
    };
    for (const Case& c : cases) {
        ProgressLog log;
        CZylImage image;
        ASSERT_EQ(CArwReader::Read(Manager(), &image, Files() / c.file, c.colorInfo, RawReadType::COLOR, nullptr,
                                   log.handle()),
                  0)
            << c.file;
        // More stages than the three listed are allowed, but fewer would make the begin() + 3
        // below and stages[2] run past the end, so this check has to stop the test.
        ASSERT_GE(log.captions.size(), c.captions.size()) << c.file;
        EXPECT_EQ(std::vector<std::string>(log.captions.begin(), log.captions.begin() + 3), c.captions) << c.file;
        // The decoder: one percentage a step, rising from 0, each sent once.
        const auto& decode = log.stages[0];
        ASSERT_FALSE(decode.empty()) << c.file;
        EXPECT_EQ(decode.front(), 0) << c.file;
        EXPECT_TRUE(std::is_sorted(decode.begin(), decode.end())) << c.file;
        // No two neighbours are equal; together with the sorted check this makes the percentages
        // strictly rising.
        EXPECT_EQ(std::adjacent_find(decode.begin(), decode.end()), decode.end()) << c.file;
        EXPECT_LT(decode.back(), 100) << c.file;
        if (c.rows) EXPECT_EQ(int(decode.size()), c.rows) << c.file;
        EXPECT_EQ(log.stages[2], c.last) << c.file;
        EXPECT_GE(log.ends, 3) << c.file;
    }
}

}  // namespace
