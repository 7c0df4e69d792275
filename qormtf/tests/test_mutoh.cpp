// CMutoh's interface, and the front's Mutoh read and save over it.
#include "qormtf/Mutoh.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorimg/ZylImage.h"
#include "qorios/FileFilters.h"
#include "qorios/FileIoUi.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include <fstream>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

// A manager kept for the whole run: an image holds its manager weakly.
std::shared_ptr<CVmManager> Keep(Policy policy, std::int64_t blockBytes = 4096) {
    // The static vector holds a strong reference until the process ends, so no image made in a
    // test loses its manager early. Each call adds a new manager and none is reused.
    static std::vector<std::shared_ptr<CVmManager>> managers;
    managers.push_back(lumivex::test::MakeManager(policy, blockBytes));
    return managers.back();
}

// Whether the image's history ends in this library's open step.
bool Recorded(const CImage& image) { return image.HistoryNode() && image.HistoryNode()->name() == "open_mutoh"; }

// The file on disk can be opened, so its reads get as far as the refusal, 17. The missing name
// beside it must give 3 instead, which shows that the two cases stay apart.
TEST(Mutoh, ReadsAndWriteAreRefusedWithoutAFile) {
    const auto dir = lumivex::test::MakeTempDir("mutoh");
    const fs::path path = dir / "frame.mtf";
    std::ofstream(path) << "not a known layout";
    const auto manager = Keep(Policy::WholeImage);
    struct Row {
        CMutoh::MUTOH_TYPE kind;
        const char* name;
    };
    for (const Row row : {Row{CMutoh::MUTOH_MTF, "out.mtf"}, Row{CMutoh::MUTOH_BIN, "out.bin"}}) {
        CImage image;
        EXPECT_EQ(CMutoh::Read(manager, &image, path, row.kind), 17);
        EXPECT_EQ(CMutoh::ReadHeader(&image, path, row.kind), 17);
        EXPECT_EQ(CMutoh::Read(manager, &image, dir / "missing.mtf", row.kind), 3);
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_FALSE(Recorded(image));
        // A real 4 x 3 frame, so that the refusal cannot be put down to an empty image.
        CImage frame(manager, DataTypeInt16, 4, 3, 1, 1.0, 0.0, false);
        EXPECT_EQ(CMutoh::Write(&frame, dir / row.name, row.kind), 17);
        // The refusal has to come before the output file is created, or a failed save would leave
        // an empty file behind.
        EXPECT_FALSE(fs::exists(dir / row.name));
    }
}

TEST(Mutoh, TheFrontShowsOneMessageForAReadAndASave) {
    std::vector<std::string> messages;
    lumivex::FileIoUi ui;
    // Records the text instead of opening a dialog, which lets the test count the messages and
    // compare their wording.
    ui.messageBox = [&messages](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return 1;
    };
    lumivex::SetFileIoUi(ui);
    // The first read below needs a front with no Mutoh reader, whatever ran earlier in this
    // process.
    lumivex::ImageReaders::Reset();
    const auto savedWriters = lumivex::GetFormatWriters();

    const auto dir = lumivex::test::MakeTempDir("mutoh-front");
    const fs::path path = dir / "frame.mtf";
    std::ofstream(path) << "not a known layout";
    const auto manager = Keep(Policy::WholeImage);
    // The front returns 0 although the read was refused, so the failure can be seen only in the
    // message and in the image that stays empty.
    const auto read = [&](int type) {
        CReadParam param;
        param.SetFileType(type);
        CImage image;
        EXPECT_EQ(CZylImageIO::ReadImageFile(manager, &image, path.string(), &param, 1, 0, 0, 0), 0);
        EXPECT_TRUE(image.IsEmpty());
    };
    // The message of a type whose library never registered: code 17's.
    read(ImageFileType::kMutohMtf);
    ASSERT_EQ(messages.size(), 1u);
    const std::string unsupported = messages[0];
    // From here the refusal comes from CMutoh::Read itself, and its message must equal the one
    // taken above from the unregistered type.
    lumivex::mutoh::RegisterMutohLibrary();
    ASSERT_TRUE(lumivex::ImageReaders::Get(ImageFileType::kMutohMtf).read);
    for (const int type : {ImageFileType::kMutohMtf, ImageFileType::kMutohBin}) {
        // Cleared for each type, so that the count of one below belongs to this read alone.
        messages.clear();
        read(type);
        ASSERT_EQ(messages.size(), 1u) << type;
        EXPECT_EQ(messages[0], unsupported);
    }
    // No writer is installed, so that the save dialog offers neither kind;
    // a save asked for by name ends in the one message all the same.
    EXPECT_FALSE(lumivex::GetFormatWriters().writeMutoh);
    EXPECT_FALSE(lumivex::CanWriteFileType(ImageFileType::kMutohMtf));
    EXPECT_EQ(lumivex::OfferedSaveFilter().find("Mutoh"), std::string::npos);
    EXPECT_EQ(lumivex::SaveNameRefusal("/d/a.mtf"), 3165);
    messages.clear();
    CZylImage frame(manager, DataTypeInt16, 4, 3, 1, 1.0, 0.0, false);
    const fs::path out = dir / "saved.mtf";
    EXPECT_EQ(CZylImageIO::WriteMutohFile(static_cast<CImage*>(&frame), out.string(), 1, 0), 0);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(fs::exists(out));
    // The one entry left is frame.mtf, so a temporary file dropped by the save would be caught
    // too.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // Writers, message box and readers are shared by the process and are put back for the tests
    // that follow.
    lumivex::SetFormatWriters(savedWriters);
    lumivex::SetFileIoUi({});
    lumivex::ImageReaders::Reset();
}

}  // namespace
