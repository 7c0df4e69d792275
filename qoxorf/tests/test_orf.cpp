// The COrf reader where no file of its camera can be made: its container
// check on hand-built shells and damaged input, and real files when
// LUMIVEX_RAW_SAMPLES holds some.
#include "qoxorf/Orf.h"

#include "qorraw/CameraRawReader.h"

#include "qorcim/ImageHistoryNode.h"

#include "RealSamples.h"

#include <gtest/gtest.h>

namespace {

namespace raw = lumivex::raw;
namespace oracle = lumivex::test::raw;

TEST(OrfContainer, IsCheckedBeforeLibRawLooks) {
    const std::pair<const char*, bool> cases[] = {
        {"olympus_ro.orf", true}, {"olympus_rs.orf", true}, {"tiff42.orf", false},
        {"cfa_rggb.dng", false},  {"pentax.pef", false},    {"empty.dng", false},
    };
    for (const auto& [name, container] : cases) {
        const auto file = oracle::Fixture(name);
        EXPECT_EQ(raw::IsCameraRawContainer(raw::RawContainer::Orf, file), container) << name;
        // A shell holds no picture LibRaw can open, and no other maker's file
        // passes the container check.
        EXPECT_EQ(COrf::IsReadable(file), 0) << name;
    }
}

TEST(OrfDamaged, GiveCodesAndNoRecord) {
    const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    for (const char* name : {"olympus_ro.orf", "empty.dng", "jpeg_renamed.dng", "missing.orf"}) {
        CZylImage image;
        const int rc = COrf::Read(m, &image, oracle::Fixture(name), 0, RawReadType::COLOR, nullptr);
        EXPECT_NE(rc, 0) << name;
        EXPECT_FALSE(image.HistoryNode() && image.HistoryNode()->name() == raw::OrfKind().record) << name;
        CZylImage preview;
        EXPECT_NE(COrf::ReadViewImage(m, &preview, oracle::Fixture(name)), 0) << name;
    }
}

TEST(OrfRealFiles, MatchUnprocessedRawAndRawIdentify) {
    oracle::CheckRealSamples(".orf", [](const auto& m, CZylImage* image, const std::filesystem::path& file) {
        return COrf::Read(m, image, file, 0, RawReadType::RAW, nullptr);
    });
}

}  // namespace
