// The pixel-dump reader against numpy's tofile: every sample type, both byte
// orders, one and three planes, header skips; its record; files that are
// short and layouts that no file could hold.
#include "qorraw/RawImage.h"

#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace raw = lumivex::raw;
// These are the two return codes the tests name. The reader's other two refusals appear as plain
// numbers further down: 5 for an impossible layout and 6 for failed allocation.
constexpr int kSuccess = 0, kReadFailed = 4;
using Policy = CVmManager::AllocationPolicy;

std::shared_ptr<CVmManager> Manager() { return lumivex::test::MakeManager(Policy::WholeImage, 1 << 16); }

// One row of the table. The dtype drives the Python side and the layout drives the reader, so the
// two must describe the same samples. For example, ">i2" needs type 16, big-endian 1 and signed 1.
// Nothing checks that they agree, and a row that contradicts itself shows up as wrong pixels.
struct Dump {
    const char* dtype;
    RAWIMAGE layout;
};

// The layout's type, width, height, planes, skip, big-endian, signed.
const Dump kDumps[] = {
    {"u1", {8, 13, 7, 1, 0, 0, 0}},     {"i1", {8, 9, 5, 1, 3, 0, 1}},       {"<u2", {16, 13, 7, 1, 0, 0, 0}},
    {"<u2", {16, 11, 6, 3, 123, 0, 0}}, {">i2", {16, 13, 7, 1, 0, 1, 1}},    {">i2", {16, 5, 4, 3, 123, 1, 1}},
    {">u2", {16, 13, 7, 1, 7, 1, 0}},   {"<i4", {32, 13, 7, 1, 0, 0, 1}},    {">u4", {32, 6, 5, 3, 1, 1, 0}},
    {"<f4", {-32, 13, 7, 1, 0, 0, 1}},  {">f4", {-32, 13, 7, 3, 123, 1, 1}}, {"<f8", {-64, 13, 7, 1, 0, 0, 1}},
    {">f8", {-64, 4, 3, 3, 5, 1, 1}},
};

// The dump is the input under test. The values file holds the same samples as 8-byte doubles,
// which Values reads back as the expected pixels.
struct Files {
    std::filesystem::path dump, values;
};

// Byte order and sign are not passed on their own, because the dtype text already carries them.
// The index keeps the file names of different rows apart within one directory.
Files Make(const Dump& d, const std::filesystem::path& dir, int index) {
    Files f{dir / ("dump" + std::to_string(index) + ".raw"), dir / ("values" + std::to_string(index) + ".f8")};
    const auto& l = d.layout;
    const auto r = lumivex::test::RunChild({"/usr/bin/python3", DUMP_ORACLE, f.dump.string(), f.values.string(),
                                            d.dtype, std::to_string(l.width), std::to_string(l.height),
                                            std::to_string(l.planes), std::to_string(l.skip)});
    // ASSERT_EQ cannot be used in a function that returns a value, so a failed child is reported
    // here and the caller goes on.
    EXPECT_EQ(r.exit_code, 0);
    return f;
}

// Reads whole doubles until one cannot be filled, so a trailing part of a double is dropped and a
// file that cannot be opened gives an empty vector.
std::vector<double> Values(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<double> v;
    double x;
    while (in.read(reinterpret_cast<char*>(&x), sizeof x)) v.push_back(x);
    return v;
}

TEST(PixelDump, ReadsEveryLayoutExactlyAndRecordsIt) {
    const auto dir = lumivex::test::MakeTempDir("dumps");
    int index = 0;
    for (const auto& d : kDumps) {
        const Files f = Make(d, dir, index++);
        const auto& l = d.layout;
        const auto m = Manager();
        CImage image;
        // A failed read ends the whole test, since the checks below need a filled image. The dtype
        // in the message tells which row it was.
        ASSERT_EQ(CRawImage::Read(m, &image, f.dump, &l), kSuccess) << d.dtype;
        ASSERT_EQ(image.GetWidth(), l.width);
        ASSERT_EQ(image.GetHeight(), l.height);
        ASSERT_EQ(image.GetPlanes(), l.planes);
        EXPECT_EQ(image.GetSourceType(), ImageSourceType(l.type)) << d.dtype;
        // No writer makes a dump: Save and the batches write another format.
        EXPECT_FALSE(image.IsSaveableFormat()) << d.dtype;
        EXPECT_FALSE(image.IsSaveableFile()) << d.dtype;
        const auto want = Values(f.values);
        // Guards want[0] and the indexing below. The cast comes first, so the product is formed in
        // std::size_t: 11 x 6 x 3 must give 198 doubles.
        ASSERT_EQ(want.size(), std::size_t(l.width) * l.height * l.planes);
        // Mismatches are counted and reported once per row of the table, instead of one failure
        // for each wrong pixel.
        int mismatches = 0;
        double lo = want[0], hi = want[0];
        const int bytes = CImage::BytesPerPixel(image.GetBitsPixel());
        for (int p = 0; p < l.planes; ++p)
            for (int y = 0; y < l.height; ++y) {
                // The address is asked for anew on each line and plane, so the test assumes
                // nothing about how the lines lie in the image's memory.
                const std::uint8_t* line = image.GetVmImage()->GetImageAdr(0, y, p, true, false, nullptr);
                for (int x = 0; x < l.width; ++x) {
                    // The expected values run plane by plane, then line by line. In the 11 x 6
                    // layout with three planes, the pixel at x 4, y 3 of plane 2 is number (2 * 6
                    // + 3) * 11 + 4 = 169.
                    const double w = want[(std::size_t(p) * l.height + y) * l.width + x];
                    // An exact comparison is right here: a double holds every 8, 16 and 32-bit
                    // integer and every 32-bit float without rounding.
                    mismatches += image.GetPixel(line + x * bytes) != w;
                }
            }
        for (double w : want) lo = std::min(lo, w), hi = std::max(hi, w);
        EXPECT_EQ(mismatches, 0) << d.dtype << " planes " << l.planes;
        // One plane's levels span that plane's data; every plane lies within
        // the whole data's range.
        for (int p = 0; p < l.planes; ++p) {
            EXPECT_GE(image.GetLevelMin(p), lo) << d.dtype;
            EXPECT_LE(image.GetLevelMax(p), hi) << d.dtype;
        }
        // With three planes lo and hi span all of the data, and a single plane need not reach
        // either end, so equality is asked for only when there is one plane.
        if (l.planes == 1) {
            EXPECT_EQ(image.GetLevelMin(0), lo) << d.dtype;
            EXPECT_EQ(image.GetLevelMax(0), hi) << d.dtype;
        }

        const auto node = image.HistoryNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name(), "open_raw");
        const auto& p = node->params();
        // The record keeps typed values: sizes are compared as 32-bit integers, while the two
        // flags below are compared as bool although the layout holds them as ints.
        EXPECT_EQ(p.get("width"), lumivex::ImageParameterValue(std::int32_t{l.width}));
        EXPECT_EQ(p.get("height"), lumivex::ImageParameterValue(std::int32_t{l.height}));
        EXPECT_EQ(p.get("planes"), lumivex::ImageParameterValue(std::int32_t{l.planes}));
        EXPECT_EQ(p.get("skip"), lumivex::ImageParameterValue(std::int32_t{l.skip}));
        EXPECT_EQ(p.get("signed"), lumivex::ImageParameterValue(l.isSigned != 0));
        EXPECT_EQ(p.get("big_endian"), lumivex::ImageParameterValue(l.bigEndian != 0));
        EXPECT_EQ(p.get("type").get_enum<ImageDataType>(), ImageDataType(l.type));
    }
}

// The file should hold 123 + 13 * 7 * 3 * 2 = 669 bytes and is cut to 668, so only the very last
// sample is incomplete.
TEST(PixelDump, AFileOneByteShortGives4AndNoRecord) {
    const auto dir = lumivex::test::MakeTempDir("short");
    const Dump d{">i2", {16, 13, 7, 3, 123, 1, 1}};
    const Files f = Make(d, dir, 0);
    std::filesystem::resize_file(f.dump, std::filesystem::file_size(f.dump) - 1);
    const auto m = Manager();
    CImage image;
    EXPECT_EQ(CRawImage::Read(m, &image, f.dump, &d.layout), kReadFailed);
    EXPECT_EQ(image.GetVmImage(), nullptr);
    // The image may have some other history node, or none. What must not appear is an open_raw
    // record for a read that failed.
    EXPECT_FALSE(image.HistoryNode() && image.HistoryNode()->name() == "open_raw");
}

TEST(PixelDump, ImpossibleLayoutsGive5BeforeAnythingIsAllocated) {
    const auto dir = lumivex::test::MakeTempDir("bad");
    const auto file = dir / "small.raw";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any read opens the file.
    std::ofstream(file) << "0123456789";
    // Some rows would fit in the ten-byte file, such as the unsigned 2 x 1 float layout with its 8
    // bytes, so their 5 comes from the layout and not from the length. In the last row the pixels
    // alone need about 1.1e20 bytes, more than 64 bits can count.
    const RAWIMAGE cases[] = {
        {-64, 65536, 65536, 3, 0, 0, 1},  // 96 GB, beyond any image
        {16, 0, 5, 1, 0, 0, 0},          {16, 5, -1, 1, 0, 0, 0},
        {16, 5, 5, 0, 0, 0, 0},          {16, 5, 5, 2, 0, 0, 0},
        {16, 5, 5, 4, 0, 0, 0},          {-32, 2, 1, 1, 0, 0, 0},  // unsigned floats
        {-64, 1, 1, 1, 0, 0, 0},         {12, 2, 2, 1, 0, 0, 0},
        {8, 2, 2, 1, -1, 0, 0},          {-64, 2147483647, 2147483647, 3, 2147483647, 0, 1},  // the size overflows
    };
    for (const auto& l : cases) {
        // A manager that could not hold even a small image: anything
        // allocated would fail the read with 6 instead.
        auto tiny = lumivex::test::MakeFixedMemoryManager(Policy::WholeImage, 1);
        CImage image;
        const int rc = CRawImage::Read(tiny, &image, file, &l);
        EXPECT_EQ(rc, 5) << l.type << " " << l.width << "x" << l.height << "x" << l.planes;
        EXPECT_EQ(image.GetVmImage(), nullptr);
    }
}

TEST(PixelDump, TheFrontReadsType14WithTheOptionsLayout) {
    const auto dir = lumivex::test::MakeTempDir("front");
    const Dump d{">i2", {16, 13, 7, 1, 5, 1, 1}};
    const Files f = Make(d, dir, 0);
    // Registration has to come before the lookup, which then finds the reader by its file type.
    raw::RegisterRawImageReader();
    const auto reader = lumivex::ImageReaders::Get(::ImageFileType::kByteImage);
    ASSERT_TRUE(reader.read);
    CReadParam options;
    // The options repeat the layout in d one setting at a time. If one is changed, the other must
    // follow, or the reader would be told of a different file than the one made.
    options.SetBitsPixel(DataTypeInt16);
    options.SetWidth(13);
    options.SetHeight(7);
    options.SetPlanes(1);
    options.SetHeaderSize(5);
    options.SetByteOrder(1);
    options.SetSigned(1);
    const auto m = Manager();
    CImage image;
    lumivex::ImageReadRequest r;
    r.manager = m;
    // The request holds plain pointers to the image and the options, so both must live until the
    // read returns.
    r.image = &image;
    r.path = f.dump;
    r.param = &options;
    r.type = ::ImageFileType::kByteImage;
    ASSERT_EQ(reader.read(r), kSuccess);
    const auto want = Values(f.values);
    // The first sample stands right after the five skipped bytes. The rest of the pixels are
    // compared in the table test above.
    EXPECT_EQ(image.GetPixel(image.GetVmImage()->GetImageAdr(0, 0, 0, true, false, nullptr)), want[0]);
    EXPECT_EQ(image.HistoryNode()->name(), "open_raw");
    // The registered readers are reached through static calls, so they are reset here rather than
    // left behind for tests that run later in the same process.
    lumivex::ImageReaders::Reset();
}

}  // namespace
