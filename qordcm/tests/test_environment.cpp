// The program-wide environment settings: the stored forms and sections, the
// thread limit from CoreNum, the colour schemes, SHIFT and the planetarium's
// data folders.
#include "TestSupport.h"
#include "qordcm/Environment.h"
#include "qorreg/Registry.h"
#include "qorsys/QorSys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using lumivex::CRegistry;

// Reads the value as text, whatever type it was written with, so the tests can check the stored
// form itself. The "<missing>" default tells an absent value from an empty one.
std::string Stored(const char* section, const char* name) {
    std::string text;
    (void)CRegistry::Read0(section, name, std::string("<missing>"), text);
    return text;
}

// Constructing a CEnvironment sets the process-wide thread limit, so the fixture remembers the
// limit and puts it back. Removing both sections makes each test start from the defaults.
class EnvironmentSettings : public ::testing::Test {
protected:
    void SetUp() override {
        threads_ = CParallel::GetMaxThreads();
        (void)CRegistry::RemoveRegKey("General");
        (void)CRegistry::RemoveRegKey("IO");
    }
    void TearDown() override {
        // A probe left in place would make every later environment object believe that SHIFT is
        // held and ignore its stored values.
        CRegistry::SetShiftKeyProbe({});
        CParallel::SetMaxThreads(threads_);
    }
    int threads_ = 1;
};

TEST_F(EnvironmentSettings, DefaultsAndTheirStoredForms) {
    const CEnvironment env;
    EXPECT_EQ(env.IsAutoLevelOnOpen(), 1);
    EXPECT_EQ(env.IsBottomUpFits(), 0);
    EXPECT_EQ(env.GetUndoDefaultType(), 2);
    EXPECT_EQ(env.IsThumbnailOpen(), 1);
    EXPECT_EQ(env.IsThumbnailRef(), 1);
    EXPECT_TRUE(env.IsResponseMode());
    EXPECT_EQ(env.GetUISizeToolbar(), 1.0);
    EXPECT_EQ(env.IsUpdaterMsg(), 1);
    EXPECT_EQ(CParallel::GetMaxThreads(), CParallel::GetNumProcs());  // no CoreNum: every processor

    // The changes go into a copy and only Save makes them visible to others. The object
    // constructed further down has to get them from the registry.
    CEnvironment changed = env;
    changed.SetBottomUpFits(1);
    changed.SetAutoLevelOnOpen(0);
    changed.SetUISizePanel(1.5);
    changed.SetNormalMode();
    changed.SetCompositBaseDir("/data/stacks");
    ASSERT_TRUE(changed.Save());
    // FitsBottomUp lives in IO, where the file front reads it.
    EXPECT_EQ(Stored("IO", "FitsBottomUp"), "yes");
    EXPECT_EQ(Stored("General", "FitsBottomUp"), "<missing>");
    EXPECT_EQ(Stored("General", "AutoLevelOnOpen"), "no");
    EXPECT_EQ(Stored("General", "StartupMode"), "2");
    EXPECT_EQ(Stored("General", "CompositBaseDir"), "/data/stacks");
    const CEnvironment reloaded;
    EXPECT_EQ(reloaded.IsBottomUpFits(), 1);
    EXPECT_EQ(reloaded.GetUISizePanel(), 1.5);  // a real whatever the process locale
    EXPECT_TRUE(reloaded.IsNormalMode());
}

TEST_F(EnvironmentSettings, CoreNumSetsTheThreadLimit) {
    const int p = CParallel::GetNumProcs();
    struct {
        const char* stored;
        // Values below 1 are raised to 1 and values above the processor count are lowered to it.
        // The last case needs std::min because a machine with one processor allows only 1.
        int want;
    } cases[] = {{"0", 1}, {"-4", 1}, {"1", 1}, {"100000", p}, {"2", std::min(2, p)}};
    for (const auto& c : cases) {
        ASSERT_EQ(CRegistry::Write("General", "CoreNum", std::string(c.stored)), 1);
        const CEnvironment env;
        EXPECT_EQ(CParallel::GetMaxThreads(), c.want) << c.stored;
        // Saved from the limit in force, not from a field.
        CParallel::SetMaxThreads(1);
        // The limit was changed after env had loaded its own, so Save must write "1" even where
        // "100000" was stored.
        ASSERT_TRUE(env.Save());
        EXPECT_EQ(Stored("General", "CoreNum"), "1") << c.stored;
    }
}

TEST_F(EnvironmentSettings, ColourSchemesAndShift) {
    ASSERT_EQ(CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT), 1);
    CEnvironment env;
    // The new scheme is only noted for the next start. GetColorScheme changes when another object
    // loads the saved value, as next does below.
    env.SetNewColorScheme(1);
    EXPECT_EQ(env.GetColorScheme(), 0);  // this run keeps its scheme
    ASSERT_TRUE(env.Save());
    EXPECT_EQ(Stored("General", "ColorScheme"), "1");
    const CEnvironment next;
    EXPECT_EQ(next.GetColorScheme(), 1);
    EXPECT_EQ(next.GetNewColorScheme(), 1);

    // Holding SHIFT loads every default.
    ASSERT_EQ(CRegistry::Write("General", "CoreNum", 1, CRegistry::TYPE_INT), 1);
    CRegistry::SetShiftKeyProbe([] { return true; });
    const CEnvironment shifted;
    // The registry holds scheme 1 and one core at this point, and neither is used. The object
    // falls back to scheme 0 and to every processor.
    EXPECT_EQ(shifted.GetColorScheme(), 0);
    EXPECT_EQ(CParallel::GetMaxThreads(), CParallel::GetNumProcs());
}

TEST_F(EnvironmentSettings, PlanetariumDataFolders) {
    const fs::path root = lumivex::test::MakeTempDir("sky");
    fs::create_directories(root / "local");
    fs::create_directories(root / "system");
    // The four files cover a name in both folders, one in each folder alone and, with none.eld, a
    // name in neither.
    std::ofstream(root / "local" / "both.eld") << "x";
    std::ofstream(root / "system" / "both.eld") << "x";
    std::ofstream(root / "system" / "sys.eld") << "x";
    std::ofstream(root / "local" / "local.eld") << "x";
    CEnvironment env;
    env.SetSkyrellLocalDataPath((root / "local").string());
    // The file does exist in the local folder, but that folder counts only once a system folder is
    // set. The same name is found at the end of these checks.
    EXPECT_EQ(env.GetSkyrellDataPath("local.eld"), "");  // no system folder: not installed
    env.SetSkyrellSystemDataPath((root / "system").string());
    // The result is the folder that holds the file, not the path of the file.
    EXPECT_EQ(env.GetSkyrellDataPath("both.eld"), (root / "local").string());  // the local one first
    EXPECT_EQ(env.GetSkyrellDataPath("sys.eld"), (root / "system").string());
    EXPECT_EQ(env.GetSkyrellDataPath("none.eld"), "");
    EXPECT_EQ(env.GetSkyrellDataPath("local.eld"), (root / "local").string());

    CEnvironment::SetCompositDir("/run/composite");
    EXPECT_EQ(CEnvironment().GetCompositDir(), "/run/composite");  // shared by every object
    // The static folder is cleared again because it would outlast this test.
    CEnvironment::SetCompositDir({});

    env.SetUISizeToolbar(2.0);
    // PrepareUsing writes the size under a name of its own, without a Save. The read below
    // defaults to 1.0, so a missing value could not pass for the expected 2.0.
    env.PrepareUsing();
    double using_size = 0;
    (void)CRegistry::Read("General", "UISizeToolbarUsing", 1.0, &using_size);
    EXPECT_EQ(using_size, 2.0);
    // The value is removed altogether, not reset to a default.
    env.DiscardUsing();
    EXPECT_EQ(Stored("General", "UISizeToolbarUsing"), "<missing>");
}

}  // namespace
