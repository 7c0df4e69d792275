// Camera files under LUMIVEX_RAW_SAMPLES (skipped without them): the CRW
// and CR2 mosaic against unprocessed_raw's visible area with raw-identify's
// pattern; the shooting facts against dcraw's; the CR3 mosaic against
// unprocessed_raw at the trim rectangle, which lies inside LibRaw's visible
// area and has its pattern at the origin.
#include "qorcrw/CR3Container.h"
#include "qorcrw/Crw.h"

#include "RawOracles.h"
#include "RealSamples.h"

#include "platform/RandomAccessFile.h"
#include "qorcim/Header.h"
#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

namespace oracle = lumivex::test::raw;
using Policy = CVmManager::AllocationPolicy;

// Gives CCrw::Read the three-argument form that CheckRealSamples calls, with the read type fixed
// to RAW. The return code is passed through, so the tests below can tell 0 from 25.
int ReadRaw(const std::shared_ptr<CVmManager>& m, CZylImage* image, const std::filesystem::path& file) {
    return CCrw::Read(m, image, file, 0, RawReadType::RAW, nullptr, {}, nullptr);
}

TEST(CanonRealFiles, Cr2AndCrwMosaicAgainstUnprocessedRaw) {
    oracle::CheckRealSamples(".cr2", ReadRaw);
    oracle::CheckRealSamples(".crw", ReadRaw);
}

// "1/250.0 sec" or "2.0 sec" of dcraw -i -v, in seconds.
double Seconds(const std::string& text) {
    // Text counts as a fraction when both numbers are read: "1/250.0 sec" gives 1 / 250 = 0.004.
    // "2.0 sec" yields one number, so atof reads it as 2.0 and stops at the space.
    double a = 0, b = 1;
    if (std::sscanf(text.c_str(), "%lf/%lf", &a, &b) == 2) return a / b;
    return std::atof(text.c_str());
}

TEST(CanonRealFiles, ShootingFactsAgreeWithDcraw) {
    std::vector<std::filesystem::path> files;
    for (const char* ext : {".cr2", ".cr3", ".crw"})
        for (const auto& f : oracle::RealSamples(ext)) files.push_back(f);
    if (files.empty()) GTEST_SKIP() << "no Canon files under LUMIVEX_RAW_SAMPLES";
    const auto m = lumivex::test::MakeManager(Policy::WholeImage, 1 << 20);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::map<std::string, std::string> dcraw;
        {
            // Each report line is split at its first colon followed by a space, so "ISO speed:
            // 100" is stored under "ISO speed" as "100". Lines without that separator are dropped,
            // and emplace keeps the first value when a name repeats.
            std::istringstream in(lumivex::test::RunChild({"/usr/bin/dcraw", "-i", "-v", file.string()}).out);
            for (std::string line; std::getline(in, line);) {
                const auto colon = line.find(": ");
                if (colon != std::string::npos) dcraw.emplace(line.substr(0, colon), line.substr(colon + 2));
            }
        }
        if (!dcraw.count("ISO speed")) continue;  // a body dcraw does not know
        CZylImage image;
        const int rc = ReadRaw(m, &image, file);
        if (rc == 25) continue;  // a CR3 body LibRaw cannot decode
        ASSERT_EQ(rc, 0);
        const CHeader* h = image.GetHeader();
        EXPECT_EQ(h->GetISO(), std::atoi(dcraw["ISO speed"].c_str()));
        double exptime = 0;
        ASSERT_TRUE(h->GetHeaderDouble("EXPTIME", exptime));
        // Seconds written with two decimals can be off by 0.005, as when 0.004 becomes 0.00. The
        // tolerance lies just above that.
        EXPECT_NEAR(exptime, Seconds(dcraw["Shutter"]), 0.006);
        tagFRational f;
        h->GetExposureFNumber(&f);
        const std::string aperture = dcraw["Aperture"];
        // The prefix is asserted because the next line skips two characters unseen: "f/5.6" is
        // read from the 5.
        ASSERT_EQ(aperture.rfind("f/", 0), 0u) << aperture;
        // A reference with one decimal may be 0.05 away from the exact ratio, so the limit sits
        // slightly above that.
        EXPECT_NEAR(f.numerator / f.denominator, std::atof(aperture.c_str() + 2), 0.051);
    }
}

TEST(CanonRealFiles, Cr3MosaicAtTheTrimRectangle) {
    const auto files = oracle::RealSamples(".cr3");
    if (files.empty()) GTEST_SKIP() << "no .cr3 files under LUMIVEX_RAW_SAMPLES";
    const auto m = lumivex::test::MakeManager(Policy::WholeImage, 1 << 20);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        CZylImage image;
        const int rc = ReadRaw(m, &image, file);
        if (rc == 25) continue;  // a body LibRaw 0.20 cannot decode
        ASSERT_EQ(rc, 0);
        lumivex::RandomAccessFile f;
        ASSERT_TRUE(f.Open(file));
        // The container is parsed here apart from ReadRaw, to learn the full sensor size and the
        // trim. The file pointer must be set before Analyze(), and the boxes are looked up after
        // it.
        CCR3ReadImage cr3;
        cr3.SetCFilePointer(&f, file);
        ASSERT_EQ(cr3.Analyze(), 1);
        CCR3Box* box = nullptr;
        ASSERT_TRUE(cr3.FindFirstBox("CMP1", &box, cr3.GetKindBox(CCR3ReadImage::CR3_RAW_BIG)));
        // The cast itself checks nothing. It relies on the search having asked for a CMP1 box and
        // on the assertion that one was found.
        const auto& cmp1 = static_cast<const CCR3CMP1Box&>(*box);
        lumivex::Rect trim;
        ASSERT_TRUE(cr3.GetTrimRect({int(cmp1.imageWidth), int(cmp1.imageHeight)}, &trim));
        // The trim's four values are used as margins and not as coordinates. A full width of 6000
        // with left 100 and right 20 leaves 5880.
        EXPECT_EQ(image.GetWidth(), int(cmp1.imageWidth) - trim.left - trim.right);
        EXPECT_EQ(image.GetHeight(), int(cmp1.imageHeight) - trim.top - trim.bottom);

        // LibRaw's visible area holds the trim rectangle.
        const auto dir = lumivex::test::MakeTempDir("cr3real");
        // unprocessed_raw puts its .pgm next to its input, so it is given a copy in a temporary
        // directory and the sample folder stays as it was.
        const auto copy = dir / file.filename();
        std::filesystem::copy_file(file, copy);
        const auto report = lumivex::test::RunChild({"/usr/bin/unprocessed_raw", copy.string()}).out;
        const auto [top, left] = oracle::Margins(report);
        auto id = oracle::RawIdentify(file);
        int visW = 0, visH = 0;
        ASSERT_EQ(std::sscanf(id["Image size"].c_str(), "%d x %d", &visW, &visH), 2) << id["Image size"];
        EXPECT_GE(trim.left, left);
        EXPECT_GE(trim.top, top);
        EXPECT_LE(trim.left + image.GetWidth(), left + visW);
        EXPECT_LE(trim.top + image.GetHeight(), top + visH);
        // The colour pattern repeats every two columns and rows. An even distance between the two
        // origins keeps the same colour at each corner, whereas one odd column would turn RGGB
        // into GRBG.
        EXPECT_EQ((trim.left - left) % 2, 0);
        EXPECT_EQ((trim.top - top) % 2, 0);
        ASSERT_TRUE(image.GetHeader()->GetCFAPattern());
        // Four letters describe one 2 by 2 cell, which is enough to compare the patterns.
        EXPECT_EQ(lumivex::CFAPatternName(*image.GetHeader()->GetCFAPattern()), id["Filter pattern"].substr(0, 4));

        // The samples are unprocessed_raw's at the rectangle.
        std::ifstream in(copy.string() + ".pgm", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const oracle::Pgm whole = oracle::ParsePgm(s.str());
        // Both bounds are asserted before the loop, since it reads the larger picture at an offset
        // of the trim's left and top.
        ASSERT_GE(whole.width, trim.left + image.GetWidth());
        ASSERT_GE(whole.height, trim.top + image.GetHeight());
        std::int64_t wrong = 0;
        for (int y = 0; y < image.GetHeight(); ++y) {
            // The stored samples are floats. A float holds whole numbers up to 2^24 exactly, so
            // 16-bit samples can be compared without a tolerance.
            const auto* row =
                reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, 0, false, false, nullptr));
            for (int x = 0; x < image.GetWidth(); ++x) wrong += row[x] != whole.at(x + trim.left, y + trim.top);
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
