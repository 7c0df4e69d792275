// The CMrw reader: its container check on hand-built shells and
// damaged input, synthetic files of the camera's layout (make_camera_files.py)
// against the script's samples and LibRaw's tools, and real files when
// LUMIVEX_RAW_SAMPLES holds some.
#include "qormrw/Mrw.h"
#include "qormrw/MrwLibrary.h"

#include "qorraw/CameraRawReader.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorios/ImageReaders.h"

#include "CameraFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

namespace raw = lumivex::raw;
namespace oracle = lumivex::test::raw;

// Drives CMrw and the shared container check with fixtures that range from bare shells to whole
// camera files. Raw reads are compared with outside references, while the colour read is checked
// only for its planes and its history record. The reader registry is state shared by the process,
// so the registration test empties it again when it ends.
TEST(MrwContainer, IsCheckedBeforeLibRawLooks) {
    // The flag is the expected verdict of the container check alone; IsReadable must answer 0 for
    // all five, even for the shell that passes.
    const std::pair<const char*, bool> cases[] = {
        {"minolta.mrw", true}, {"not_minolta.mrw", false}, {"cfa_rggb.dng", false},
        {"pentax.pef", false}, {"empty.dng", false},
    };
    for (const auto& [name, container] : cases) {
        const auto file = oracle::Fixture(name);
        EXPECT_EQ(raw::IsCameraRawContainer(raw::RawContainer::Mrw, file), container) << name;
        // A shell holds no picture LibRaw can open, and no other maker's file
        // passes the container check.
        EXPECT_EQ(CMrw::IsReadable(file), 0) << name;
    }
}

TEST(MrwDamaged, GiveCodesAndNoRecord) {
    const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    for (const char* name : {"minolta.mrw", "empty.dng", "jpeg_renamed.dng", "missing.mrw"}) {
        CZylImage image;
        const int rc = CMrw::Read(m, &image, oracle::Fixture(name), 0, RawReadType::COLOR, nullptr);
        EXPECT_NE(rc, 0) << name;
        // An image without a history node passes, and so does a node of another name; only this
        // reader's own record would claim a read that failed.
        EXPECT_FALSE(image.HistoryNode() && image.HistoryNode()->name() == raw::MrwKind().record) << name;
        CZylImage preview;
        EXPECT_NE(CMrw::ReadViewImage(m, &preview, oracle::Fixture(name)), 0) << name;
    }
}

TEST(MrwSynthetic, MatchTheScriptAndLibRaw) {
    const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    for (const char* name : {"dimage7.mrw", "dimage_a1.mrw"}) {
        SCOPED_TRACE(name);
        const auto file = oracle::CameraFiles() / name;
        EXPECT_EQ(CMrw::IsReadable(file), 1);
        // The reader goes in as a lambda because the shared check supplies the manager and the
        // image itself. Raw type RAW with no dark frame keeps the comparison to the file's own
        // samples.
        oracle::CheckAgainstLibRaw(
            m, file,
            [](const auto& manager, CZylImage* image, const std::filesystem::path& f) {
                return CMrw::Read(manager, image, f, 0, RawReadType::RAW, nullptr);
            },
            oracle::CameraSample);
        // The header-only read gives raw-identify's size.
        CZylImage head;
        ASSERT_EQ(CMrw::ReadHeader(&head, file), 0);
        int w = 0, h = 0;
        // Text such as "3000 x 2000" fills both numbers and returns 2. A reworded or absent entry
        // fails here, which explains the size mismatches that would follow from the zeros.
        EXPECT_EQ(std::sscanf(oracle::RawIdentify(file)["Full size"].c_str(), "%d x %d", &w, &h), 2);
        EXPECT_EQ(head.GetWidth(), w);
        EXPECT_EQ(head.GetHeight(), h);
        // Developed in colour, with the reader's record.
        CZylImage colour;
        ASSERT_EQ(CMrw::Read(m, &colour, file, 0, RawReadType::COLOR, nullptr), 0);
        EXPECT_EQ(colour.GetPlanes(), 3);
        // Fatal on purpose, since the next line dereferences the node.
        ASSERT_TRUE(colour.HistoryNode());
        EXPECT_EQ(colour.HistoryNode()->name(), raw::MrwKind().record);
    }
}

TEST(MrwRealFiles, MatchUnprocessedRawAndRawIdentify) {
    oracle::CheckRealSamples(".mrw", [](const auto& m, CZylImage* image, const std::filesystem::path& file) {
        return CMrw::Read(m, image, file, 0, RawReadType::RAW, nullptr);
    });
}

TEST(MrwRegistration, TheFrontHasTheReaderOfType20) {
    lumivex::mrw::RegisterMrwLibrary();
    const auto reader = lumivex::ImageReaders::Get(20);
    // All four entries have to be set before one is called below; the assertion ends the test
    // otherwise.
    ASSERT_TRUE(reader.read && reader.readHeader && reader.readViewImage && reader.isReadable);
    EXPECT_EQ(reader.isReadable(oracle::Fixture("cfa_rggb.dng")), 0);
    lumivex::ImageReaders::Reset();
}

}  // namespace
