// Real Fujifilm files under LUMIVEX_RAW_SAMPLES (skipped without them): the
// uncompressed and lossless mosaics against LibRaw's unprocessed_raw, and
// the development helper's full development against dcraw_emu with the same
// settings (both TIFFs read by our own TIFF reading).
#include "qorraf/Raf.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "RawOracles.h"
#include "RealSamples.h"
#include "TestSupport.h"

#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

namespace {

namespace oracle = lumivex::test::raw;

// Walks every sample file and demands exact equality between our float mosaic and LibRaw's integer
// samples, with no tolerance. A fatal assertion ends the whole test at that file, while a pixel
// mismatch is only recorded, so the later files still get compared.
TEST(RafRealFiles, MosaicAgainstUnprocessedRaw) {
    const auto files = oracle::RealSamples(".raf");
    if (files.empty()) GTEST_SKIP() << "no .raf files under LUMIVEX_RAW_SAMPLES";
    const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 20);
    int compared = 0;
    for (const auto& file : files) {
        if (CRaf::GetComponentType(file) != CRaf::COMPONENT_BAYER) continue;
        CZylImage image;
        const int rc = CRaf::Read(m, &image, file, 0, RawReadType::RAW, 0, nullptr);
        if (rc == 7) continue;  // lossy, or a body LibRaw cannot unpack
        ASSERT_EQ(rc, 0) << file;
        const auto theirs = oracle::UnprocessedRaw(file);
        // Only the area both decoders cover is compared, anchored at the top left, so a difference
        // in reported size is not itself a failure.
        const int w = std::min(image.GetWidth(), theirs.width), h = std::min(image.GetHeight(), theirs.height);
        // Without an overlap the loops would compare nothing and the file would pass with zero
        // mismatches.
        ASSERT_GT(w, 0) << file;
        // Counting first gives one failure line per file instead of one per differing pixel.
        std::int64_t mismatches = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row =
                reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, 0, false, false, nullptr));
            // The index steps by LibRaw's full row width, not by the clipped w: with 6000 samples
            // a row, x 5 in row 2 is sample 12005. Using w would shear the rows whenever the
            // widths differ.
            for (int x = 0; x < w; ++x)
                mismatches +=
                    row[x] != float(theirs.samples[std::size_t(y) * std::size_t(theirs.width) + std::size_t(x)]);
        }
        EXPECT_EQ(mismatches, 0) << file;
        ++compared;
    }
    // When each file was passed over by one of the two continues, nothing was checked, so the test
    // reports a skip rather than a pass.
    if (compared == 0) GTEST_SKIP() << "no Bayer RAF that LibRaw unpacks";
}

TEST(RafRealFiles, HelperFullDevelopmentAgainstDcrawEmu) {
    const auto files = oracle::RealSamples(".raf");
    if (files.empty()) GTEST_SKIP() << "no .raf files under LUMIVEX_RAW_SAMPLES";
    const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 20);
    const auto& file = files.front();
    const auto dir = lumivex::test::MakeTempDir("rafreal");
    // dcraw_emu writes its TIFF beside its input, so it is given a copy in the temporary directory
    // and the sample folder stays untouched.
    const auto copy = dir / file.filename();
    std::filesystem::copy_file(file, copy);
    const auto ours = dir / "ours.tiff";
    const auto r = lumivex::test::RunChild({QORRAX_PATH, file.string(), "0", "0", "256", "0", "53248", "53248", "53248",
                                            "0", "0", "53248", ours.string()});
    ASSERT_EQ(r.exit_code, 0);
    (void)lumivex::test::RunChild({"/usr/bin/dcraw_emu", "-w", "-W", "-o", "1", "-6", "-t", "0", "-T", copy.string()});
    CZylImage a, b;
    ASSERT_EQ(CRaf::ReadTiff(m, &a, ours, RawReadType::COLOR), 0);
    // The exit code of dcraw_emu is dropped above; if it wrote no TIFF, this read is where the
    // test stops.
    ASSERT_EQ(CRaf::ReadTiff(m, &b, copy.string() + ".tiff", RawReadType::COLOR), 0);
    // The loops below take their bounds from a alone and index b with them, so equal sizes must be
    // established first.
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < a.GetHeight(); ++y) {
            const auto* ra =
                reinterpret_cast<const float*>(a.GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr));
            const auto* rb =
                reinterpret_cast<const float*>(b.GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr));
            // Equality is exact here too, and the first differing sample ends the test, printing
            // its plane and x,y position.
            for (int x = 0; x < a.GetWidth(); ++x) ASSERT_EQ(ra[x], rb[x]) << p << " " << x << "," << y;
        }
}

}  // namespace
