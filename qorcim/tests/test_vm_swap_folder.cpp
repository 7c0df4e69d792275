// Where the swap file goes, and what the start-up clean-up may delete: only
// crash leftovers of this user's swap folder, never another instance's.
#include "VmTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Makes missing parent folders first, since ofstream does not create them. An existing file is cut
// to the one byte written here.
void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// A name is swept when the whole of it is "~QO", at least one character, then ".tmp", in exactly
// this case. "~QO..tmp" qualifies because its middle is a single dot; "~QO.tmp" has nothing in the
// middle and stays.
TEST(VmSwapFolder, CleanUpDeletesLeftoversOfThePrivateFolderOnly) {
    const fs::path folder = lumivex::platform::PrivateSwapFolder();
    const fs::path elsewhere = lumivex::test::MakeTempDir("shared-temp");
    Touch(elsewhere / "~QO1A2B.tmp");  // the shared temporary folder is never swept
    Touch(elsewhere / "outside");

    struct Entry {
        const char* name;
        bool removed;
    };
    const Entry files[] = {
        {"~QO1A2B.tmp", true}, {"~QOx.tmp", true},       {"~QOab.cd.tmp", true}, {"~QO.tmp", false},
        {"keep.tmp", false},   {"~QO12.tmp.bak", false}, {"x~QO12.tmp", false},  {"~qo12.tmp", false},
        {"~QO..tmp", true},    {"~QOa\nb.tmp", false},  // "." matches no line terminator
    };
    for (const Entry& e : files) Touch(folder / e.name);
    // The directory and the link have matching names, so only their kind can spare them: the sweep
    // takes regular files and does not follow links.
    fs::create_directory(folder / "~QOdir.tmp");
    fs::create_symlink(elsewhere / "outside", folder / "~QOlink.tmp");

    CVmManager::DeleteAllSwapFiles(*CVmManagerConfiguration::DefaultConfiguration());

    for (const Entry& e : files) EXPECT_EQ(fs::exists(folder / e.name), !e.removed) << e.name;
    EXPECT_TRUE(fs::is_directory(folder / "~QOdir.tmp"));
    // is_symlink looks at the link itself, whereas exists would follow it to its target.
    EXPECT_TRUE(fs::is_symlink(folder / "~QOlink.tmp"));
    EXPECT_TRUE(fs::exists(elsewhere / "outside"));
    EXPECT_TRUE(fs::exists(elsewhere / "~QO1A2B.tmp"));
    // The private folder is not a temporary one of this test, so the survivors are removed by
    // hand. remove_all deletes the link, not the file it points to.
    for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
}

TEST(VmSwapFolder, PrivateFolderIsMadeForTheUserAlone) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    // Copied at once, because the setenv below may invalidate the text that getenv points to.
    const std::string previous = saved ? saved : "";
    const fs::path cache = lumivex::test::MakeTempDir("cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // Has to be asked for between the two setenv calls, while the variable points to the test's
    // own folder.
    const fs::path folder = lumivex::platform::PrivateSwapFolder();
    setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    EXPECT_EQ(folder, cache / "lumivex" / "swap");
    // The mask drops bits outside the nine access bits, such as set-group-ID, so only owner, group
    // and other rights are compared. Both created levels must be closed to group and others.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(cache / "lumivex").permissions() & fs::perms::all, fs::perms::owner_all);
}

// Creating the manager sweeps the configured folder and opens the swap file there. Since that file
// has no name, it shows up only as an open file while the folder looks empty.
TEST(VmSwapFolder, ConfiguredFolderHoldsTheNamelessSwapFile) {
    const fs::path drive = lumivex::test::MakeTempDir("vmdrive");
    Touch(drive / "~QOold.tmp");
    auto config = vmtest::TinyConfiguration(1);
    config->vm_drive = drive.string();
    {
        const auto manager = CVmManagerImpl::Create(std::move(config));
        EXPECT_EQ(manager->GetVmStatus().swap_drive, drive.string());
        EXPECT_EQ(manager->GetVmStatus().swap_folder, drive.string());
        ASSERT_TRUE(manager->HasSwapFile());
        EXPECT_TRUE(fs::is_empty(drive));  // the leftover is gone, the swap file has no name
        EXPECT_EQ(vmtest::OpenFilesIn(drive), 1);

        // 4096 x 1024 bytes are four times the memory allowed, so the pattern survives only if
        // blocks go out to the swap file and come back intact.
        CVmImage image(manager, 8, 4096, 1024, 1);  // 4 MB in 1 MB of memory
        vmtest::FillPattern(image, 9);
        EXPECT_EQ(vmtest::FirstBadLine(image, 9), -1);
    }
    // Leaving the scope destroys the image first and then the manager, which closes the swap file.
    EXPECT_EQ(vmtest::OpenFilesIn(drive), 0);
    EXPECT_TRUE(fs::is_empty(drive));
}

// An unusable folder is not an error: creation succeeds, the drive is reported as empty and the
// private folder is used instead.
TEST(VmSwapFolder, UnfitConfiguredFolderIsIgnored) {
    auto config = vmtest::TinyConfiguration(1);
    config->vm_drive = "/nonexistent/lumivex-swap";
    const auto manager = CVmManagerImpl::Create(std::move(config));
    EXPECT_EQ(manager->GetVmStatus().swap_drive, "");
    EXPECT_EQ(manager->GetVmStatus().swap_folder, lumivex::platform::PrivateSwapFolder().string());
}

// A configured folder that is the root of a file system gets numbered swap
// folders; a machine that says so stands in for a real mount point.
class VmVolumeRoot : public ::testing::Test {
protected:
    // Managers made here share one volume and one system, so they act as several instances on the
    // same root.
    std::shared_ptr<CVmManagerImpl> Make() {
        auto config = vmtest::TinyConfiguration(1);
        config->vm_drive = volume.string();
        return CVmManagerImpl::Create(std::move(config), system);
    }
    // A plain temporary folder; `drive_root` below makes the manager treat it as the root of a
    // volume.
    fs::path volume = lumivex::test::MakeTempDir("volume");
    std::shared_ptr<vmtest::FakeSystem> system = [] {
        auto s = std::make_shared<vmtest::FakeSystem>();
        s->drive_root = true;
        s->real_swap_file = true;
        return s;
    }();
};

TEST_F(VmVolumeRoot, NumberedFoldersAreMadeAndSweptUnlessInUse) {
    Touch(volume / "~QO.000" / "~QOa.tmp");
    Touch(volume / "~QO.000" / "notes.txt");  // keeps ~QO.000 from being removed
    Touch(volume / "~QO.005" / "~QOb.tmp");
    Touch(volume / "~QOx" / "~QOc.tmp");  // not a numbered folder name
    Touch(volume / "~QOd.tmp");           // files on the root itself are left

    auto first = Make();
    EXPECT_EQ(first->GetVmStatus().swap_folder, (volume / "~QO.001").string());
    EXPECT_EQ(first->GetVmStatus().swap_drive, volume.string());
    EXPECT_FALSE(fs::exists(volume / "~QO.000" / "~QOa.tmp"));
    EXPECT_TRUE(fs::exists(volume / "~QO.000" / "notes.txt"));
    EXPECT_FALSE(fs::exists(volume / "~QO.005"));
    EXPECT_TRUE(fs::exists(volume / "~QOx" / "~QOc.tmp"));
    EXPECT_TRUE(fs::exists(volume / "~QOd.tmp"));
    EXPECT_EQ(vmtest::OpenFilesIn(volume / "~QO.001"), 1);

    // A second instance leaves the first one's (empty) folder alone.
    auto second = Make();
    // ~QO.005 was removed once empty, so an empty ~QO.001 survives only because the sweep sees
    // that it is in use.
    EXPECT_TRUE(fs::is_directory(volume / "~QO.001"));
    EXPECT_EQ(second->GetVmStatus().swap_folder, (volume / "~QO.002").string());

    // Drops the last reference, so the manager is destroyed here and takes its own folder with it,
    // but not the other one's.
    first.reset();
    EXPECT_FALSE(fs::exists(volume / "~QO.001"));
    EXPECT_TRUE(fs::is_directory(volume / "~QO.002"));
    second.reset();
    EXPECT_FALSE(fs::exists(volume / "~QO.002"));
}

// Takes all numbers from 000 to 999. The "keep" file does not match the swept names, so no folder
// can be emptied and freed.
TEST_F(VmVolumeRoot, NoFreeNumberMeansDiskFull) {
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "~QO.%03d", i);
        Touch(volume / name / "keep");
    }
    // Caught by hand rather than with EXPECT_THROW, because the text with the volume's path is
    // compared too.
    try {
        Make();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Disk full: " + volume.string());
    }
}

// A path that does not exist gives false from both functions rather than an error. A regular file
// is refused as well, although the folder it lies in is accepted.
TEST(VmVolumes, MountRootsAndSwapCapableFolders) {
    const fs::path dir = lumivex::test::MakeTempDir("plain");
    EXPECT_TRUE(lumivex::platform::IsMountRoot("/"));
    EXPECT_TRUE(lumivex::platform::IsMountRoot("/proc"));
    EXPECT_FALSE(lumivex::platform::IsMountRoot(dir));
    EXPECT_FALSE(lumivex::platform::IsMountRoot("/nonexistent/lumivex"));
    EXPECT_TRUE(lumivex::platform::IsLocalFixedVolume(dir));
    EXPECT_FALSE(lumivex::platform::IsLocalFixedVolume("/nonexistent/lumivex"));
    Touch(dir / "file");
    EXPECT_FALSE(lumivex::platform::IsLocalFixedVolume(dir / "file"));
}

}  // namespace
