// Canon previews on the generator's files (make_canon.py): every view image
// equals djpeg's decode of the embedded bytes, grey previews fill three
// equal planes, files without a JPEG answer 17, the progress sequence, and
// the CR2 maker-note gains and header of the same files.
#include "qorcrw/Crw.h"

#include "platform/RandomAccessFile.h"
#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorimg/ImgBayerToRgb.h"

#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Policy = CVmManager::AllocationPolicy;

// The function-local static runs the generator on the first call, and later calls get the same
// directory back. A failing generator is recorded as a non-fatal failure with its command, and the
// directory is returned all the same.
const std::filesystem::path& Made() {
    static const std::filesystem::path dir = [] {
        const auto d = lumivex::test::MakeTempDir("canon");
        const std::string cmd = std::string(LUMIVEX_PYTHON) + " " + CANON_GENERATOR + " " + d.string();
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "the generator failed: " << cmd;
        return d;
    }();
    return dir;
}

// djpeg's decode as (width, height, channels, samples).
struct Pnm {
    // The samples stay interleaved, as djpeg writes them. A width of zero marks a decode that
    // never started, which the caller's check on want.w stops.
    int w = 0, h = 0, c = 0;
    std::vector<std::uint8_t> v;
};

// The quotes keep a path with spaces in one shell argument. The output is collected whole first,
// because the text header and the binary samples share one stream.
Pnm Djpeg(const std::filesystem::path& jpg) {
    Pnm out;
    const std::string cmd = "djpeg -pnm '" + jpg.string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::string data;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) data.append(buf, n);
    pclose(p);
    std::istringstream in(data);
    std::string magic;
    int max = 0;
    in >> magic >> out.w >> out.h >> max;
    // One whitespace byte separates the maximum value from the samples. Formatted input would go
    // on skipping, and would lose leading samples that happen to equal a space or newline. After
    // this get(), tellg() is the offset of the first sample.
    in.get();
    out.c = magic == "P6" ? 3 : 1;
    const std::size_t at = std::size_t(in.tellg());
    out.v.assign(data.begin() + std::ptrdiff_t(at), data.end());
    return out;
}

class ProgressLog : public lumivex::msg::MessageTarget {
public:
    // Other messages are ignored. A code that carries no position stores -1, so codes and values
    // keep equal length and one index reads both.
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        codes.push_back(int(code));
        values.push_back(code == lumivex::PROGRESS_POS ? int(arg) : -1);
        return 0;
    }
    std::vector<int> codes, values;
};

TEST(CanonPreview, EqualsDjpegOfTheEmbeddedBytes) {
    const auto manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    for (const char* name : {"rgb.crw", "grey.crw", "rgb_mm.crw", "rgb.cr2", "grey.cr2", "rgb.cr3", "grey.cr3"}) {
        SCOPED_TRACE(name);
        const auto path = Made() / name;
        EXPECT_EQ(CCrw::IsReadViewImage(path, 0), 0);
        // The reference is a JPEG the generator saved beside the raw file, for example
        // rgb.crw.preview.jpg for rgb.crw.
        const Pnm want = Djpeg(Made() / (std::string(name) + ".preview.jpg"));
        ASSERT_GT(want.w, 0);
        ProgressLog log;
        CImage image;
        ASSERT_EQ(CCrw::ReadViewImage(manager, &image, path, log.handle(), "view", 0), 0);
        ASSERT_EQ(image.GetWidth(), want.w);
        ASSERT_EQ(image.GetHeight(), want.h);
        ASSERT_EQ(image.GetPlanes(), 3);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
        CVmImage* store = image.GetVmImage();
        // Mismatches are counted and checked once per image, so a bad decode gives one failure
        // instead of one per sample.
        int wrong = 0;
        for (int y = 0; y < want.h; ++y)
            for (int p = 0; p < 3; ++p) {
                const std::uint8_t* row = store->GetImageAdr(0, y, p, true, false, nullptr);
                for (int x = 0; x < want.w; ++x) {
                    // A grey reference has one channel, so the three planes are compared with the
                    // same sample, which proves them equal to each other too.
                    const int c = want.c == 1 ? 0 : p;
                    // The image is held by planes and the reference by pixels. With a width of 4
                    // and 3 channels, row 1, column 2, plane 1 is sample (1 * 4 + 2) * 3 + 1 = 19.
                    wrong +=
                        row[x] != want.v[(std::size_t(y) * std::size_t(want.w) + std::size_t(x)) * std::size_t(want.c) +
                                         std::size_t(c)];
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(image.GetOrgFileFormat(), CCrw::LoadText(CCrw::TEXT_VIEW_FORMAT, CCrw::GetCrwExtension(path)));
        // Progress: begin once, each new percentage once and rising to 100,
        // end once.
        ASSERT_GE(log.codes.size(), 3u);
        EXPECT_EQ(log.codes.front(), lumivex::PROGRESS_BEGIN);
        EXPECT_EQ(log.codes.back(), lumivex::PROGRESS_END);
        // Starting at -1 lets a first position of 0 pass the strict comparison below. It also
        // makes the final check for 100 fail when no position was sent.
        int last = -1, begins = 0, ends = 0;
        for (std::size_t i = 0; i < log.codes.size(); ++i) {
            begins += log.codes[i] == lumivex::PROGRESS_BEGIN;
            ends += log.codes[i] == lumivex::PROGRESS_END;
            if (log.codes[i] == lumivex::PROGRESS_POS) {
                EXPECT_GT(log.values[i], last);
                last = log.values[i];
            }
        }
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(last, 100);
    }
}

// The check and the read must give the same code. noprvw.cr3 does hold a thumbnail, as the locator
// test below shows, so 17 here also means that the thumbnail is not taken in place of the preview.
// A path that is missing or empty answers 3.
TEST(CanonPreview, FilesWithoutAJpegAnswer17) {
    const auto manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    for (const char* name : {"nojpeg.crw", "nojpeg.cr2", "noprvw.cr3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CCrw::IsReadViewImage(Made() / name, 0), 17);
        CImage image;
        EXPECT_EQ(CCrw::ReadViewImage(manager, &image, Made() / name, {}, nullptr, 0), 17);
    }
    EXPECT_EQ(CCrw::IsReadViewImage("/nonexistent.cr2", 0), 3);
    EXPECT_EQ(CCrw::IsReadViewImage("", 0), 3);
}

// The thumbnail form of the CR3 locator finds THMB's JPEG; the preview form
// of a file without PRVW finds nothing, and the chip size comes either way.
TEST(CanonPreview, Cr3LocatorsFindTheBoxesBytes) {
    struct Case {
        const char* name;
        int thumbnail;
        const char* bytes;  // the embedded JPEG, or none
    };
    const Case cases[] = {{"rgb.cr3", 0, "rgb.cr3.preview.jpg"},
                          {"rgb.cr3", 1, "rgb.cr3.thumbnail.jpg"},
                          {"noprvw.cr3", 1, "noprvw.cr3.thumbnail.jpg"},
                          {"noprvw.cr3", 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.thumbnail));
        lumivex::RandomAccessFile file;
        ASSERT_TRUE(file.Open(Made() / c.name));
        std::uint32_t offset = 0, size = 0;
        int chipW = 0, chipH = 0;
        // The locator returns 1 even when the wanted JPEG is absent. Absence shows as a size of 0,
        // so a caller has to look at the size before using the offset.
        ASSERT_EQ(CCrw::ReadViewImage_CR3(file, &offset, &size, &chipW, &chipH, c.thumbnail), 1);
        CImage header;
        // ReadHeader on the same file supplies the expected chip size. This runs before the case
        // without a JPEG is left, so that case is checked as well.
        ASSERT_EQ(CCrw::ReadHeader(&header, Made() / c.name, {}, nullptr, 0), 0);
        EXPECT_EQ(chipW, header.GetOrgWidth());
        EXPECT_EQ(chipH, header.GetOrgHeight());
        if (!c.bytes) {
            EXPECT_EQ(size, 0u);
            continue;
        }
        std::ifstream in(Made() / c.bytes, std::ios::binary);
        const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string got(size, '\0');
        ASSERT_EQ(file.ReadAt(offset, got.data(), size), size);
        // Comparing inside EXPECT_TRUE keeps the binary JPEG data out of the failure message.
        EXPECT_TRUE(got == want);
    }
}

TEST(CanonPreview, ReadOnlyFileGivesAnUnsaveableView) {
    const auto manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    // The permissions are changed on a copy, because rgb.crw is shared through Made() and has to
    // stay writable for the second half of this test.
    const auto copy = Made() / "readonly.crw";
    std::filesystem::copy_file(Made() / "rgb.crw", copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0444);
    CImage image;
    ASSERT_EQ(CCrw::ReadViewImage(manager, &image, copy, {}, nullptr, 0), 0);
    // root may write anything; the flag follows what the user may do.
    EXPECT_EQ(image.IsSaveableFile(), ::access(copy.c_str(), W_OK) == 0);
    CImage writable;
    ASSERT_EQ(CCrw::ReadViewImage(manager, &writable, Made() / "rgb.crw", {}, nullptr, 0), 0);
    EXPECT_TRUE(writable.IsSaveableFile());
}

// The gains follow the letters of the pattern passed in: for GRBG they are G 1.0, R 2.0, B 1.6 and
// G 1.0. The call reports success as 1, whereas ReadHeader reports it as 0.
TEST(CanonFiles, Cr2GainsAndHeaderOfTheGeneratedFiles) {
    double g[4];
    ASSERT_EQ(CCrw::GetWBGainFile(Made() / "rgb.cr2", BayerCFA::GRBG, g), 1);
    const double want[4] = {1.0, 2.0, 1.6, 1.0};
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(g[k], want[k]) << k;
    CImage image;
    EXPECT_EQ(CCrw::ReadHeader(&image, Made() / "rgb.cr2", {}, nullptr, 0), 0);
    EXPECT_EQ(image.GetHeader()->GetCameraModel(), "Canon EOS 80D");
    CImage crw;
    EXPECT_EQ(CCrw::ReadHeader(&crw, Made() / "rgb_mm.crw", {}, nullptr, 0), 0);
    EXPECT_EQ(crw.GetHeader()->GetCameraModel(), "Canon EOS 10D");
    EXPECT_EQ(crw.GetHeader()->GetISO(), 100);
}

}  // namespace
