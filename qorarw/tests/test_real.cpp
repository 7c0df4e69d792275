// Real Sony files under LUMIVEX_RAW_SAMPLES (skipped without them): the
// decoders' mosaic against LibRaw's unprocessed_raw over the common area.
// The block layout's curve scales differently by design, so there only the
// order of the values is compared.
#include "qorarw/ArwReader.h"

#include "RawOracles.h"
#include "RealSamples.h"

#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

namespace {

namespace oracle = lumivex::test::raw;

TEST(ArwRealFiles, MosaicAgainstUnprocessedRaw) {
    const auto files = oracle::RealSamples(".arw");
    if (files.empty()) GTEST_SKIP() << "no .arw files under LUMIVEX_RAW_SAMPLES";
    const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 20);
    for (const auto& file : files) {
        CZylImage image;
        const int rc = lumivex::arw::CArwReader::Read(m, &image, file, 0, RawReadType::RAW, nullptr);
        if (rc == 17) continue;  // a model without a pattern of its own
        ASSERT_EQ(rc, 0) << file;
        const auto theirs = oracle::UnprocessedRaw(file);
        const int w = std::min(image.GetWidth(), theirs.width), h = std::min(image.GetHeight(), theirs.height);
        ASSERT_GT(w, 0) << file;
        const bool curve = image.GetSourceType() == SourceTypeInt14;
        std::size_t same = 0, pairs = 0;
        for (int y = 0; y < h; y += 7)
            for (int x = 0; x + 1 < w; x += 13) {
                const auto* row =
                    reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, 0, false, false, nullptr));
                const float a = row[x];
                const int b = theirs.samples[std::size_t(y) * std::size_t(theirs.width) + std::size_t(x)];
                if (!curve) {
                    ASSERT_EQ(a, float(b)) << file << " " << x << "," << y;
                    continue;
                }
                // The order of two sites of the same colour agrees.
                const float a2 = row[x + 2 < w ? x + 2 : x];
                const int b2 =
                    theirs.samples[std::size_t(y) * std::size_t(theirs.width) + std::size_t(x + 2 < w ? x + 2 : x)];
                if (a == a2 || b == b2) continue;
                ++pairs;
                same += (a < a2) == (b < b2);
            }
        if (curve && pairs) {
            EXPECT_GE(double(same) / double(pairs), 0.99) << file;
        }
    }
}

}  // namespace
