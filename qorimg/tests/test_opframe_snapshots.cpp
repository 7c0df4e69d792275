// Snapshot files: saved through "save_fits", valid FITS with the image's
// pixels, attached to the head node; crafted node ids and links planted in
// the folder write and delete nothing outside it.
#include "ChildProcess.h"
#include "TestSupport.h"
#include "ZylTestSupport.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImageSnapshotRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorfts/Fits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#ifndef LUMIVEX_PYTHON
// Used when the build does not name an interpreter. The script path, LUMIVEX_CHECK_SNAPSHOT, has
// no such fallback here.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace lumivex {

// Lets the fixture drop the manager instance, and with it the "save_fits" entry that refers to the
// fixture.
struct ImageProcSpecificationManagerTestAccess {
    static void Reset() { ImageProcSpecificationManager::ResetInstance(); }
};

}  // namespace lumivex

namespace {

using namespace lumivex;
namespace fs = std::filesystem;
using Manager = ImageProcSpecificationManager;
using Policy = CVmManager::AllocationPolicy;
using R = ImageProcExecResult;
using zyltest::MakeImage;
using zyltest::MakeManager;
using zyltest::Read;

// The snapshot registry is given only a folder and writes its files through the "save_fits"
// operation that SetUp registers. Tests can therefore count writes in saves, look for stray files
// in work, and use its sibling outside to detect access beyond the folder.
class Snapshots : public ::testing::Test {
protected:
    void SetUp() override {
        ImageProcSpecificationManagerTestAccess::Reset();
        Manager::SetVmManager(m);
        // The FITS writer until the operation catalogue registers its own.
        Manager::Instance().add_save_image("save_fits", [this](CZylImage* image, const fs::path& path) {
            // Counted before the write is tried, so 0 means that the writer was not called at all,
            // not merely that it failed.
            ++saves;
            return CFits::Write(image, path, 0) == 0 ? R::Success : R::UnexpectedImage;
        });
        fs::create_directories(work);
        fs::create_directories(outside);
    }
    void TearDown() override {
        // The registered lambda holds this, so it has to go before the fixture is destroyed.
        ImageProcSpecificationManagerTestAccess::Reset();
        Manager::SetVmManager(nullptr);
    }

    // Builds a 9 by 7 image with three planes whose history is one node without a parent. An empty
    // id keeps the one the node already has.
    std::unique_ptr<CZylImage> Image(const std::string& id) {
        auto image = MakeImage(m, 9, 7, 3, 5);
        image->History() = ZylImageProcHistory::create(
            std::make_shared<UnaryProcessingNode>("step", nullptr, ImageParameters(), nullptr));
        if (!id.empty()) image->HistoryNode()->set_uuid(id);
        return image;
    }

    // Counts direct entries of any sort, links and folders included, without descending.
    std::size_t Entries(const fs::path& folder) {
        std::size_t n = 0;
        for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
        return n;
    }

    std::shared_ptr<CVmManager> m = MakeManager(Policy::WholeImage);
    // Has to be declared before work and outside, which are initialized from it in declaration
    // order.
    fs::path root = test::MakeTempDir("snapshots");
    fs::path work = root / "work";
    fs::path outside = root / "outside";
    int saves = 0;
};

TEST_F(Snapshots, SavedFilesAreValidFitsWithThePixels) {
    ImageSnapshotRegistry registry(work);
    auto image = Image("");
    const std::string id = image->HistoryNode()->uuid();
    // The file name is built from this id, and an id that is not a valid key is never written.
    ASSERT_TRUE(ImageSnapshotRegistry::IsSnapshotKey(id)) << id;
    registry.RegisterImage(image.get());
    const fs::path file = work / (id + ".fits");
    ASSERT_TRUE(fs::is_regular_file(file));
    ASSERT_EQ(registry.snapshots().size(), 1u);
    const auto snapshot = image->HistoryNode()->snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->name(), "open_fits");
    EXPECT_TRUE(snapshot->is_volatile());
    EXPECT_TRUE(snapshot->has_digest());

    const test::ChildResult verify = test::RunChild({"/usr/bin/fitsverify", "-q", file.string()});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
    const auto samples = Read(*image);
    const fs::path raw = root / "pixels.f32";
    // Dumps 189 raw floats, 756 bytes, for the script to compare with. The temporary stream closes
    // at the end of the statement, so the data is on file before the child process starts.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    const test::ChildResult check =
        test::RunChild({LUMIVEX_PYTHON, LUMIVEX_CHECK_SNAPSHOT, file.string(), raw.string(), "9", "7", "3"});
    EXPECT_EQ(check.exit_code, 0) << check.out;

    // Registering the same head again rewrites the one file.
    auto twin = Image(id);
    // A different image object with the same head id, which shows that entries are keyed by the id
    // and not by the image.
    registry.RegisterImage(twin.get());
    EXPECT_EQ(registry.snapshots().size(), 1u);
    EXPECT_EQ(Entries(work), 1u);

    // Copies the list of entries, not the files, so both registries now refer to the same file.
    ImageSnapshotRegistry copy(registry);
    registry.UnregisterImage(image.get());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(registry.snapshots().empty());
    EXPECT_TRUE(image->HistoryNode()->snapshot());  // the node keeps it
    EXPECT_EQ(copy.snapshots().size(), 1u);
    copy.Cleanup();  // the file is gone already: no error
    EXPECT_TRUE(copy.snapshots().empty());

    // Without a head nothing is written.
    auto bare = MakeImage(m, 4, 4, 1, 1);
    // Leaves the image without a head node, and so without an id to name a file.
    bare->History().reset();
    registry.RegisterImage(bare.get());
    registry.UnregisterImage(bare.get());
    EXPECT_EQ(Entries(work), 0u);
}

TEST_F(Snapshots, CraftedIdsAndPlantedLinksTouchNothingOutside) {
    ImageSnapshotRegistry registry(work);
    const fs::path victim = outside / "victim.fits";
    std::ofstream(victim) << "keep";
    // In turn: a relative path to the victim, its full path, a path to a new file, upper-case
    // digits, an empty id, and a last group one digit short. With ".fits" added, the first two
    // would name the victim itself.
    for (const std::string& id :
         std::vector<std::string>{"../outside/victim", (outside / "victim").string(), "../x",
                                  "0123ABCD-0000-0000-0000-000000000000", "", "0123abcd-0000-0000-0000-00000000000"}) {
        auto image = Image("x");
        // Set here and not through Image(), which ignores an empty id and would leave a valid one
        // in place.
        image->HistoryNode()->set_uuid(id);
        saves = 0;
        registry.RegisterImage(image.get());
        EXPECT_EQ(saves, 0) << id;
        // Unregistering deletes files, so it has to refuse these ids too. The victim's content is
        // checked at the end.
        registry.UnregisterImage(image.get());
    }
    EXPECT_TRUE(registry.snapshots().empty());
    EXPECT_EQ(Entries(work), 0u);

    // A link planted under a snapshot's name: no write through it, and
    // cleaning up removes the link itself, never its target.
    const std::string id = "0123abcd-0000-4000-8000-000000000001";
    fs::create_symlink(victim, work / (id + ".fits"));
    auto image = Image(id);
    registry.RegisterImage(image.get());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(registry.snapshots().empty());

    // A registered entry whose file was replaced by a link and a folder.
    const std::string id2 = "0123abcd-0000-4000-8000-000000000002";
    const std::string id3 = "0123abcd-0000-4000-8000-000000000003";
    auto second = Image(id2);
    auto third = Image(id3);
    registry.RegisterImage(second.get());
    registry.RegisterImage(third.get());
    ASSERT_EQ(registry.snapshots().size(), 2u);
    // The old file has to go first, because a link cannot be created over an existing name.
    fs::remove(work / (id2 + ".fits"));
    fs::create_symlink(outside, work / (id2 + ".fits"));
    fs::remove(work / (id3 + ".fits"));
    fs::create_directory(work / (id3 + ".fits"));
    // Makes the folder non-empty, so a recursive delete would show up as a missing file.
    std::ofstream(work / (id3 + ".fits") / "inner") << "keep";
    registry.Cleanup();
    EXPECT_TRUE(registry.snapshots().empty());
    // symlink_status looks at the link itself, where a plain exists(path) would follow it and
    // answer for the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / (id2 + ".fits"))));  // the link went
    EXPECT_TRUE(fs::is_regular_file(victim));
    EXPECT_TRUE(fs::is_directory(outside));
    EXPECT_TRUE(fs::is_regular_file(work / (id3 + ".fits") / "inner"));  // folders stay
    std::ifstream in(victim);
    std::string text;
    in >> text;
    // Had the victim been overwritten or truncated through a link, the word read back would
    // differ.
    EXPECT_EQ(text, "keep");
}

}  // namespace
