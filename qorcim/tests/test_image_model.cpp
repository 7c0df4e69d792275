// The image object's description: defaults, setters that only store, the
// pixel read per type, the block-memory pass-throughs and the camera-maker
// test.
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

using imagetest::ImageMemory;
using Policy = CVmManager::AllocationPolicy;

namespace {

// With no manager and no pixel store behind it, the image must still answer each query below.
// Unlock reports false for want of a store, while UnlockAll and a handle that is dropped at once
// must simply return.
TEST(ImageModel, DefaultImageIsEmptyWithoutTypeOrSize) {
    CImage image;
    EXPECT_EQ(image.GetBitsPixel(), DataTypeNone);
    EXPECT_TRUE(image.IsSigned());
    // The -1 says that no plane count was ever given. It differs from SetPlanes(0), which yields
    // dimension 2.
    EXPECT_EQ(image.GetDimension(), -1);
    EXPECT_EQ(image.GetAxes(), (CImage::Axes{0, 0, 0}));
    EXPECT_EQ(image.GetBscale(), 1.0);
    EXPECT_EQ(image.GetBzero(), 0.0);
    EXPECT_FALSE(image.IsColor());
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.GetBytesPixel(), 0);
    EXPECT_EQ(image.GetImageSize(), 0);
    EXPECT_TRUE(image.IsOnMemory());
    EXPECT_EQ(image.GetAllocationPolicy(), Policy::FixedSize);
    EXPECT_EQ(image.GetBlockCount(), 0);
    EXPECT_EQ(image.GetLinesPerBlock(), 0);
    EXPECT_EQ(image.GetBlockShape(), (std::tuple<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_EQ(image.VmManager(), nullptr);
    EXPECT_EQ(image.SharedHandle(), nullptr);
    EXPECT_FALSE(image.Unlock(CVmImage::AddressHandle{0}));
    image.UnlockAll();
    { CVmImage::AutoReleaseHandle handle = image.ScopedHandle(); }
    EXPECT_TRUE(image.GetLevelMin().empty());
    EXPECT_TRUE(image.GetLevelMax().empty());
    EXPECT_TRUE(image.GetLevelRange().empty());
    EXPECT_EQ(image.GetLevelGamma(), std::vector<double>{1.0});
    EXPECT_FALSE(image.HasOwnLevel());
    EXPECT_EQ(image.GetSourceType(), SourceTypeNone);
    ASSERT_NE(image.GetHeader(), nullptr);
    EXPECT_EQ(image.GetHeader()->GetCount(), 0);

    // The history is never blank at the start: a generate node without parameters is already the
    // head, so the first recorded operation has a node to depend on.
    ASSERT_TRUE(image.History());
    const auto head = image.History()->node();
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->isGenerateImageNode());
    EXPECT_EQ(head->name(), "Image");
    EXPECT_EQ(head->params().size(), 0u);
}

// The dimension follows the plane count: 3 and 4 planes give 3 and count as colour, while 0 and 1
// give 2 and do not.
TEST(ImageModel, PlaneSetterDerivesTheDimension) {
    struct Case {
        int planes;
        int dimension;
        bool color;
    };
    for (const Case c : {Case{3, 3, true}, Case{1, 2, false}, Case{0, 2, false}, Case{4, 3, true}}) {
        CImage image;
        image.SetPlanes(c.planes);
        EXPECT_EQ(image.GetPlanes(), c.planes);
        EXPECT_EQ(image.GetDimension(), c.dimension) << c.planes;
        EXPECT_EQ(image.IsColor(), c.color) << c.planes;
        EXPECT_TRUE(image.IsEmpty()) << "setters never allocate";
    }
}

TEST(ImageModel, SizesAreSixtyFourBit) {
    struct Case {
        ImageDataType type;
        int width, height, planes;
        int bytes;
        std::int64_t pixels, size;
    };
    // The second row has 65536 x 65536 x 3 = 12,884,901,888 samples, and at 2 bytes each
    // 25,769,803,776 bytes; both overflow 32 bits, so the product has to be widened before it is
    // multiplied. The last row's type value matches no known sample type: its sample size is 0 and
    // so is the image size, yet the count stays 7 x 5 x 3 = 105.
    const Case cases[] = {
        {DataTypeInt8, 50000, 50000, 1, 1, 2'500'000'000, 2'500'000'000},
        {DataTypeInt16, 65536, 65536, 3, 2, 12'884'901'888, 25'769'803'776},
        {DataTypeInt32, 7, 5, 3, 4, 105, 420},
        {DataTypeReal32, 7, 5, 1, 4, 35, 140},
        {DataTypeReal64, 7, 5, 3, 8, 105, 840},
        {static_cast<ImageDataType>(24), 7, 5, 3, 0, 105, 0},
    };
    for (const Case& c : cases) {
        // The image is described through setters alone, so the rows can name sizes of many
        // gigabytes without allocating them.
        CImage image;
        image.SetBitsPixel(c.type);
        image.SetWidth(c.width);
        image.SetHeight(c.height);
        image.SetPlanes(c.planes);
        EXPECT_EQ(image.GetBytesPixel(), c.bytes) << c.type;
        EXPECT_EQ(image.GetPixelCount(), c.pixels) << c.type;
        EXPECT_EQ(image.GetImageSize(), c.size) << c.type;
    }
}

TEST(ImageModel, ScaleAndOffset) {
    CImage image;
    image.SetBscale(2.0);
    image.SetBzero(100.0);
    // Applying scales first and then adds: 10 x 2 + 100 = 120. Undoing reverses the order: (120 -
    // 100) / 2 = 10.
    EXPECT_EQ(image.ApplyBaseScaleOffset(10.0), 120.0);
    EXPECT_EQ(image.UnapplyBaseScaleOffset(120.0), 10.0);
    // A zero scale is not special-cased and the division follows IEEE rules: (120 - 100) / 0 is
    // positive infinity, while (100 - 100) / 0 is NaN. Code that undoes the scaling has to expect
    // both results.
    image.SetBscale(0.0);
    EXPECT_EQ(image.UnapplyBaseScaleOffset(120.0), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(image.UnapplyBaseScaleOffset(100.0)));
}

// One stored sample per row, as little-endian bytes, and the value it stands
// for (before BSCALE 2 and BZERO 100 are applied).
struct SampleCase {
    ImageDataType type;
    bool is_signed;
    std::vector<std::uint8_t> bytes;
    // A double holds each 32-bit integer exactly, signed or unsigned, so the tests can compare
    // with equality instead of a tolerance.
    double stored;
};

// The integer rows spell out their bytes by hand, while bytes_of copies a value's own memory and
// so gives the host's byte order. The two agree on a little-endian machine.
std::vector<SampleCase> SampleCases() {
    auto bytes_of = [](auto v) {
        std::vector<std::uint8_t> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    // The low byte comes first: {0x34, 0x12} is 0x1234, or 4660, and {0x00, 0x80} is 0x8000, which
    // is -32768 when signed. The 0.1f row expects the float widened to double, since that value
    // differs from the double 0.1. The last two rows have no readable type and expect 0 whatever
    // the bytes hold.
    return {
        {DataTypeInt8, true, {0xFF}, 255.0},  // 8-bit samples are always unsigned
        {DataTypeInt8, false, {0x80}, 128.0},
        {DataTypeInt16, true, {0xFF, 0xFF}, -1.0},
        {DataTypeInt16, false, {0xFF, 0xFF}, 65535.0},
        {DataTypeInt16, true, {0x00, 0x80}, -32768.0},
        {DataTypeInt16, false, {0x34, 0x12}, 4660.0},
        {DataTypeInt32, true, {0xFF, 0xFF, 0xFF, 0xFF}, -1.0},
        {DataTypeInt32, false, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {DataTypeInt32, true, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
        {DataTypeReal32, true, bytes_of(-1.25f), -1.25},
        {DataTypeReal32, true, bytes_of(0.1f), static_cast<double>(0.1f)},
        {DataTypeReal64, true, bytes_of(0.1), 0.1},
        {DataTypeNone, true, {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}, 0.0},
        {static_cast<ImageDataType>(24), true, {0x7F, 0x7F, 0x7F}, 0.0},
    };
}

TEST(ImageModel, PixelReadFromAnAddressFollowsTypeAndSignedFlag) {
    for (const SampleCase& c : SampleCases()) {
        // This overload reads from a bare address, so the image needs no store; its type, signed
        // flag, scale and offset are enough.
        CImage image;
        image.SetBitsPixel(c.type);
        image.SetSigned(c.is_signed);
        image.SetBscale(2.0);
        image.SetBzero(100.0);
        // An odd address: samples need no alignment.
        std::vector<std::uint8_t> buffer(c.bytes.size() + 1);
        std::memcpy(buffer.data() + 1, c.bytes.data(), c.bytes.size());
        // The bytes {0xFF, 0xFF} give -1 x 2 + 100 = 98 when signed and 65535 x 2 + 100 = 131170
        // when unsigned. A type that cannot be read still gets the offset, so its result is 100
        // and not 0.
        EXPECT_EQ(image.GetPixel(buffer.data() + 1), c.stored * 2.0 + 100.0)
            << "type " << c.type << " signed " << c.is_signed;
    }
}

TEST_F(ImageMemory, PixelReadThroughTheStoreAddressesColumnLineAndPlane) {
    for (const SampleCase& c : SampleCases()) {
        // Types without a sample size cannot be stored, so there would be no address to write the
        // sample to.
        if (CImage::BytesPerPixel(c.type) == 0) continue;
        CImage image(manager, c.type, 7, 5, 3, 2.0, 100.0, c.is_signed);
        // The pattern goes in before the sample, so that the bytes around the sample have known
        // values.
        imagetest::FillPattern(image, 3);
        std::uint8_t* p = image.GetVmImage()->GetImageAdr(4, 3, 2, false, false);
        std::memcpy(p, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(image.GetPixel(4, 3, 2), c.stored * 2.0 + 100.0) << "type " << c.type << " signed " << c.is_signed;
        // The neighbours still hold the pattern, so the read hit exactly
        // that sample.
        const std::int64_t bpp = image.GetBytesPixel();
        const std::uint64_t offset = static_cast<std::uint64_t>(((2 * 5 + 3) * 7 + 4) * bpp);
        const std::uint8_t* q = image.GetVmImage()->GetImageAdr(5, 3, 2, true, false);
        EXPECT_EQ(q[0], imagetest::PatternByte(3, offset + static_cast<std::uint64_t>(bpp)));
    }
}

TEST_F(ImageMemory, PassThroughsAnswerForTheStore) {
    struct Case {
        Policy policy;
        ImageDataType type;
        int width, height, planes;
        // The capacity of a block and the lines it reports in its shape are kept apart, because an
        // image shorter than one block has fewer lines than would fit.
        std::int64_t lines_per_block, blocks, shape_lines;
    };
    // The second row has lines of 100 x 2 = 200 bytes, so 65536 / 200 gives room for 327 lines,
    // though the image's 10 lines are what the shape reports. PerPlane makes one block of 30 lines
    // for each of the 3 planes, and WholeImage puts the 3 x 30 = 90 lines into a single block.
    const Case cases[] = {
        // 65536 / (1000 x 1) = 65 lines per block; 2 x 100 lines.
        {Policy::FixedSize, DataTypeInt8, 1000, 100, 2, 65, 4, 65},
        {Policy::FixedSize, DataTypeInt16, 100, 10, 1, 327, 1, 10},  // fewer lines than a block holds
        {Policy::PerPlane, DataTypeReal32, 64, 30, 3, 30, 3, 30},
        {Policy::WholeImage, DataTypeInt8, 64, 30, 3, 90, 1, 90},
    };
    for (const Case& c : cases) {
        // The policy has to be set before the image is constructed, because the store is divided
        // into blocks at that moment.
        manager->SetAllocationPolicy(c.policy);
        CImage image(manager, c.type, c.width, c.height, c.planes, 1.0, 0.0, true);
        EXPECT_EQ(image.GetAllocationPolicy(), c.policy);
        EXPECT_EQ(image.GetLinesPerBlock(), c.lines_per_block);
        EXPECT_EQ(image.GetBlockCount(), c.blocks);
        EXPECT_EQ(image.GetBlockShape(), (std::tuple<std::int64_t, std::int64_t>{c.width, c.shape_lines}));
        EXPECT_EQ(image.VmManager(), manager);
        EXPECT_TRUE(image.IsOnMemory());

        // The address call records its lock in the handle, which is what lets Unlock find the
        // block again. A handle that was never passed to such a call has nothing to release, and
        // Unlock returns false.
        CVmImage::AddressHandle handle;
        image.GetVmImage()->GetImageAdr(0, 0, 0, true, true, &handle);
        EXPECT_TRUE(image.Unlock(handle));
        EXPECT_FALSE(image.Unlock(CVmImage::AddressHandle{})) << "records no block";
        auto shared = image.SharedHandle();
        ASSERT_TRUE(shared);
    }
    // The last row leaves the manager on WholeImage, so the policy is put back to FixedSize.
    manager->SetAllocationPolicy(Policy::FixedSize);
}

TEST_F(ImageMemory, ScopedHandleReleasesItsLockSoTheBlockCanSwap) {
    // 16 blocks of memory; the image needs 48.
    CImage image(manager, DataTypeInt8, 1024, 1024, 3, 1.0, 0.0, true);
    imagetest::FillPattern(image, 9);
    // 1024 x 1024 x 3 bytes divided by 65536 is 48 blocks, so part of the image must be swapped
    // out. Without that, the checks on the lock below would prove nothing.
    ASSERT_FALSE(image.IsOnMemory());
    {
        // The handle lives in the inner braces so that its destructor releases the lock before the
        // final digest. The pointer `first` may be used just as long as this handle exists.
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const std::uint8_t* first = image.GetVmImage()->GetImageAdr(0, 0, 0, true, true, pin);
        // The value is copied before the other blocks are read, so a change under the pointer
        // would show up in the comparison.
        const std::uint8_t expected = first[0];
        // Reading everything else would evict an unlocked block 0.
        imagetest::PixelDigest(image);
        EXPECT_EQ(first[0], expected);
        EXPECT_EQ(first[0], imagetest::PatternByte(9, 0));
    }
    // With the lock gone, block 0 can be swapped like the others, and the 3,145,728 bytes must
    // still read back as the pattern.
    EXPECT_EQ(imagetest::PixelDigest(image), imagetest::PatternDigest(9, 1024 * 1024 * 3));
}

TEST(ImageModel, CameraMakerTellsConsumerCamerasFromAstronomicalOnes) {
    struct Case {
        const char* maker;
        bool ccd;
    };
    // The rows behave like a prefix comparison that ignores case: "CANON INC." matches, but "
    // Canon" does not, since leading blanks are kept. A name shorter than the prefix, such as
    // "Cano" or "OM", does not match either. Any maker that fails to match counts as a CCD camera,
    // the empty name included.
    const Case cases[] = {
        {"Canon", false},
        {"CANON INC.", false},
        {"NIKON CORPORATION", false},
        {"OM Digital Solutions", false},
        {"Konica Minolta", false},
        {"SONY", false},
        {"FUJIFILM", false},
        {"OLYMPUS IMAGING CORP.", false},
        {"PENTAX Corporation", false},
        {"RICOH IMAGING COMPANY, LTD.", false},
        {"CASIO COMPUTER CO.,LTD.", false},
        {"ZWO", true},
        {"QHYCCD", true},
        {"Leica", true},
        {"", true},
        {" Canon", true},
        {"Cano", true},  // shorter than the candidate
        {"OM", true},
        {"Olympu", true},
    };
    for (const Case& c : cases) {
        CImage image;
        image.GetHeader()->SetCameraMaker(c.maker);
        EXPECT_EQ(image.IsCcd(), c.ccd) << '"' << c.maker << '"';
    }
}

TEST(ImageModel, LevelsAndFactsAreStoredAsGiven) {
    CImage image;
    // The Ref calls hand out the image's own vectors, so an assignment replaces the contents and
    // the length. Here three levels are stored although no plane count was set; nothing ties the
    // two together.
    image.LevelMinRef() = {1.0, 2.0, 3.0};
    image.LevelMaxRef() = {10.0, 20.0, 30.0};
    image.LevelRangeRef() = {9.0, 18.0, 27.0};
    image.LevelGammaRef() = {1.0, 0.5, 2.2};
    EXPECT_EQ(image.GetLevelMin(2), 3.0);
    EXPECT_EQ(image.GetLevelMax(1), 20.0);
    EXPECT_EQ(image.GetLevelRange(0), 9.0);
    EXPECT_EQ(image.GetLevelGamma(2), 2.2);

    // What a camera raw reader sets after reading.
    image.SetOwnLevel(false);
    image.SetSaveableFormat(false);
    image.SetSaveableFile(false);
    image.SetOrgFileName(std::string("/data/IMG_0001.CR2"));
    image.SetOrgFileFormat("CR2");
    image.SetSourceType(SourceTypeInt14);
    // The facts about the source are held apart from the current image: the original Bayer flag
    // and the current one are set by separate calls, and the original size gives the image no
    // pixels.
    image.SetOrgPlanes(1);
    image.SetOrgBayerImage(true);
    image.SetOrgWidth(6000);
    image.SetOrgHeight(4000);
    image.SetBayerImage(true);
    EXPECT_EQ(image.GetOrgFileName(), "/data/IMG_0001.CR2");
    EXPECT_EQ(image.GetOrgFileFormat(), "CR2");
    EXPECT_EQ(image.GetSourceType(), SourceTypeInt14);
    EXPECT_TRUE(image.IsOrgBayerImage());
    EXPECT_FALSE(image.IsOrgHoneyCombImage());
    EXPECT_EQ(image.GetOrgWidth(), 6000);
    EXPECT_TRUE(image.IsBayerImage());
    // The cast selects the C text overload. Null clears the name to empty text instead of keeping
    // the earlier one.
    image.SetOrgFileName(static_cast<const char*>(nullptr));
    EXPECT_EQ(image.GetOrgFileName(), "");
    image.SetOrgFileName(std::filesystem::path("/x/y.fits"));
    EXPECT_EQ(image.GetOrgFileName(), "/x/y.fits");
    EXPECT_TRUE(image.IsEmpty());
}

// The org name stays as given; its path is where the name led when it was
// set, by every setter, whatever the working folder is later, as the file
// system resolves it: a ".." after a link goes to the parent of the link's
// target, a link to a file leads to the file.
TEST(ImageModel, TheOrgFilePathIsWhereTheNameLedWhenSet) {
    namespace fs = std::filesystem;
    // The first folder is the working folder while the name is set and the second while it is read
    // back, so a path resolved too late would land in the wrong one.
    const fs::path opened = lumivex::test::MakeTempDir("org-opened"), later = lumivex::test::MakeTempDir("org-later");
    // The working folder belongs to the whole process, so it is remembered here and restored at
    // the end for the tests that follow.
    const fs::path before = fs::current_path();
    fs::create_directories(opened / "deep" / "inner");
    std::ofstream(opened / "deep" / "ext.fits") << "x";
    // The link leads one level down, so "lnk/.." is the folder "deep" and not the folder that
    // holds the link.
    fs::create_directory_symlink("deep/inner", opened / "lnk");
    fs::create_symlink("deep/ext.fits", opened / "to.fits");
    struct Row {
        const char* what;
        std::function<void(CImage&)> set;
        std::string name, path;  // path: relative to `opened` unless absolute
    };
    // Dropping "lnk/.." as text would turn "lnk/../ext.fits" into "ext.fits"; following the link
    // gives "deep/ext.fits". The "file to come" row shows that the target need not exist: the part
    // that exists is resolved and the rest is appended.
    const Row rows[] = {
        {"relative text", [](CImage& i) { i.SetOrgFileName(std::string("m31.fits")); }, "m31.fits", "m31.fits"},
        {"relative C text", [](CImage& i) { i.SetOrgFileName("sub/m 42.fits"); }, "sub/m 42.fits", "sub/m 42.fits"},
        {"relative path", [](CImage& i) { i.SetOrgFileName(fs::path("../up.fts")); }, "../up.fts", "../up.fts"},
        {"through a link", [](CImage& i) { i.SetOrgFileName(std::string("lnk/../ext.fits")); }, "lnk/../ext.fits",
         "deep/ext.fits"},
        {"through a link, a file to come", [](CImage& i) { i.SetOrgFileName(std::string("lnk/../new/a.fits")); },
         "lnk/../new/a.fits", "deep/new/a.fits"},
        {"a link to a file", [](CImage& i) { i.SetOrgFileName(std::string("to.fits")); }, "to.fits", "deep/ext.fits"},
        {"dots", [](CImage& i) { i.SetOrgFileName(std::string("./deep/../m31.fits")); }, "./deep/../m31.fits",
         "m31.fits"},
        {"absolute", [](CImage& i) { i.SetOrgFileName(std::string("/x/y.fits")); }, "/x/y.fits", "/x/y.fits"},
        {"empty", [](CImage& i) { i.SetOrgFileName(std::string()); }, "", ""},
        {"null", [](CImage& i) { i.SetOrgFileName(static_cast<const char*>(nullptr)); }, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CImage image;
        // An earlier name is stored first, so the empty and null rows prove that the old path is
        // cleared, not merely that none was ever set.
        image.SetOrgFileName(std::string("/earlier/file.fits"));
        fs::current_path(opened);
        row.set(image);
        fs::current_path(later);
        EXPECT_EQ(image.GetOrgFileName(), row.name);
        // `opened` holds no link above the rows' own, so that its canonical
        // name simplified as text is where a row's path leads.
        const std::string want =
            row.path.empty() ? std::string() : (fs::canonical(opened) / row.path).lexically_normal().string();
        // Joining an absolute row path to the folder yields the absolute path alone, so
        // "/x/y.fits" stays as it is. An empty row needs its own branch, because joining it would
        // give the folder itself.
        EXPECT_EQ(image.GetOrgFilePath(), want);
    }
    fs::current_path(before);
}

}  // namespace
