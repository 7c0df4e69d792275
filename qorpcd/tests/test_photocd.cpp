// CPhotoCD against ImageMagick's packs and decodes, and the hostile fixtures.
#include "qorpcd/PhotoCD.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <cstdlib>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

// A manager kept for the whole run: an image holds its manager weakly.
std::shared_ptr<CVmManager> Keep(Policy policy, std::int64_t blockBytes = 4096) {
    // The list only grows, so images from any test stay usable until the process ends, at the cost
    // of keeping every manager's memory.
    static std::vector<std::shared_ptr<CVmManager>> managers;
    managers.push_back(lumivex::test::MakeManager(policy, blockBytes));
    return managers.back();
}

// Whether the image's history ends in this library's open step.
bool Recorded(const CImage& image) { return image.HistoryNode() && image.HistoryNode()->name() == "open_photocd"; }

using lumivex::test::ReadBytes;

// The pixels of a binary PPM (P6, 8 bits) and its size.
std::string PpmPixels(const std::string& ppm, int& width, int& height) {
    // Starts just past the two magic characters, which are checked before the first number is
    // read.
    std::size_t pos = 2;
    // Skips whitespace, reads one run of digits and leaves pos on the byte after it. The header
    // must hold plain numbers only: with no digit at pos, std::stoi throws.
    auto number = [&] {
        while (pos < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
        std::size_t end = pos;
        while (end < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[end]))) ++end;
        const int v = std::stoi(ppm.substr(pos, end - pos));
        pos = end;
        return v;
    };
    // On a wrong magic the sizes stay as the caller set them, so a caller starting from 0 fails
    // its size checks.
    if (ppm.rfind("P6", 0) != 0) return {};
    width = number();
    height = number();
    (void)number();
    // pos stands on the single whitespace byte after the maximum. For "P6 192 128 255" and a
    // newline, that byte is at 14 and the pixels begin at 15.
    return ppm.substr(pos + 1);
}

double MeanDifference(const std::string& a, const std::string& b) {
    // Different sizes, or nothing to compare, give a value far above any tolerance instead of a
    // division by zero or a partial match.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i])));
    return sum / static_cast<double>(a.size());
}

// Making the packs runs a Python script, so it happens once for the suite and the tests share one
// directory. Tests that cut a pack work on a copy, leaving the generated ones whole for the
// others.
class PhotoCdFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("pcd-files"));
        // The script receives the directory as its argument and leaves there the packs and the
        // decoded PPM files that the tests compare with.
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(PCD_TEST_DIR) + "/make_pcd_files.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    // Frees the path object only; the directory itself is not removed here.
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;
};
fs::path* PhotoCdFiles::dir_ = nullptr;

TEST_F(PhotoCdFiles, PlainResolutionsMatchImageMagicksDecode) {
    struct Row {
        const char* name;
        int resolution, width, height;
    };
    // The portrait rows swap width and height because the reader applies the pack's quarter turn:
    // 192 x 128 as stored comes out as 128 x 192.
    const Row rows[] = {
        {"landscape", 1, 192, 128}, {"landscape", 2, 384, 256}, {"landscape", 3, 768, 512},
        {"portrait", 1, 128, 192},  {"portrait", 2, 256, 384},  {"portrait", 3, 512, 768},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.resolution));
        const fs::path path = *dir_ / (std::string(row.name) + ".pcd");
        CImage image;
        // The allocation policy alternates from row to row, starting with WholeImage, so both ways
        // of storing the pixels are covered.
        ASSERT_EQ(
            CPhotoCD::Read(Keep(n++ % 2 ? Policy::FixedSize : Policy::WholeImage, 8192), &image, path, row.resolution),
            0);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
        EXPECT_EQ(image.GetPlanes(), 3);
        EXPECT_EQ(image.GetWidth(), row.width);
        EXPECT_EQ(image.GetHeight(), row.height);
        // No writer makes Photo CD files: Save and the batches must take another format.
        EXPECT_FALSE(image.IsSaveableFormat());
        int w = 0, h = 0;
        const std::string expect =
            PpmPixels(ReadBytes(*dir_ / (std::string(row.name) + "." + std::to_string(row.resolution) + ".ppm")), w, h);
        // The sizes must agree first, since equal byte counts alone would not tell 192 x 128 from
        // 128 x 192.
        ASSERT_EQ(w, row.width);
        ASSERT_EQ(h, row.height);
        const double mean = MeanDifference(lumivex::test::InterleavedBytes(image), expect);
        // The two decoders may round and interpolate chroma differently, so a mean of up to 2
        // steps out of 255 is accepted instead of equality.
        EXPECT_LE(mean, 2.0);
        ASSERT_TRUE(image.HistoryNode());
        EXPECT_EQ(image.HistoryNode()->name(), "open_photocd");
        // The resolution is the only parameter recorded; the path does not count among them.
        EXPECT_EQ(image.HistoryNode()->params().size(), 1u);
        EXPECT_EQ(image.HistoryNode()->params().get("resolution").get_int32(), row.resolution);
    }
}

TEST_F(PhotoCdFiles, ResolutionsOutsideThePlainOnesGiveTheirCodes) {
    const fs::path path = *dir_ / "landscape.pcd";
    struct Row {
        int resolution, code;
    };
    // Outside 1 to 5 the argument itself is refused with 5. Resolutions 4 and 5 are valid names
    // for sizes the reader does not decode, and they give 17 once the file has passed its
    // signature check.
    for (const Row row : {Row{0, 5}, Row{6, 5}, Row{-1, 5}, Row{4, 17}, Row{5, 17}}) {
        CImage image;
        EXPECT_EQ(CPhotoCD::Read(Keep(Policy::WholeImage), &image, path, row.resolution), row.code) << row.resolution;
        EXPECT_TRUE(image.IsEmpty());
        // The history step is committed only at the end of a successful read, so a refused one
        // must leave no trace.
        EXPECT_FALSE(Recorded(image));
    }
    // A pack cut inside Base still gives its two smaller resolutions.
    const fs::path cut = *dir_ / "cut.pcd";
    fs::copy_file(path, cut, fs::copy_options::overwrite_existing);
    // Base starts at sector 96, so 1000 bytes of it remain. Base/4 takes 384 * 256 * 3 / 2 =
    // 147456 bytes, or 72 sectors from 23, and ends before sector 95, untouched by the cut.
    fs::resize_file(cut, 96 * 2048 + 1000);
    CImage small, base;
    EXPECT_EQ(CPhotoCD::Read(Keep(Policy::WholeImage), &small, cut, 2), 0);
    EXPECT_EQ(CPhotoCD::Read(Keep(Policy::WholeImage), &base, cut, 3), 7);
    // And one cut inside Base/4 only its smallest.
    fs::resize_file(cut, 23 * 2048 + 1000);
    // Base/16 fills 18 sectors from sector 4 and so ends before sector 22, ahead of this cut at
    // sector 23.
    CImage smallest, middle;
    EXPECT_EQ(CPhotoCD::Read(Keep(Policy::WholeImage), &smallest, cut, 1), 0);
    EXPECT_EQ(CPhotoCD::Read(Keep(Policy::WholeImage), &middle, cut, 2), 7);
    CImage none;
    EXPECT_EQ(CPhotoCD::Read(Keep(Policy::WholeImage), &none, *dir_ / "missing.pcd", 1), 3);
    // A null image is refused before the file is opened.
    EXPECT_EQ(CPhotoCD::Read(Keep(Policy::WholeImage), nullptr, path, 1), 5);
}

// A pack that ends early does not give its Base picture, whatever part is
// missing: cut to half and nine tenths, and one byte short of Base's end
// (Base fills sectors 96 to 383; ImageMagick's pack holds one sector more,
// which Base does not need).
TEST_F(PhotoCdFiles, PacksCutShortDoNotGiveBase) {
    // Base needs 768 * 512 * 3 / 2 = 589824 bytes, which is 288 sectors after the 96 that come
    // before it.
    const std::uintmax_t baseEnd = 384 * 2048;
    for (const char* name : {"landscape", "portrait"}) {
        const fs::path path = *dir_ / (std::string(name) + ".pcd");
        const auto size = fs::file_size(path);
        // Guarantees that baseEnd - 1 really shortens the file, since resize_file would otherwise
        // extend it.
        ASSERT_GE(size, baseEnd) << name;
        CImage whole;
        // The uncut pack must decode, or the failures below would say nothing about the cut.
        ASSERT_EQ(CPhotoCD::Read(Keep(Policy::WholeImage), &whole, path, 3), 0) << name;
        // For a pack of 385 sectors the first two cuts leave 394240 and 709632 bytes, both below
        // the 786432 that Base needs.
        for (const auto keep : {size / 2, size * 9 / 10, baseEnd - 1}) {
            const fs::path cut = *dir_ / (std::string(name) + "_cut.pcd");
            fs::copy_file(path, cut, fs::copy_options::overwrite_existing);
            fs::resize_file(cut, keep);
            CImage image;
            EXPECT_NE(CPhotoCD::Read(Keep(Policy::WholeImage), &image, cut, 3), 0)
                << name << " cut to " << keep << " of " << size << " bytes";
            EXPECT_TRUE(image.IsEmpty()) << name << " cut to " << keep;
        }
    }
}

TEST(PhotoCdRules, HostileFilesEndInTheirCodes) {
    struct Row {
        const char* name;
        int resolution, code;
    };
    // The last two rows read the same file. At resolution 1 the missing pixels give 7, while
    // resolution 4 is turned down with 17 before the reader looks at how much picture data there
    // is.
    const Row rows[] = {
        {"empty.pcd", 1, 7},           {"header_only.pcd", 1, 7},      {"no_signature.pcd", 1, 7},
        {"base16_past_end.pcd", 1, 7}, {"base16_past_end.pcd", 4, 17},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.resolution));
        CImage image;
        EXPECT_EQ(CPhotoCD::Read(Keep(Policy::FixedSize, 4096), &image, fs::path(PCD_TEST_DIR) / "fixtures" / row.name,
                                 row.resolution),
                  row.code);
        EXPECT_EQ(image.IsEmpty(), row.code != 0);
    }
}

TEST(PhotoCdRules, ResolutionTexts) {
    EXPECT_EQ(CPhotoCD::GetResolutionString(1), "Base/16 (192 x 128)");
    EXPECT_EQ(CPhotoCD::GetResolutionString(3), "Base (768 x 512)");
    // Each step doubles both sides, so the fifth is 192 * 16 by 128 * 16.
    EXPECT_EQ(CPhotoCD::GetResolutionString(5), "16Base (3072 x 2048)");
    // Out of range numbers give an empty text, not an error.
    EXPECT_EQ(CPhotoCD::GetResolutionString(0), "");
    EXPECT_EQ(CPhotoCD::GetResolutionString(6), "");
}

TEST_F(PhotoCdFiles, TheFrontReadsTheChosenResolution) {
    // The reader table is shared by the whole process, so it is emptied before registering and
    // again at the end to keep tests independent.
    lumivex::ImageReaders::Reset();
    lumivex::pcd::RegisterPhotoCdLibrary();
    const auto reader = lumivex::ImageReaders::Get(ImageFileType::kPhotoCd);
    ASSERT_TRUE(reader.read);
    CReadParam param;
    // 2 differs both from the fallback of 3 used without options and from the preview's 1, so the
    // 256 x 384 below shows that the chosen value reached the reader.
    param.SetPcdResolution(2);
    CImage image;
    lumivex::ImageReadRequest request;
    request.manager = Keep(Policy::WholeImage);
    request.image = &image;
    request.path = *dir_ / "portrait.pcd";
    request.param = &param;
    request.type = ImageFileType::kPhotoCd;
    ASSERT_EQ(reader.read(request), 0);
    EXPECT_EQ(image.GetWidth(), 256);
    EXPECT_EQ(image.GetHeight(), 384);
    lumivex::ImageReaders::Reset();
}

}  // namespace
