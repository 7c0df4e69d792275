// The RAW-development run's texts and names: the combined check message, step names,
// developed, log and result names with their free variants, result line,
// summary and progress figures, and the engine's lists brought in line
// with the panes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "qorcim/VmManager.h"
#include "qorcst/MessageBoxModel.h"
#include "qorpnl/RawDevRun.h"
#include "qorpnl/RawDevSettings.h"

namespace fs = std::filesystem;
using namespace lumivex::pnl;

TEST(RawDevRun, CheckMessageAndNames) {
    EXPECT_EQ(CombineCheckTexts({kNoLightsText}), kNoLightsText);
    EXPECT_EQ(CombineCheckTexts({"a\r\nb", "c"}), "・a\r\n\u3000b\r\n\r\n・c");
    EXPECT_EQ(DevelopedOutputPath("/out/", "/n/IMG_0001.CR2", ".fts"), "/out/IMG_0001_CR2.fts");
    EXPECT_EQ(DevelopedOutputPath("/out/", "/n/ .m31. .fit", ".png"), "/out/m31_fit.png");
    struct Step {
        bool only, pending, undeveloped, raw, nonRaw;
        const char* name;
    };
    for (const Step& s :
         {Step{true, false, false, false, false, "前処理"}, Step{false, false, false, false, false, "コンポジット準備"},
          Step{false, false, true, false, true, "前処理"}, Step{false, true, false, true, false, "現像処理"},
          Step{true, false, false, true, true, "現像処理＆前処理"}})
        EXPECT_EQ(RunStepName(s.only, s.pending, s.undeveloped, s.raw, s.nonRaw), s.name);
    EXPECT_EQ(DevLogName(12, "20261229_113000", 0), "Dev-012-20261229_113000");
    EXPECT_EQ(DevLogName(12, "20261229_113000", 1), "Dev-012-20261229_113000-001");
    EXPECT_EQ(CompositName("20261229_113000", 2), "Cmp-20261229_113000-002");
    EXPECT_EQ(ResultName(3, 12, "Avg", 1.0567, 0), "003-C012-Avg-G106");
    EXPECT_EQ(ResultName(3, 12, "Sigma15", 0.994, 1), "003-C012-Sigma15-G099-001");
    EXPECT_EQ(ResultLine(4, 8, "加算平均", 1.234), "004 ： 枚数008 / 加算平均 / ガイド状態1.23");
    EXPECT_EQ(RunSummary(8, 10, ""), "成功(8)、失敗(2)：合計(10)");
    EXPECT_EQ(RunSummary(0, 3, "中断ボタンが押されました。"),
              "中断ボタンが押されました。\n\n成功(0)、失敗(3)：合計(3)");
    EXPECT_EQ(RunSummary(10, 10, "", 2), "成功(10)、失敗(0)：合計(10)\nガイド状態で除外(2)");
    EXPECT_EQ(DevelopFailureText(8, 10, "現像処理"), "2 / 10 枚の画像の現像処理が出来ませんでした。");
    EXPECT_EQ(DevelopFailureText(0, 10, "前処理"), "１枚も前処理が出来ませんでした。");
    EXPECT_EQ(EngineProgressPercent(2, 1, 4, 1), 25);
    EXPECT_EQ(EngineProgressPercent(3, 1, 2, 2), 75);
    EXPECT_EQ(EngineProgressPercent(3, 0, 0, 2), 50);
    EXPECT_EQ(EngineProgressPercent(1, 5, 5, 1), 0);
    int percent = -1;
    EXPECT_EQ(StepCaption("ガイド状態を評価", 1, 3, &percent), "ガイド状態を評価中(33%)...");
    EXPECT_EQ(percent, 33);
    EXPECT_EQ(StepCaption("x", 4, 3, &percent), "x中(0%)...");
}

// The end box after a refused loss: the reason, then the outputs left
// unwritten, those beyond the first ones counted, so that the box (rows as
// the program's 9-point face draws them: 18 pixels, a path's characters
// under 7) shows the reason, not its cut top, also for paths of 200
// characters.
TEST(RawDevRun, TheRefusalsBoxKeepsItsReasonInView) {
    const std::string loss = "16 ビット整数に収まらない値";
    const std::string reason = loss + "があるため、保存せずに処理を中止しました。";
    struct Case {
        int outputs, length;  // each path's characters
        int named;            // paths in the text
    };
    const Case cases[] = {{0, 40, 0}, {1, 40, 1}, {8, 40, 8}, {9, 40, 8}, {300, 40, 8}, {40, 200, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.outputs) + " of " + std::to_string(k.length));
        std::vector<std::string> unwritten;
        for (int i = 0; i < k.outputs; ++i) {
            const std::string name = "/light" + std::to_string(i) + "_fits.fts";
            unwritten.push_back("/" + std::string(std::size_t(k.length) - name.size() - 1, 'd') + name);
        }
        const std::string text = ValueLossStopText(loss, unwritten);
        std::string expected = reason;
        if (k.outputs > 0) expected += "\n次の画像は保存していません。\n";
        for (int i = 0; i < k.named; ++i) expected += "\n" + unwritten[std::size_t(i)];
        if (k.outputs > k.named) expected += "\nほか" + std::to_string(k.outputs - k.named) + "枚";
        EXPECT_EQ(text, expected);
        const lumivex::MessageBoxModel box(lumivex::MB_OK | lumivex::MB_ICONWARNING);
        const lumivex::MessageBoxModel::Metrics metrics{[](char32_t c) { return c < 0x3000 ? 7 : 12; }, 18};
        const std::string shown =
            box.Arrange(lumivex::MessageBoxModel::TemplateFor(6, 15), RunSummary(0, 3, text), metrics).shownText;
        EXPECT_EQ(shown.rfind(reason + "\n", 0), 0u) << shown;
    }
}

TEST(RawDevRun, FreeNamesTakeTheNextVariant) {
    const fs::path dir = lumivex::test::MakeTempDir("pnl-run-names");
    const std::string folder = dir.string() + "/";
    auto numbered = [](int l) { return CompositName("S", l); };
    EXPECT_EQ(FreeBaseName(folder, "Cmp-S", numbered, ".fts", 99999), "Cmp-S");
    std::ofstream(dir / "Cmp-S.fts") << "x";
    std::ofstream(dir / "Cmp-S-001.fts") << "x";
    std::ofstream(dir / "Cmp-S-002.txt") << "x";  // another extension: free
    EXPECT_EQ(FreeBaseName(folder, "Cmp-S", numbered, ".fts", 99999), "Cmp-S-002");
    EXPECT_EQ(FreeBaseName(folder, "Cmp-S", numbered, ".fts", 2), "");
}

TEST(RawDevRun, EngineListsFollowThePanes) {
    const fs::path dir = lumivex::test::MakeTempDir("pnl-run-sync");
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = lumivex::test::MakeTempDir("pnl-run-swap").string();
    CImgRawDev engine(CVmManager::Create(std::move(c)));
    auto touch = [&](const char* n) {
        std::ofstream(dir / n) << "x";
        return (dir / n).string();
    };
    RawDevSettings settings;
    ASSERT_EQ(settings.Update("PanelRawDevFrameSync", false), 1);
    const std::string folder = dir.string() + "/out/";
    RunInputs in;
    in.paths[0] = {touch("IMG_0001.CR2"), touch("IMG_0002.CR2")};
    in.paths[1] = {touch("dark1.fit")};
    EXPECT_EQ(SyncEngineLists(engine, in, settings.defaultImgInfo, 1, 2, folder), 3);
    CRawDevImgInfo record;
    ASSERT_TRUE(engine.GetRawDevImgInfo(0, 0, &record));
    std::string ext;
    ASSERT_TRUE(GetParamFromOutFileOutExt(1, &ext, nullptr, nullptr));
    EXPECT_EQ(record.strOutPath, folder + "IMG_0001_CR2" + ext);
    EXPECT_EQ(record.writeParam.m_nFitsBitsPixel, DataTypeReal32);
    // Unchanged panes add nothing; a light gone leaves; a pane on its
    // library holds one library record.
    EXPECT_EQ(SyncEngineLists(engine, in, settings.defaultImgInfo, 1, 2, folder), 0);
    in.paths[0].erase(in.paths[0].begin());
    in.useLibrary[1] = true;
    EXPECT_EQ(SyncEngineLists(engine, in, settings.defaultImgInfo, 1, 7, folder), 0);  // the library is not set up
    EXPECT_EQ(engine.GetCount(0), 1);
    ASSERT_TRUE(engine.GetRawDevImgInfo(0, 0, &record));
    EXPECT_EQ(fs::path(record.strInPath).filename(), "IMG_0002.CR2");
    EXPECT_EQ(engine.GetCount(1), 0);
    // An output type that cannot be written adds nothing.
    in.useLibrary[1] = false;
    in.paths[2] = {touch("flat.fit")};
    EXPECT_EQ(SyncEngineLists(engine, in, settings.defaultImgInfo, 0, 2, folder), 0);
    EXPECT_EQ(engine.GetCount(2), 0);
}
