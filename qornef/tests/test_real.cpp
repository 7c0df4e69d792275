// Real Nikon files under LUMIVEX_RAW_SAMPLES (skipped without them): the
// mosaic against unprocessed_raw, the camera colours against dcraw_emu with
// the same settings, and the gains against LibRaw's cam_mul rearranged here.
#include "qornef/Nef.h"

#include "ChildProcess.h"
#include "RawOracles.h"
#include "RealSamples.h"

#include "qorcim/Header.h"
#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>
#include <libraw/libraw.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

namespace oracle = lumivex::test::raw;
using lumivex::nef::CNef;

// Each sample is read with RawReadType::RAW and handed back to CheckRealSamples, which does the
// comparing. The lambda returns the reader's code unchanged, so a failed read reaches that helper
// as well.
TEST(NefRealFiles, MosaicAgainstUnprocessedRaw) {
    oracle::CheckRealSamples(".nef", [](const auto& m, CZylImage* image, const std::filesystem::path& file) {
        return CNef::Read(m, image, file, 0, RawReadType::RAW, nullptr);
    });
}

TEST(NefRealFiles, CameraColourEqualsDcrawEmu) {
    const auto files = oracle::RealSamples(".nef");
    if (files.empty()) GTEST_SKIP() << "no .nef files under LUMIVEX_RAW_SAMPLES";
    // Made once, outside the loop, so the manager outlives each image read below.
    const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 20);
    for (const auto& file : files) {
        const auto dir = lumivex::test::MakeTempDir("nefreal");
        const auto copy = dir / file.filename();
        // dcraw_emu writes its result beside its input, so it works on a copy and the sample
        // folder stays untouched.
        std::filesystem::copy_file(file, copy);
        // -w takes the camera's white balance, -W turns off automatic brightening, -o 1 selects
        // sRGB and -6 writes 16 bits per sample. Brightening would scale the values and break the
        // exact comparison below.
        ASSERT_EQ(lumivex::test::RunChild({"/usr/bin/dcraw_emu", "-w", "-W", "-o", "1", "-6", copy.string()}).exit_code,
                  0);
        std::ifstream in(copy.string() + ".ppm", std::ios::binary);
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        // Exactly one whitespace byte separates the maximum from the pixels. Skipping more could
        // swallow pixel bytes that happen to look like whitespace.
        in.get();
        std::vector<unsigned char> bytes(std::size_t(w) * std::size_t(h) * 6);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        CZylImage image;
        ASSERT_EQ(CNef::Read(m, &image, file, 1, RawReadType::COLOR, nullptr), 0) << file;
        ASSERT_EQ(image.GetWidth(), w) << file;
        ASSERT_EQ(image.GetHeight(), h) << file;
        std::int64_t mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int p = 0; p < 3; ++p) {
                const auto* row =
                    reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr));
                for (int x = 0; x < w; ++x) {
                    // The PPM interleaves its colours while the image keeps one plane per colour.
                    // With w = 100, the green sample (p = 1) at x = 2, y = 1 starts at ((100 + 2)
                    // * 3 + 1) * 2 = 614.
                    const std::size_t at =
                        ((std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(p)) * 2;
                    // PPM stores 16-bit samples high byte first. A float holds each of these
                    // integers exactly, so plain inequality is a fair test, and the bool adds 0 or
                    // 1.
                    mismatches += row[x] != float((bytes[at] << 8) | bytes[at + 1]);
                }
            }
        EXPECT_EQ(mismatches, 0) << file;
    }
}

TEST(NefRealFiles, GainsAreCamMulRearranged) {
    const auto files = oracle::RealSamples(".nef");
    if (files.empty()) GTEST_SKIP() << "no .nef files under LUMIVEX_RAW_SAMPLES";
    const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 20);
    for (const auto& file : files) {
        LibRaw raw;
        ASSERT_EQ(raw.open_file(file.c_str()), LIBRAW_SUCCESS) << file;
        const float* c = raw.imgdata.color.cam_mul;
        // A fourth multiplier of zero means there is no separate second green, so the first one
        // stands in.
        const double r = c[0], g1 = c[1], b = c[2], g2 = c[3] > 0 ? c[3] : c[1];
        const std::string pattern = oracle::RawIdentify(file)["Filter pattern"].substr(0, 4);
        // The four gains follow the 2 x 2 cell in reading order. g1 is the green that shares a row
        // with red and g2 the one beside blue, so GRBG gives g1, r, then b, g2.
        std::map<std::string, std::array<double, 4>> cells = {
            {"RGGB", {r, g1, g2, b}}, {"GRBG", {g1, r, b, g2}}, {"BGGR", {b, g2, g1, r}}, {"GBRG", {g2, b, r, g1}}};
        // This must come before the lookup by operator[], which would insert four zero gains for
        // an unknown pattern.
        ASSERT_TRUE(cells.count(pattern)) << file << " " << pattern;
        CZylImage image;
        ASSERT_EQ(CNef::Read(m, &image, file, 0, RawReadType::RAW, nullptr), 0) << file;
        std::string model = image.GetHeader()->GetCameraModel();
        for (char& ch : model) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        auto want = cells[pattern];
        // The match is on the whole name, so a longer name such as "nikon d1x" keeps its gain.
        // Only the bottom right cell is halved.
        if (model == "nikon d1") want[3] /= 2;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(image.GetHeader()->GetWBShootingGainBayer(k), want[std::size_t(k)], 1e-6) << file << " " << k;
    }
}

}  // namespace
