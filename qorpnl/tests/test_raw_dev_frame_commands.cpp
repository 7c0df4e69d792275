// The RAW-development frame's commands over the real engine's records:
// removing a developed light deletes its developed file and its record,
// calibration changes discard the lights, the developed record of a path
// is found by its source; the type translators and the result list's menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "qorcim/VmManager.h"
#include "qorpnl/RawDevFrameCommands.h"

namespace fs = std::filesystem;
using namespace lumivex::pnl;

namespace {

std::shared_ptr<CVmManager> Manager() {
    static const auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = lumivex::test::MakeTempDir("pnl-frame-swap").string();
        return CVmManager::Create(std::move(c));
    }();
    return m;
}

std::string Touch(const fs::path& p) {
    std::ofstream(p) << "x";
    return p.string();
}

// A light record as the run leaves it: developed (or not) into `out`.
void AddLight(CImgRawDev& engine, const std::string& in, const std::string& out, bool developed) {
    CRawDevImgInfo record;
    record.nInIOType = RAWDEV_IMG_IO_FILE;
    record.strInPath = in;
    record.nOutIOType = RAWDEV_IMG_IO_FILE;
    record.strOutPath = out;
    record.bOverWrite = 1;
    record.bDisposed = developed ? 1 : 0;
    ASSERT_GE(engine.AddImage(RAWDEV_IMG_LIGHT, &record), 0);
}

}  // namespace

TEST(RawDevFrameCommands, RemovedLightsTakeTheirDevelopedFiles) {
    const fs::path dir = lumivex::test::MakeTempDir("pnl-frame-remove");
    CImgRawDev engine(Manager());
    const std::string a = Touch(dir / "A.CR2"), b = Touch(dir / "b.cr2");
    const std::string aOut = Touch(dir / "A_CR2.fts"), bOut = Touch(dir / "b_cr2.fts");
    AddLight(engine, a, aOut, true);
    AddLight(engine, b, bOut, false);
    RawDevFrameCommands frame(engine);
    bool handled = false;
    int light = 0;
    // Found by the source path, letter case aside; only developed ones.
    CRawDevImgInfo found;
    std::string lower = (dir / "a.cr2").string();
    EXPECT_EQ(frame.Proc(9, &lower, &found, &handled), 1);
    EXPECT_EQ(found.strOutPath, aOut);
    EXPECT_EQ(frame.Proc(9, const_cast<std::string*>(&b), nullptr, &handled), 0);
    // Not developed: the engine keeps it and its file.
    EXPECT_EQ(frame.Proc(4, &light, const_cast<std::string*>(&b), &handled), 0);
    EXPECT_EQ(engine.GetCount(RAWDEV_IMG_LIGHT), 2);
    EXPECT_TRUE(fs::exists(bOut));
    EXPECT_EQ(frame.Proc(4, &light, &lower, &handled), 0);
    EXPECT_EQ(engine.GetCount(RAWDEV_IMG_LIGHT), 1);
    EXPECT_FALSE(fs::exists(aOut));
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(handled);
}

TEST(RawDevFrameCommands, CalibrationChangesDiscardTheLights) {
    const fs::path dir = lumivex::test::MakeTempDir("pnl-frame-discard");
    CImgRawDev engine(Manager());
    RawDevFrameCommands frame(engine);
    int refreshes = 0, notified = 0;
    bool cool = false;
    frame.refreshFiles = [&](bool guide) { refreshes += guide ? 1 : 0; };
    frame.coolImageCorrect = [&] { return cool; };
    frame.ctrlNotify = [&](int code, void*, void*) { return notified += code == 3 ? 1 : 0, 0; };
    auto lights = [&] {
        for (int i = 0; i < 2; ++i)
            AddLight(engine, Touch(dir / ("l" + std::to_string(i) + ".cr2")), (dir / "o.fts").string(), true);
    };
    bool handled = false;
    // A check change in the flat list discards; one in the light list only
    // with the pixel-map correction on.
    lights();
    for (auto [type, discards, correct] :
         std::vector<std::tuple<int, bool, bool>>{{0, false, false}, {2, true, false}, {0, true, true}}) {
        if (engine.GetCount(RAWDEV_IMG_LIGHT) == 0) lights();
        cool = correct;
        frame.SetDevelopPending(false);
        const int before = refreshes;
        EXPECT_EQ(frame.Proc(8, &type, nullptr, &handled), 1);
        EXPECT_EQ(engine.GetCount(RAWDEV_IMG_LIGHT) == 0, discards) << type;
        EXPECT_EQ(refreshes - before, discards ? 1 : 0) << type;
        EXPECT_EQ(frame.DevelopPending(), discards) << type;
    }
    // A file added: the dialog hears of it and the next run develops again.
    cool = false;
    frame.SetDevelopPending(false);
    int dark = 1, index = 0;
    EXPECT_EQ(frame.Proc(3, &dark, &index, &handled), 1);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(frame.DevelopPending());
    // Code 14 with no light records: pending, but not every step happened.
    EXPECT_EQ(frame.Proc(14, nullptr, nullptr, &handled), 0);
    // The run: a null argument develops and stacks.
    std::vector<int> runs;
    frame.run = [&](int mode) { return runs.push_back(mode), 1; };
    int only = 1;
    EXPECT_EQ(frame.Proc(15, nullptr, nullptr, &handled), 1);
    EXPECT_EQ(frame.Proc(15, &only, nullptr, &handled), 1);
    EXPECT_EQ(runs, (std::vector<int>{0, 1}));
    // The display codes go on to the frame base.
    frame.Proc(6, nullptr, nullptr, &handled);
    EXPECT_FALSE(handled);
    frame.Proc(46, nullptr, nullptr, &handled);
    EXPECT_FALSE(handled);
}

TEST(RawDevFrameCommands, TranslatorsAndResultMenu) {
    for (auto [panel, engine] : std::vector<std::pair<int, int>>{{-1, 0}, {0, 0}, {1, 1}, {4, 4}, {5, 0}})
        EXPECT_EQ(PanelFileTypeToRawDevImgType(panel), engine) << panel;
    for (auto [engine, panel] : std::vector<std::pair<int, int>>{{0, 0}, {3, 3}, {4, 4}, {7, -1}, {-1, -1}})
        EXPECT_EQ(RawDevImgTypeToPanelFileType(engine), panel) << engine;
    const auto empty = ResultListMenu(false, true);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].text, "削除(&D)");
    EXPECT_FALSE(empty[0].enabled || empty[1].enabled);
    const auto some = ResultListMenu(false, false);
    EXPECT_FALSE(some[0].enabled);
    EXPECT_TRUE(some[1].enabled);
    EXPECT_TRUE(ResultListMenu(true, false)[0].enabled);
}
