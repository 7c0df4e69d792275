// The Fujifilm reader on the files the generator writes: the model classes,
// the component types, the original sizes, the unpacked samples against the
// generator's own, the refusals with their codes, the previews and the file
// front's registration.
#include "qorraf/Raf.h"
#include "qorraf/RafContainer.h"
#include "qorraf/RafLibrary.h"

#include "qorraw/HelperProcess.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>

using lumivex::test::MakeTempDir;
using lumivex::test::RunChild;
namespace fs = std::filesystem;

namespace {

// The generator runs once per process, on first use, and all tests share its folder. Tests that
// cut a file or change its permissions work on a copy.
const fs::path& Files() {
    static const fs::path dir = [] {
        const auto d = MakeTempDir("raf");
        const auto r = RunChild({"/usr/bin/python3", RAF_FIXTURE_SCRIPT, d.string()});
        EXPECT_EQ(r.exit_code, 0) << "fixture script failed: " << r.out;
        return d;
    }();
    return dir;
}

// One manager serves every test, so its storage outlives each image made with it.
const std::shared_ptr<CVmManager>& Manager() {
    static const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    return m;
}

// Loads the generator's samples as 16-bit values in the machine's byte order, row after row. A
// missing file gives an empty vector, which the size assertion in the raw delivery test catches.
std::vector<std::uint16_t> Expected(const std::string& stem) {
    std::ifstream in(Files() / (stem + ".u16"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::uint16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

// The row address is reinterpreted as floats, so use this only on DataTypeReal32 images.
float Sample(CImage& image, int x, int y, int plane = 0) {
    return reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, plane, false, false, nullptr))[x];
}

// A file of its own with a RAF header naming `model` and a raw-data length.
fs::path HeaderOnly(const std::string& model, std::uint32_t rawLength, const std::string& magic = "FUJIFILMCCD-RAW ") {
    // The counter gives every header its own file name.
    static int n = 0;
    const auto path = MakeTempDir("rafhead") / ("h" + std::to_string(n++) + ".raf");
    // Zeros everywhere else mean no JPEG, no playback block and no layout: enough for CheckRAF,
    // but not for a read.
    std::string bytes(160, '\0');
    std::memcpy(bytes.data(), magic.data(), std::min<std::size_t>(magic.size(), 16));
    std::memcpy(bytes.data() + 16, "0201", 4);
    std::memcpy(bytes.data() + 28, model.data(), std::min<std::size_t>(model.size(), 32));
    // Writes the length high byte first, as CheckRAF reads it: 0xC4F000 goes out as 00 C4 F0 00.
    for (int i = 0; i < 4; ++i) bytes[std::size_t(104 + i)] = char(rawLength >> (24 - 8 * i));
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Runs each name through ClassifyModel and again through a file, so the table and the header
// parsing have to agree. The near misses differ by one space, by letter case or by a leading word.
// "FinePixS2ProXYZ" still passes, because FinePix names match by prefix.
TEST(RafCheck, ModelClassesByNameAndRawLength) {
    struct Case {
        const char* model;
        std::uint32_t length;
        int klass;
    } cases[] = {
        {"FinePixS2Pro", 0xC4F000, 1},
        {"FinePixS2Pro", 0xC4F001, 2},
        {"FinePixS2ProXYZ", 0xC4F000, 1},
        {"FinePix S3Pro", 0xBFC800, 4},
        {"FinePix S3Pro", 0, 8},
        {"FinePix S5Pro", 0xBFC800, 16},
        {"FinePix S5Pro", 0xBFC7FF, 32},
        {"GFX 50S", 0, 0x1000},
        {"GFX50S II", 7, 0x1000},
        {"GFX100", 0, 0x1000},
        {"GFX100S", 0, 0x1000},
        {"GFX100 II", 0, 0x1000},
        {"GFX100S II", 0, 0x1000},
        {"X-A1", 0, 0x2000},
        {"X-A10", 0, 0x2000},
        {"X-T100", 0, 0x2000},
        {"gfx 50s", 0, 0},
        {"GFX 50S ", 0, 0},
        {"GFX50S", 0, 0},
        {"X-A1 ", 0, 0},
        {"X-A4", 0, 0},
        {"x-a1", 0, 0},
        {"FinePix S2Pro", 0xC4F000, 0},
        {"My FinePixS2Pro", 0xC4F000, 0},
        {"finepixs2pro", 0xC4F000, 0},
        {"X-T3", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CRaf::ClassifyModel(c.model, c.length), c.klass) << c.model;
        // Starting from -1 shows that CheckRAF writes the class even when the answer is 0.
        int k = -1;
        const auto path = HeaderOnly(c.model, c.length);
        EXPECT_EQ(CRaf::CheckRAF(path, &k) != 0, c.klass != 0) << c.model;
        EXPECT_EQ(k, c.klass) << c.model;
        EXPECT_EQ(CRaf::LastModelClass(), c.klass) << c.model;
        // Classes 2, 8 and 32 are the FinePix bodies with another raw length: recognised, but not
        // readable.
        const bool readable = c.klass != 0 && c.klass != 2 && c.klass != 8 && c.klass != 32;
        EXPECT_EQ(CRaf::IsReadable(path), readable ? 1 : 0) << c.model;
    }
}

// Each refusal follows a successful check, so a class left over from the earlier file would show.
// The second refusal changes only the last letter of the magic, the fifteenth byte compared.
TEST(RafCheck, AnUnlistedFileNeverKeepsTheLastClass) {
    int k = 0;
    ASSERT_TRUE(CRaf::CheckRAF(HeaderOnly("FinePixS2Pro", 0xC4F000), &k));
    EXPECT_FALSE(CRaf::CheckRAF(HeaderOnly("Camera FinePixS2Pro", 0xC4F000), &k));
    EXPECT_EQ(CRaf::LastModelClass(), 0);
    ASSERT_TRUE(CRaf::CheckRAF(HeaderOnly("X-A1", 0), &k));
    EXPECT_FALSE(CRaf::CheckRAF(HeaderOnly("X-A1", 0, "FUJIFILMCCD-RAX "), &k));
    EXPECT_EQ(k, 0);
    // A file that does not open leaves the class alone.
    ASSERT_TRUE(CRaf::CheckRAF(HeaderOnly("X-A1", 0), &k));
    EXPECT_FALSE(CRaf::CheckRAF("/nonexistent/file.raf", &k));
    EXPECT_EQ(CRaf::LastModelClass(), 0x2000);
}

// The upper bits in F9 and 38 and the low bits in 0D and 0F are noise that the 0x0C mask must
// drop. One differing byte, in the third or the fourth place, must be enough to give 0.
TEST(RafCheck, ComponentTypeFromAllFourLayoutBytes) {
    struct Case {
        std::uint8_t b[4];
        int type;
    } cases[] = {
        {{0, 0, 0, 0}, 1},
        {{8, 8, 8, 8}, 2},
        {{12, 12, 12, 12}, 3},
        {{0xF9, 0x0B, 0x08, 0x38}, 2},
        {{4, 4, 4, 4}, 0},
        {{8, 8, 12, 8}, 0},
        {{0, 0, 0, 8}, 0},
        {{0x0C, 0x0D, 0x0E, 0x0F}, 3},
        {{0xF3, 0x03, 0x13, 0x23}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CRaf::ComponentOfLayout(c.b), c.type) << int(c.b[0]) << " " << int(c.b[2]);
    struct File {
        const char* name;
        int type;
    } files[] = {{"xa3_w16_ii.raf", 2}, {"xtrans.raf", 3}, {"superccd_layout.raf", 1}, {"mixed_layout.raf", 0},
                 {"s2pro.raf", 1},      {"s3pro.raf", 1},  {"lossless.raf", 2}};
    for (const auto& f : files) EXPECT_EQ(CRaf::GetComponentType(Files() / f.name), f.type) << f.name;
    // A header without raw data has no layout bytes, so even a listed model has component type 0.
    EXPECT_EQ(CRaf::GetComponentType(HeaderOnly("X-A1", 0)), 0);
    EXPECT_EQ(CRaf::GetComponentType("/nonexistent.raf"), 0);
}

// Covers the fixed FinePix sizes, the sizes read from the playback block and the case without one.
// Every case is checked first, because the size lookup goes by the last class and not by the path.
TEST(RafCheck, OriginalSizesByClass) {
    struct Case {
        fs::path path;
        int rc, width, height;
    } cases[] = {
        {Files() / "s2pro.raf", 0, 4384, 2944},
        {Files() / "s2pro_other_length.raf", 0, 4384, 2944},
        {Files() / "s3pro.raf", 0, 4256, 2848},
        {Files() / "s5pro_other.raf", 0, 4256, 2848},
        {Files() / "xa1_forced.raf", 0, 4952, 2},
        {Files() / "gfx100_p14_lsb.raf", 0, 37, 4},
        // No playback block: the size stays as it was and the read succeeds.
        {HeaderOnly("GFX100", 0), 0, 11, 12},
    };
    for (const auto& c : cases) {
        CZylImage image;
        // 11 and 12 are marker values: finding them afterwards proves that the lookup left the
        // size alone.
        image.SetOrgWidth(11);
        image.SetOrgHeight(12);
        ASSERT_TRUE(CRaf::CheckRAF(c.path)) << c.path;
        EXPECT_EQ(CRaf::GetOrgImageWidthAndHeight(&image, c.path), c.rc) << c.path;
        EXPECT_EQ(image.GetOrgWidth(), c.width) << c.path;
        EXPECT_EQ(image.GetOrgHeight(), c.height) << c.path;
    }
    CZylImage image;
    (void)CRaf::CheckRAF(HeaderOnly("X-T3", 0));
    // The path is a good X-A3 file, yet the answer is 17 because the class recorded last is none.
    EXPECT_EQ(CRaf::GetOrgImageWidthAndHeight(&image, Files() / "xa3_w16_ii.raf"), 17);
    ASSERT_TRUE(CRaf::CheckRAF(Files() / "xa3_w16_ii.raf"));
    // Now the class is right and the path is missing, which gives the same code.
    EXPECT_EQ(CRaf::GetOrgImageWidthAndHeight(&image, "/nonexistent.raf"), 17);
}

TEST(RafContainer, ChunkedRegionLeavesTheTailZero) {
    auto file = fujifilm::RAFFile::Open(Files() / "xa3_chunked.raf");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->chunkLength, 256u);
    const std::string bytes = file->ReadRawRegionBytes();
    ASSERT_EQ(bytes.size(), file->rawLength);
    // Rounds down to whole chunks: a region of 1000 bytes would have 768 in whole chunks and a
    // tail from 768 to 999.
    const std::size_t whole = file->rawLength / 256 * 256;
    // Makes sure the fixture has a tail at all; without one the loop below would check nothing.
    ASSERT_LT(whole, bytes.size());
    for (std::size_t i = whole; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], '\0') << i;
    // A "0200" file has no chunk fields and is read unchunked.
    auto old = fujifilm::RAFFile::Open(Files() / "xa3_v0200.raf");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->chunkLength, 0u);
    EXPECT_EQ(old->compression, 0u);
    EXPECT_TRUE(old->ReadRawRegion());
}

// The reader answers out-of-range reads with zero and remembers that it happened. Later good reads
// still return their values, but the flag stays up, so a caller can parse first and ask once at
// the end.
TEST(RafContainer, ReadsOutsideTheBufferSetTheStickyFlag) {
    auto reader = std::make_shared<fujifilm::RAFRawReader>(std::string("\x00\x02\x01\x02\x03", 5), false);
    EXPECT_EQ(reader->U16(0), 2);
    // Offset 4 is the last of five bytes, so a two-byte read there runs out.
    EXPECT_EQ(reader->U16(4), 0);
    EXPECT_EQ(reader->Error(), 1);
    EXPECT_EQ(reader->U32(0), 0x00020102u);
    EXPECT_EQ(reader->Error(), 1);
    // No folder once the flag is set; a count outside the buffer gives none.
    EXPECT_FALSE(fujifilm::ReadFolder(reader, 0));
    // One byte cannot hold the two-byte entry count, so the folder exists but has no tags.
    auto fresh = std::make_shared<fujifilm::RAFRawReader>(std::string("\x01", 1), true);
    auto folder = fujifilm::ReadFolder(fresh, 0);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->tags.empty());
    // The expected bytes are element size times count, or 0 when the data fits in the entry's four
    // value bytes: three 2-byte values need 6, two of them need 0. The types 13 and 0 count as 0
    // whatever the count.
    struct Size {
        std::uint16_t type;
        std::uint32_t count;
        std::uint64_t bytes;
    } sizes[] = {{1, 4, 0}, {2, 5, 5},   {7, 9, 9}, {3, 2, 0},   {3, 3, 6},  {8, 4, 8}, {4, 1, 0},
                 {4, 2, 8}, {11, 3, 12}, {5, 1, 8}, {12, 2, 16}, {13, 9, 0}, {0, 9, 0}};
    for (const auto& s : sizes) EXPECT_EQ(fujifilm::OutOfEntryBytes(s.type, s.count), s.bytes) << s.type;
    EXPECT_FALSE(fujifilm::RAFTiffContainer::Parse("M"));
    EXPECT_FALSE(fujifilm::RAFTiffContainer::Parse("MI\0\x2a"));
    EXPECT_FALSE(fujifilm::RAFTiffContainer::Parse(std::string("II\x2b\0", 4)));
    // Five bytes are a valid mark and number but only one byte of the folder offset. Parsing still
    // gives a container, with the error flag raised and no tag to be found.
    auto shortOne = fujifilm::RAFTiffContainer::Parse(std::string("II\x2a\0\x08", 5));
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->Reader()->Error(), 1);
    EXPECT_FALSE(shortOne->Find(0xF001).first);
}

// Compares every sample with the generator's, across 16-, 14- and 12-bit files of different byte
// orders, strides and versions. The comparison can be exact because a float holds every 16-bit
// integer without rounding.
TEST(RafBayer, RawDeliveryRecoversTheGeneratorsSamples) {
    struct Case {
        const char* name;
        int width, height, bits;
        CFAPattern pattern;
    } cases[] = {
        {"xa3_w16_ii", 40, 6, 16, CFAPattern::RGGB},       {"xa5_w14_mm", 33, 5, 14, CFAPattern::GRBG},
        {"gfx100_p14_lsb", 37, 4, 14, CFAPattern::GBRG},   {"xt100_p14_msb", 50, 3, 14, CFAPattern::BGGR},
        {"xa7_p12_lsb", 29, 4, 12, CFAPattern::RGGB},      {"xa10_p12_msb", 16, 4, 12, CFAPattern::GRBG},
        {"xa2_p14_stride", 4952, 2, 14, CFAPattern::RGGB}, {"xa1_forced", 4952, 2, 16, CFAPattern::RGGB},
        {"xa3_chunked", 64, 8, 16, CFAPattern::RGGB},      {"xa3_v0200", 24, 4, 16, CFAPattern::RGGB},
    };
    for (const auto& c : cases) {
        const auto expect = Expected(c.name);
        // Guards the indexing below, and fails clearly when the sample file is missing or short.
        ASSERT_EQ(expect.size(), std::size_t(c.width) * std::size_t(c.height)) << c.name;
        CZylImage image;
        ASSERT_EQ(
            CRaf::Read(Manager(), &image, Files() / (std::string(c.name) + ".raf"), 0, RawReadType::RAW, 0, nullptr), 0)
            << c.name;
        ASSERT_EQ(image.GetWidth(), c.width) << c.name;
        ASSERT_EQ(image.GetHeight(), c.height) << c.name;
        ASSERT_EQ(image.GetPlanes(), 1) << c.name;
        ASSERT_EQ(image.GetBitsPixel(), DataTypeReal32) << c.name;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(Sample(image, x, y), float(expect[std::size_t(y) * std::size_t(c.width) + std::size_t(x)]))
                    << c.name << " " << x << "," << y;
        // For raw delivery the source type's number equals the bit depth.
        EXPECT_EQ(int(image.GetSourceType()), c.bits) << c.name;
        // The level ends at the largest sample for the depth: 2^14 - 1 = 16383 for 14 bits, 4095
        // for 12.
        EXPECT_DOUBLE_EQ(image.GetLevelMax(0), std::ldexp(1.0, c.bits) - 1) << c.name;
        EXPECT_EQ(image.GetHeader()->GetCFAPattern().value_or(CFAPattern::NONE), c.pattern) << c.name;
        EXPECT_TRUE(image.IsBayerImage()) << c.name;
        EXPECT_EQ(image.GetOrgFileFormat(), "FUJIFILM RAW") << c.name;
        EXPECT_EQ(image.GetHeader()->GetCameraMaker(), "FUJIFILM") << c.name;
    }
}

// Two codes are told apart. 17 covers what Read cannot take as this format, such as X-Trans, mixed
// or SuperCCD layouts; 7 includes the short strides, sample counts past the region and lossless
// files. The exact code is compared, so moving a check can change a result here.
TEST(RafBayer, RefusedFilesGiveTheirCodes) {
    struct Case {
        const char* name;
        int rc;
    } cases[] = {
        {"gfx50s_forced_past_tags.raf", 7},
        {"gfx100s_forced_past_tags.raf", 7},
        {"short_stride.raf", 7},
        {"stride_remainder.raf", 7},
        {"count_past_region.raf", 7},
        {"offset_outside.raf", 17},
        {"no_samples.raf", 7},
        {"no_order.raf", 17},
        {"zero_width.raf", 17},
        {"cfa_code_4.raf", 17},
        {"bits_10.raf", 17},
        {"bits_16_packed.raf", 17},
        {"xtrans.raf", 17},
        {"mixed_layout.raf", 17},
        {"superccd_layout.raf", 17},
        {"s2pro.raf", 17},
        {"lossless.raf", 7},
        {"gfx100s_lossless.raf", 7},
        {"region_past_file.raf", 7},
    };
    for (const auto& c : cases) {
        CZylImage image;
        EXPECT_EQ(CRaf::Read(Manager(), &image, Files() / c.name, 0, RawReadType::RAW, 0, nullptr), c.rc) << c.name;
        // A refused read records nothing.
        EXPECT_FALSE(image.HistoryNode() && image.HistoryNode()->name() == "open_fujifilm") << c.name;
    }
}

// A file whose raw-data region runs past its end is data that ends early:
// refused as RAW and as COLOR (7 once the header and records are whole),
// never read with rows of zeros.
TEST(RafBayer, FilesCutShortAreRefused) {
    const fs::path whole = Files() / "xa3_p14_40x24.raf";
    const auto size = fs::file_size(whole);
    CZylImage complete;
    ASSERT_EQ(CRaf::Read(Manager(), &complete, whole, 0, RawReadType::RAW, 0, nullptr), 0);
    const auto expect = Expected("xa3_p14_40x24");
    // The last sample of the last row comes from the end of the data, so the complete file is
    // shown to be read to its end before it is cut.
    ASSERT_EQ(Sample(complete, 39, 23), float(expect.back()));
    const fs::path cut = MakeTempDir("raf-cut") / "cut.raf";
    for (const auto keep : {size / 2, size * 9 / 10, size - 700, size - 1}) {
        // The same path is used in each round, so the whole file is copied over the previous cut
        // before it is shortened again.
        fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
        fs::resize_file(cut, keep);
        for (const RawReadType type : {RawReadType::RAW, RawReadType::COLOR}) {
            CZylImage image;
            const int rc = CRaf::Read(Manager(), &image, cut, 1, type, 0, nullptr);
            EXPECT_NE(rc, 0) << keep << " of " << size << " bytes, type " << int(type);
            // At half the size the header or records may be lost as well, so only a refusal is
            // demanded there. From nine tenths upwards the code must be 7.
            if (keep >= size * 9 / 10) EXPECT_EQ(rc, 7) << keep << " of " << size << " bytes";
        }
    }
}

// Direction 2 and raw type RAW go in as numbers or enums and must come back from the history as
// names, which covers the path through SetDirectionParameter.
TEST(RafBayer, ASuccessfulReadRecordsItsOpenNode) {
    CZylImage image;
    ASSERT_EQ(CRaf::Read(Manager(), &image, Files() / "xa3_w16_ii.raf", 0, RawReadType::RAW, 2, nullptr), 0);
    const auto head = image.HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "open_fujifilm");
    EXPECT_EQ(head->params().get("options").get_enum_value_name(), "HORIZONTAL");
    EXPECT_EQ(head->params().get("raw_type").get_enum_value_name(), "RAW");
}

TEST(RafBayer, ADarkFrameIsSubtractedFromTheRawMosaic) {
    // The dark frame has the picture's own size, 40 x 6 in one float plane.
    CZylImage dark(Manager(), DataTypeReal32, 40, 6, 1, 1.0, 0.0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
            reinterpret_cast<float*>(dark.GetVmImage()->GetImageAdr(0, y, 0, false, false, nullptr))[x] = 1000.0f;
    CZylImage image;
    ASSERT_EQ(CRaf::Read(Manager(), &image, Files() / "xa3_w16_ii.raf", 0, RawReadType::RAW, 0, &dark), 0);
    const auto expect = Expected("xa3_w16_ii");
    // The difference stops at zero: a sample of 1500 gives 500, and one of 900 gives 0 and not
    // -100.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Sample(image, x, y), std::max(0.0f, float(expect[std::size_t(y * 40 + x)]) - 1000.0f));
}

// The mosaic has one plane, so three planes show that colour was developed; GRAY must come back to
// a single one.
TEST(RafBayer, ColourDevelopmentGivesThreePlanes) {
    CZylImage image;
    ASSERT_EQ(CRaf::Read(Manager(), &image, Files() / "xa3_chunked.raf", 1, RawReadType::COLOR, 0, nullptr), 0);
    EXPECT_EQ(image.GetPlanes(), 3);
    CZylImage grey;
    ASSERT_EQ(CRaf::Read(Manager(), &grey, Files() / "xa3_chunked.raf", 0, RawReadType::GRAY, 0, nullptr), 0);
    EXPECT_EQ(grey.GetPlanes(), 1);
}

// Cuts the JPEG out of the RAF with the container's own offsets and has the djpeg program decode
// it, which gives a reference made outside the reader. The result is interleaved, one byte per
// pixel for grey and three for colour.
std::vector<std::uint8_t> Djpeg(const fs::path& raf, bool grey) {
    auto file = fujifilm::RAFFile::Open(raf);
    const std::string jpeg = file->ReadBytes(file->jpegOffset, file->jpegLength);
    const auto dir = MakeTempDir("rafdjpeg");
    std::ofstream(dir / "p.jpg", std::ios::binary) << jpeg;
    // A shell is needed for the redirection; the quotes keep temporary paths with spaces in one
    // piece.
    const auto r = RunChild(
        {"/bin/sh", "-c", "djpeg -pnm '" + (dir / "p.jpg").string() + "' > '" + (dir / "p.pnm").string() + "'"});
    EXPECT_EQ(r.exit_code, 0);
    std::ifstream in(dir / "p.pnm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, top = 0;
    in >> magic >> w >> h >> top;
    // One whitespace byte separates the PNM header from the pixels. Without skipping it every
    // sample would shift by one.
    in.get();
    EXPECT_EQ(magic, grey ? "P5" : "P6");
    std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * (grey ? 1 : 3));
    in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    return px;
}

// The three cases cover both shapes of preview: GFX and X files as floats with their own planes,
// so the grey one keeps one plane, and S2 Pro as three 8-bit planes. Samples must equal djpeg's
// exactly, so a different decoder setting would fail here.
TEST(RafPreview, EmbeddedJpegsAgainstDjpeg) {
    struct Case {
        const char* name;
        bool grey;
        int width, height, planes;
        ImageDataType type;
        int source;
    } cases[] = {
        {"xa3_w16_ii.raf", false, 32, 24, 3, DataTypeReal32, 24},
        {"xa3_grey_preview.raf", true, 40, 30, 1, DataTypeReal32, 24},
        {"s2pro.raf", false, 48, 32, 3, DataTypeInt8, 8},
    };
    for (const auto& c : cases) {
        const auto px = Djpeg(Files() / c.name, c.grey);
        CZylImage image;
        ASSERT_EQ(CRaf::ReadViewImage(Manager(), &image, Files() / c.name), 0) << c.name;
        ASSERT_EQ(image.GetWidth(), c.width) << c.name;
        ASSERT_EQ(image.GetHeight(), c.height) << c.name;
        ASSERT_EQ(image.GetPlanes(), c.planes) << c.name;
        ASSERT_EQ(image.GetBitsPixel(), c.type) << c.name;
        EXPECT_EQ(int(image.GetSourceType()), c.source) << c.name;
        EXPECT_EQ(image.GetOrgFileFormat(), "FUJIFILM RAF ビューイメージ(JPG)") << c.name;
        EXPECT_EQ(image.GetOrgPlanes(), 3) << c.name;
        EXPECT_TRUE(image.HasOwnLevel()) << c.name;
        EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 255.0) << c.name;
        const int inPlanes = c.grey ? 1 : 3;
        for (int p = 0; p < c.planes; ++p)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const auto* row = image.GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr);
                    const double v = c.type == DataTypeReal32 ? reinterpret_cast<const float*>(row)[x] : row[x];
                    const int src = inPlanes == 1 ? 0 : p;
                    // The reference is interleaved while the image is planar: for width 48, x = 5,
                    // y = 2 and plane 1 the index is (2 x 48 + 5) x 3 + 1 = 304.
                    ASSERT_EQ(v, px[(std::size_t(y) * std::size_t(c.width) + std::size_t(x)) * std::size_t(inPlanes) +
                                    std::size_t(src)])
                        << c.name << " " << p << " " << x << "," << y;
                }
    }
    // Classes 2, 8 and 32 have no preview, and the helper is not started.
    for (const char* name : {"s2pro_other_length.raf", "s5pro_other.raf"}) {
        CZylImage image;
        EXPECT_EQ(CRaf::ReadViewImage(Manager(), &image, Files() / name), 17) << name;
    }
}

// Works on a copy so that the shared fixture keeps its permissions.
TEST(RafPreview, AReadOnlyFileGivesAPreviewThatCannotBeSavedOver) {
    const auto dir = MakeTempDir("rafro");
    fs::copy_file(Files() / "xa3_w16_ii.raf", dir / "ro.raf");
    ::chmod((dir / "ro.raf").c_str(), 0444);
    CZylImage image;
    ASSERT_EQ(CRaf::ReadViewImage(Manager(), &image, dir / "ro.raf"), 0);
    // The expected value is asked from access instead of being written as false, because a run as
    // root may write to a 0444 file.
    EXPECT_EQ(image.IsSaveableFile(), ::access((dir / "ro.raf").c_str(), W_OK) == 0);
    CZylImage writable;
    ASSERT_EQ(CRaf::ReadViewImage(Manager(), &writable, Files() / "xa3_w16_ii.raf"), 0);
    EXPECT_TRUE(writable.IsSaveableFile());
}

// A stand-in helper: writes `bytes` bytes of a known pattern into its last
// argument and records its arguments beside it.
fs::path FakeHelper(const fs::path& dir, long bytes) {
    const auto script = dir / "fake helper.py";
    std::ofstream out(script);
    // With a grouping locale the byte count could be printed as 3,978,080, which Python would read
    // as three arguments to range.
    out.imbue(std::locale::classic());
    out << "#!/usr/bin/python3\nimport sys\n"
           "open(sys.argv[-1] + '.args', 'w').write('\\n'.join(sys.argv[1:]))\n"
           "open('"
        << (dir / "args").string()
        << "', 'w').write('\\n'.join(sys.argv[1:]))\n"
           "data = bytes((i * 7 + i // 4232) % 251 for i in range("
        << bytes << "))\nopen(sys.argv[-1], 'wb').write(data)\n";
    ::chmod(script.c_str(), 0755);
    return script;
}

// Points HelperPath at the given program for as long as the object lives and clears the setting
// afterwards, also when an assertion leaves the test early.
struct HelperSetting {
    explicit HelperSetting(const fs::path& p) { (void)CRegistry::Write("Dialog\\LoadRaf", "HelperPath", p.string()); }
    ~HelperSetting() { (void)CRegistry::Write("Dialog\\LoadRaf", "HelperPath", std::string()); }
};

// Follows an S3 Pro preview all the way: the setting chooses the helper, the helper writes a known
// pattern, and rows, channels and arguments are checked on the way back.
TEST(RafHelper, PreviewFileIsReadBottomRowFirstInBlueGreenRed) {
    const auto dir = MakeTempDir("rafhelper");
    HelperSetting setting(FakeHelper(dir, 940L * 4232));
    CZylImage image;
    ASSERT_EQ(CRaf::ReadViewImage(Manager(), &image, Files() / "s3pro.raf"), 0);
    ASSERT_EQ(image.GetWidth(), 1410);
    ASSERT_EQ(image.GetHeight(), 940);
    ASSERT_EQ(image.GetPlanes(), 3);
    ASSERT_EQ(image.GetBitsPixel(), DataTypeInt8);
    // Repeats the script's formula, so no reference file is needed; both must change together.
    const auto byte = [](long i) { return std::uint8_t((i * 7 + i / 4232) % 251); };
    // First, last and inner rows and columns are enough to expose a missing flip or a wrong
    // stride. Row k = 1, pixel 1, plane 0 must be byte 4232 + 3 + 2 = 4237 of the file.
    for (int k : {0, 1, 500, 939})
        for (int i : {0, 1, 700, 1409})
            for (int p = 0; p < 3; ++p)
                ASSERT_EQ(image.GetVmImage()->GetImageAdr(0, 939 - k, p, false, false, nullptr)[i],
                          byte(long(k) * 4232 + 3 * i + 2 - p))
                    << k << " " << i << " " << p;
    // The original width is the class's fixed size, not the preview's 1410.
    EXPECT_EQ(image.GetOrgWidth(), 4256);
    std::ifstream args(dir / "args");
    std::vector<std::string> a;
    for (std::string line; std::getline(args, line);) a.push_back(line);
    // One path, eight values, raw type, noise reduction and output path: 12 in all.
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(a[0], (Files() / "s3pro.raf").string());
    // 53248 is 0xD000 in decimal. It appears three times among the eight values and once more as
    // the noise reduction.
    const std::vector<std::string> ints{"1", "6", "256", "5", "53248", "53248", "53248", "0", "0", "53248"};
    EXPECT_EQ(std::vector<std::string>(a.begin() + 1, a.begin() + 11), ints);
    // The temporary file is gone.
    EXPECT_FALSE(fs::exists(a[11]));
}

// One byte too few, one too many and none at all give the same code, since the size must match
// exactly. A helper that cannot be started is told apart by 24.
TEST(RafHelper, ShortOrMissingOutputsAndMissingHelpers) {
    const auto dir = MakeTempDir("rafhelper2");
    struct Case {
        long bytes;
        int rc;
    } cases[] = {{940L * 4232 - 1, 4}, {940L * 4232 + 1, 4}, {0, 4}};
    for (const auto& c : cases) {
        HelperSetting setting(FakeHelper(dir, c.bytes));
        CZylImage image;
        EXPECT_EQ(CRaf::ReadViewImage(Manager(), &image, Files() / "s3pro.raf"), c.rc) << c.bytes;
    }
    HelperSetting missing(dir / "no such helper");
    CZylImage image;
    EXPECT_EQ(CRaf::ReadViewImage(Manager(), &image, Files() / "s3pro.raf"), 24);
    // A full development whose helper wrote nothing: the empty file is no TIFF.
    HelperSetting empty(FakeHelper(dir, 0));
    EXPECT_EQ(CRaf::ReadMainSDK(Manager(), &image, Files() / "s3pro.raf", RawReadType::COLOR), 3);
}

// Uses the same two names, in the same order, as HelperPath. Letter case makes no difference, and
// "Lum" is enough for the first name while "lu" is not.
TEST(RafHelper, HelperNameByTheRunningProgram) {
    struct Case {
        const char* program;
        const char* helper;
    } cases[] = {{"lumivex", "qorrax"}, {"LUMIVEX", "qorrax"},     {"Lum", "qorrax"}, {"test_raf", "qorrax"},
                 {"qoxior", "qoxrax"},  {"qorraf_test", "qoxrax"}, {"lu", "qoxrax"}};
    for (const auto& c : cases)
        EXPECT_EQ(lumivex::raw::HelperNameFor(c.program, "qorrax", "qoxrax"), c.helper) << c.program;
}

// Goes through the registered callbacks and not through CRaf, so a wrong format number or a
// mixed-up entry shows here.
TEST(RafFront, RegistersTheReaderAndTheComponentCheck) {
    lumivex::raf::RegisterRafLibrary();
    EXPECT_EQ(lumivex::ImageReaders::RafComponentType(Files() / "xtrans.raf"), 3);
    EXPECT_EQ(lumivex::ImageReaders::RafComponentType(Files() / "xa3_w16_ii.raf"), 2);
    EXPECT_EQ(lumivex::ImageReaders::RafComponentType(Files() / "s2pro.raf"), 1);
    const auto reader = lumivex::ImageReaders::Get(17);
    ASSERT_TRUE(reader.read);
    ASSERT_TRUE(reader.isReadable);
    EXPECT_EQ(reader.isReadable(Files() / "xa3_w16_ii.raf"), 1);
    EXPECT_EQ(reader.isReadable(Files() / "s5pro_other.raf"), 0);
    // The registry is shared by the whole process; resetting it keeps this registration from
    // reaching later tests.
    lumivex::ImageReaders::Reset();
}

}  // namespace

namespace {

// The honeycomb development's inputs, kept for the comparison.
struct Recorded {
    std::vector<float> samples;
    // This copies the description, not the picture behind its image pointer. The pointer is good
    // only while the test's image lives, which is why the samples are stored separately.
    CRaf::HoneycombDevelopment args;
    int calls = 0;
};

// The callback and the tests meet in this one static record, so recordings must not run side by
// side.
Recorded& Record() {
    static Recorded r;
    return r;
}

// Replaces the honeycomb development with a callback that copies its input and develops nothing.
// What is recorded is therefore the remapped mosaic itself, before any demosaicing. The destructor
// takes the callback out again, so later tests get the usual development.
struct RecordingDeveloper {
    RecordingDeveloper() {
        // Drops the previous round's data, so a count of 1 belongs to this read alone.
        Record() = Recorded{};
        CRaf::SetHoneycombDeveloper([](const CRaf::HoneycombDevelopment& d) {
            auto& r = Record();
            ++r.calls;
            r.args = d;
            const int w = d.image->GetWidth(), h = d.image->GetHeight();
            r.samples.resize(std::size_t(w) * std::size_t(h));
            // Rows are copied one by one through their own addresses, so the record has no gaps
            // even where the image's rows do not adjoin.
            for (int y = 0; y < h; ++y)
                std::memcpy(&r.samples[std::size_t(y) * std::size_t(w)],
                            d.image->GetVmImage()->GetImageAdr(0, y, 0, false, false, nullptr), std::size_t(w) * 4);
            // A 1 tells the reader that the development succeeded; the test then expects its
            // result to be 0.
            return 1;
        });
    }
    ~RecordingDeveloper() { CRaf::SetHoneycombDeveloper({}); }
};

// Runs the separate Python model on the same S2 Pro file. The samples come back in a file of 4384
// x 2944 floats and the gains as words on standard output. Gains are appended, so pass an empty
// vector.
std::vector<float> Oracle(int colourAuto, std::vector<double>& gains) {
    const auto out = MakeTempDir("rafhc") / "model.f32";
    const auto r = RunChild({"/usr/bin/python3", HONEYCOMB_ORACLE, (Files() / "s2pro.raf").string(), out.string(),
                             std::to_string(colourAuto), "11"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::istringstream words(r.out);
    words.imbue(std::locale::classic());
    for (double g; words >> g;) gains.push_back(g);
    std::ifstream in(out, std::ios::binary);
    std::vector<float> v(std::size_t(4384) * 2944);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * 4));
    return v;
}

// Compares the mosaic handed to the development with the model, once with the stored gains and
// once with automatic colour. The largest difference is kept with its place, so a failure names
// one pixel instead of millions.
TEST(RafHoneycomb, RemapAndGainsAgainstTheModel) {
    for (int colourAuto : {0, 1}) {
        RecordingDeveloper recording;
        std::vector<double> gains;
        const auto model = Oracle(colourAuto, gains);
        ASSERT_TRUE(CRaf::CheckRAF(Files() / "s2pro.raf"));
        CZylImage image;
        ASSERT_EQ(
            CRaf::ReadRafImage(Manager(), &image, Files() / "s2pro.raf", colourAuto, RawReadType::COLOR, 3, nullptr),
            0);
        ASSERT_EQ(Record().calls, 1);
        ASSERT_EQ(Record().samples.size(), model.size());
        std::size_t worst = 0;
        double most = 0;
        for (std::size_t i = 0; i < model.size(); ++i) {
            const double d = std::abs(double(Record().samples[i]) - double(model[i]));
            if (d > most) most = d, worst = i;
        }
        // The index turns back into a position by width: 8770 is x = 2, y = 2, since 2 x 4384 =
        // 8768.
        EXPECT_LE(most, 1e-3) << "colour auto " << colourAuto << " at " << worst % 4384 << "," << worst / 4384;
        EXPECT_EQ(Record().args.pattern, 11);
        EXPECT_EQ(Record().args.inputBits, 12);
        EXPECT_EQ(Record().args.direction, 3);
        EXPECT_EQ(Record().args.margins[0], 8);
        ASSERT_EQ(gains.size(), 8u);
        double header[8];
        // The header holds the shooting gains in both rounds. Only the gains passed to the
        // development depend on automatic colour, where all eight must be 1.0.
        image.GetHeader()->GetWBShootingGainHoneyComb(header);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(header[i], gains[std::size_t(i)], 1e-12) << i;
        if (colourAuto == 0)
            for (int i = 0; i < 8; ++i) EXPECT_NEAR(Record().args.gains[i], gains[std::size_t(i)], 1e-12) << i;
        else
            for (int i = 0; i < 8; ++i) EXPECT_EQ(Record().args.gains[i], 1.0) << i;
        EXPECT_TRUE(image.IsHoneyCombImage());
        EXPECT_EQ(int(image.GetSourceType()), 16);
        EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 65535.0);
    }
}

// The first half reads RAW, where the samples must equal the model exactly and keep their 12-bit
// source type. The second runs the real development, with no recording in place, and looks only at
// planes, source type and level.
TEST(RafHoneycomb, RawDeliveryKeepsTheCheckerboardAndTheDevelopmentGivesColour) {
    std::vector<double> gains;
    const auto model = Oracle(0, gains);
    ASSERT_TRUE(CRaf::CheckRAF(Files() / "s2pro.raf"));
    CZylImage image;
    ASSERT_EQ(CRaf::ReadRafImage(Manager(), &image, Files() / "s2pro.raf", 0, RawReadType::RAW, 0, nullptr), 0);
    ASSERT_EQ(image.GetWidth(), 4384);
    ASSERT_EQ(image.GetHeight(), 2944);
    EXPECT_EQ(int(image.GetSourceType()), 12);
    // Both edges and a few inner points are sampled, including neighbouring columns and rows,
    // where a checkerboard shifted by one would differ.
    for (int y : {0, 1, 1000, 2943})
        for (int x : {0, 1, 2, 3, 2000, 4383})
            ASSERT_EQ(Sample(image, x, y), model[std::size_t(y) * 4384 + std::size_t(x)]) << x << "," << y;
    // The class of the last check decides: another file's class refuses.
    (void)CRaf::CheckRAF(Files() / "xa3_w16_ii.raf");
    EXPECT_EQ(CRaf::ReadRafImage(Manager(), &image, Files() / "s2pro.raf", 0, RawReadType::RAW, 0, nullptr), 17);
    // The raw development library's honeycomb development: colour or grey,
    // 16-bit levels, the flag of the honeycomb cleared by the development.
    struct Case {
        int colourAuto;
        RawReadType type;
        int planes;
    } cases[] = {{1, RawReadType::COLOR, 3}, {0, RawReadType::COLOR, 3}, {0, RawReadType::GRAY, 1}};
    for (const auto& c : cases) {
        // Needed in each round: the X-A3 check above changed the last class, and ReadRafImage
        // refuses under a foreign one.
        ASSERT_TRUE(CRaf::CheckRAF(Files() / "s2pro.raf"));
        CZylImage developed;
        ASSERT_EQ(CRaf::ReadRafImage(Manager(), &developed, Files() / "s2pro.raf", c.colourAuto, c.type, 3, nullptr), 0)
            << c.colourAuto << " " << int(c.type);
        EXPECT_EQ(developed.GetPlanes(), c.planes);
        EXPECT_EQ(int(developed.GetSourceType()), 16);
        EXPECT_DOUBLE_EQ(developed.GetLevelMax(0), 65535.0);
    }
}

}  // namespace

namespace {

// Has exiftool read the generated files, so the fixtures are not judged by this reader alone. The
// container's own tag values are then compared with the same table.
TEST(RafFixtures, ExiftoolReadsTheDirectoriesAsWritten) {
    struct Case {
        const char* name;
        int width, height, bits;
        const char* model;
    } cases[] = {{"xa3_w16_ii.raf", 40, 6, 16, "X-A3"},
                 {"xa5_w14_mm.raf", 33, 5, 14, "X-A5"},
                 {"gfx100_p14_lsb.raf", 37, 4, 14, "GFX100"},
                 {"xa10_p12_msb.raf", 16, 4, 12, "X-A10"}};
    for (const auto& c : cases) {
        const auto path = Files() / c.name;
        // Three -s options print bare values, one per line, in the order asked. The expected text
        // below must list them in that same order.
        const auto r = RunChild({EXIFTOOL, "-s", "-s", "-s", "-FujiIFD:RawImageFullWidth",
                                 "-FujiIFD:RawImageFullHeight", "-FujiIFD:BitsPerSample", "-FujiLayout",
                                 "-StripOffsets", "-StripByteCounts", "-IFD0:Model", path.string()});
        ASSERT_EQ(r.exit_code, 0) << c.name;
        auto file = fujifilm::RAFFile::Open(path);
        ASSERT_TRUE(file);
        auto region = file->ReadRawRegion();
        ASSERT_TRUE(region);
        const auto find = [&](std::uint16_t t) { return region->Find(t).second; };
        std::ostringstream expect;
        // Keeps large offsets free of digit grouping, which the text comparison would not forgive.
        expect.imbue(std::locale::classic());
        expect << c.width << "\n"
               << c.height << "\n"
               << c.bits << "\n"
               << "8 8 8 8\n"
               << file->rawOffset + find(0xF007) << "\n"
               << find(0xF008) << "\n"
               << c.model << "\n";
        EXPECT_EQ(r.out, expect.str()) << c.name;
        EXPECT_EQ(find(0xF001), std::uint32_t(c.width)) << c.name;
        EXPECT_EQ(find(0xF003), std::uint32_t(c.bits)) << c.name;
        EXPECT_EQ(file->Model(), c.model) << c.name;
    }
}

}  // namespace
