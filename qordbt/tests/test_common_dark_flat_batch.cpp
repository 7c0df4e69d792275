/*
 * Checks batch dark and flat calibration by comparing the files it writes with the same operations
 * done one image at a time. The value tests need only a model and the registry. The fixture tests
 * have a Python script write frames into a temporary folder, put two targets into the batch,
 * choose calibration frames or a library, call Capture and then Run. Batch results go to "out" and
 * reference results to "expected", and the script compares the two. Texts shown to the user are
 * collected by a Prompter, which must exist before the call that shows them.
 */
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchText.h"
#include "qordbt/CommonDarkFlatBatch.h"

#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;
using lumivex::CRegistry;

// Built on the first call and kept for the whole program, so every model and image here works with
// the same manager.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

TEST(CommonDarkFlatValues, SlidersMapBothWays) {
    EXPECT_DOUBLE_EQ(CommonDarkFlatBatch::GammaOfSlider(0), 0.5);
    EXPECT_DOUBLE_EQ(CommonDarkFlatBatch::GammaOfSlider(100), 1.5);
    EXPECT_DOUBLE_EQ(CommonDarkFlatBatch::OffsetOfSlider(0), -50.0);
    EXPECT_DOUBLE_EQ(CommonDarkFlatBatch::OffsetOfSlider(200), 150.0);
    // The values above fit gamma = 0.5 + pos / 100 and offset = pos - 50. Position 37 then gives
    // -13 and has to come back as exactly 37; a conversion that cut off a fraction could land one
    // step lower.
    for (int pos : {0, 37, 50, 100})
        EXPECT_EQ(CommonDarkFlatBatch::SliderOfOffset(CommonDarkFlatBatch::OffsetOfSlider(pos)), pos);
    EXPECT_EQ(CommonDarkFlatBatch::SliderOfGamma(1.0), 50);
    EXPECT_EQ(CommonDarkFlatBatch::SliderOfGamma(2.0), 150);  // beyond the slider, as typed
}

TEST(CommonDarkFlatValues, EnablingTable) {
    // One row of switches with the control ids it decides. The expectation is partial: ids left
    // out of a row are not checked. The last row shows that the flat's dark needs the flat:
    // flatDark is 1 but flat is 0, so 1530 is off, while 1554 still follows flatDarkLib.
    struct Case {
        int dark, darkLib, flat, flatDark, flatDarkLib;
        bool temperature;
        std::vector<std::pair<int, bool>> expect;
    } cases[] = {
        {1,
         0,
         0,
         0,
         0,
         true,
         {{1512, true},
          {1510, true},
          {1518, true},
          {1519, true},
          {1523, false},
          {1539, false},
          {1526, false},
          {1530, false},
          {1537, false},
          {1554, false}}},
        {1, 0, 0, 0, 0, false, {{1517, false}, {1518, false}, {1516, true}}},
        {1,
         1,
         1,
         0,
         0,
         true,
         {{1510, false},
          {1517, false},
          {1523, true},
          {1544, true},
          {1526, true},
          {1530, false},
          {1528, false},
          {1554, true},
          {1555, true}}},
        {0, 1, 1, 1, 0, true, {{1512, false}, {1519, false}, {1530, true}, {1528, true}, {1536, true}, {1537, true}}},
        {0, 0, 1, 1, 1, true, {{1528, false}, {1535, false}, {1537, true}, {1554, true}}},
        {0, 0, 0, 1, 1, true, {{1530, false}, {1537, false}, {1539, false}, {1554, true}}},
    };
    for (const auto& c : cases) {
        // A new model for each row, so no switch carries over from the row before.
        CommonDarkFlatBatch model(Manager());
        model.bDark = c.dark;
        model.bDarkLibrary = c.darkLib;
        model.bFlat = c.flat;
        model.bDarkOfFlat = c.flatDark;
        model.bDarkOfFlatLibrary = c.flatDarkLib;
        // The first two rows have the same switches and differ just in this text; without it 1518
        // changes from enabled to disabled.
        if (c.temperature) model.darkInfo[2] = model.darkOfFlatInfo[2] = "-10.0℃";
        const auto on = model.Enabling();
        for (const auto& [id, enabled] : c.expect) {
            // Stops with the id when the map lacks it; otherwise at() below would throw without
            // saying which one.
            ASSERT_TRUE(on.count(id)) << id;
            // c refers into the array, so the pointer difference is the zero-based row number: "in
            // case 2" is the third row.
            EXPECT_EQ(on.at(id), enabled) << id << " in case " << &c - cases;
        }
    }
}

TEST(CommonDarkFlatValues, SettingsRoundTrip) {
    // Keys left by an earlier run would hide the defaults checked next. A failed ASSERT also skips
    // the removal at the end of the test, so clearing at the start is what makes a rerun
    // dependable.
    for (const char* s : {CommonDarkFlatBatch::kSection, CommonDarkFlatBatch::kValueSection})
        (void)CRegistry::RemoveRegKey(s);
    CommonDarkFlatBatch model(Manager());
    // 0 loads and 1 stores. With both sections gone, the load has to supply the defaults itself.
    model.UpdateRegistry(0);
    EXPECT_EQ(model.bDark, 1);
    EXPECT_EQ(model.bFlat, 1);
    EXPECT_EQ(model.bDarkOfFlat, 0);
    EXPECT_EQ(model.bDarkProtect, 1);
    EXPECT_EQ(model.Frame().m_nOutput, 0);
    EXPECT_EQ(model.dGamma, 1.0);
    model.bDark = 0;
    model.bDarkOfFlatLibrary = 1;
    // 0.8125 and -12.5 have exact binary forms, which helps the strict comparison after the round
    // trip through stored values.
    model.dGamma = 0.8125;
    model.dOffset = -12.5;
    model.Frame().m_nOutput = 2;
    model.Frame().m_folders.Add("/tmp/out");
    model.UpdateRegistry(1);
    std::string text;
    // Pins the stored form of a switch, "no" for 0. The round trip alone would still pass if
    // writer and reader changed together, but settings already stored would then be misread.
    ASSERT_EQ(CRegistry::Read(CommonDarkFlatBatch::kSection, "DarkFileCheck", std::string(), text), 1);
    EXPECT_EQ(text, "no");
    CommonDarkFlatBatch back(Manager());
    back.UpdateRegistry(0);
    EXPECT_EQ(back.bDark, 0);
    EXPECT_EQ(back.bDarkOfFlatLibrary, 1);
    EXPECT_EQ(back.dGamma, 0.8125);
    EXPECT_EQ(back.dOffset, -12.5);
    EXPECT_EQ(back.Frame().m_nOutput, 2);
    // The folder comes back with a "/" it was not given, so callers can append a file name
    // directly.
    EXPECT_EQ(back.Frame().m_folders.GetDirName(), "/tmp/out/");
    for (const char* s : {CommonDarkFlatBatch::kSection, CommonDarkFlatBatch::kValueSection})
        (void)CRegistry::RemoveRegKey(s);
}

// Supplies a model with two targets, a.fts and b.fts, and both calibrations switched on. No dark
// or flat is chosen yet; each test does that itself. GoogleTest builds a new fixture for each
// test, so folder and model are not shared between tests.
class CommonCalibration : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here keeps the test body from running on frames that were not written.
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "frames", dir.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        fs::create_directories(dir / "out");
        fs::create_directories(dir / "expected");
        BatchFrame& frame = model.Frame();
        for (const char* n : {"a.fts", "b.fts"}) frame.Targets().AddFile((dir / n).string());
        frame.Targets().m_bShowErrors = 0;
        // Accepts the settings for every file. A callback that returns 0 ends the run, as the
        // cancellation test shows.
        frame.SetRawSetting([](const std::string&) { return 1; });
        frame.m_folders.Add((dir / "out").string());
        frame.m_nOutput = 2;
        model.bDark = model.bFlat = 1;
        model.bDarkProtect = 0;
        model.bDarkOfFlat = 0;
        // Gamma 0.9 and offset 20 both change the result, so a flat step that ignored either would
        // not match the reference. A gamma of 1 could not show that.
        model.dGamma = 0.9;
        model.dOffset = 20.0;
    }
    // Entry 0 is the given file only while the chooser holds no other first, so a test should use
    // one file per chooser. Choosing the same file again in a later round is fine.
    static void Choose(CComboImageModel& chooser, const fs::path& file) {
        chooser.m_bShowErrors = 0;
        chooser.AddFile(file.string());
        chooser.SetCurSel(0);
    }
    // A failed read is recorded by EXPECT and the image is still returned, so callers carry on.
    // autoLevel stays 0 here, whereas the batch reads with automatic levels; use this for
    // comparing pixels, and read through a CListTargetModel when levels matter.
    std::shared_ptr<CZylImage> Read(const fs::path& file) {
        auto image = std::make_shared<CZylImage>();
        CReadParam param;
        std::string path = file.string();
        CQorDoc::GetFileNameAndPrm(path, &param);
        int autoLevel = 0;
        EXPECT_EQ(CZylImageIO::ReadFile(Manager(), image.get(), path, &param, DataTypeReal32, &autoLevel, 0, 0), 1);
        return image;
    }
    // The single-image operations on the same inputs, written beside.
    void Expected(const char* name, bool dark, bool flat, bool flatDark) {
        auto target = Read(dir / name);
        if (dark) target->DarkClbrtn(Read(dir / "dark.fts").get(), model.bDarkProtect, 0);
        if (flat) {
            // Read anew on each call, because the dark subtraction below changes the flat in
            // place. It has to come before FlatClbrtn, which divides by the corrected flat.
            auto f = Read(dir / "flat.fts");
            if (flatDark) f->DarkClbrtn(Read(dir / "flatdark.fts").get(), model.bDarkOfFlatProtect, 0);
            // The model keeps the offset in percent and the image operation takes a fraction: 20.0
            // is passed as 0.2.
            target->FlatClbrtn(f.get(), float(model.dOffset / 100.0), model.dGamma, 0);
        }
        // ASSERT leaves only this helper, so the caller goes on to Equal, which then has no new
        // reference file to compare.
        ASSERT_EQ(CZylImageIO::WriteImageFile(target.get(), (dir / "expected" / name).string(), 0), 1);
    }
    // Starts the script in its "equal" mode with the batch file, the reference file and the
    // expected step names as trailing arguments. Its exit code is the verdict, and its output
    // becomes the failure text.
    bool Equal(const char* name, std::vector<std::string> steps) {
        std::vector<std::string> args{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/batch_frame_files.py", "equal",
                                      (dir / "out" / name).string(), (dir / "expected" / name).string()};
        args.insert(args.end(), steps.begin(), steps.end());
        const auto r = lumivex::test::RunChild(args);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return r.exit_code == 0;
    }
    std::string P(const char* name) const { return (dir / name).string(); }
    fs::path dir = lumivex::test::MakeTempDir("cdfbatch");
    CommonDarkFlatBatch model{Manager()};
};

TEST_F(CommonCalibration, EveryTargetEqualsTheSingleImageOperations) {
    // Both rounds use the same model and output folder. The second round compares the same file
    // names, so it relies on the second run replacing the files of the first.
    for (bool flatDark : {false, true}) {
        Choose(model.DarkCombo(), dir / "dark.fts");
        Choose(model.FlatCombo(), dir / "flat.fts");
        model.bDarkOfFlat = flatDark;
        model.bDarkOfFlatProtect = 0;
        if (flatDark) Choose(model.DarkOfFlatCombo(), dir / "flatdark.fts");
        // Captured again in each round, after the switches and choosers are set, so that the run
        // works from the current choice.
        model.Capture(true, true, flatDark);
        dcmtest::Prompter prompter;
        ASSERT_TRUE(model.Run());
        EXPECT_TRUE(prompter.texts.empty());
        for (const char* n : {"a.fts", "b.fts"}) {
            Expected(n, true, true, flatDark);
            // The flat's own dark subtraction travels with the flat.
            std::vector<std::string> steps{"dark_calibration", "flat_calibration"};
            // The expected list becomes dark, dark, flat: the flat's own subtraction is named in
            // addition to the target's.
            if (flatDark) steps.insert(steps.begin(), "dark_calibration");
            EXPECT_TRUE(Equal(n, steps)) << n << " flat dark " << flatDark;
        }
    }
}

TEST_F(CommonCalibration, DarkOfAnotherSizeIsReportedPerTargetAndTheFlatStillApplies) {
    Choose(model.DarkCombo(), dir / "small.fts");
    Choose(model.FlatCombo(), dir / "flat.fts");
    model.Capture(true, true, false);
    dcmtest::Prompter prompter;
    // An unusable dark does not fail the run: it returns true, shows one text for each of the two
    // targets and leaves its trace in m_bError.
    ASSERT_TRUE(model.Run());
    ASSERT_EQ(prompter.texts.size(), 2u);
    for (const auto& t : prompter.texts) EXPECT_EQ(t, LoadString(IDS_DARK_SIZE_DIFFERS));
    EXPECT_EQ(model.m_bError, 1);
    for (const char* n : {"a.fts", "b.fts"}) {
        // The reference is made without the dark, and "flat_calibration" is the only step
        // expected, so a skipped dark must not appear in the history either.
        Expected(n, false, true, false);
        EXPECT_TRUE(Equal(n, {"flat_calibration"})) << n;
    }
}

TEST_F(CommonCalibration, LevelsShiftByTheDarkMeanAndTheOffset) {
    auto image = Read(dir / "a.fts");
    auto dark = Read(dir / "dark.fts");
    (void)image->SetLevel(0, 100.0, 1100.0);
    // Subtracting the dark lowers pixels by its mean on average, so both display levels move by
    // the same amount. With a mean of 40, levels 100 and 1100 would become 60 and 1060.
    const double mean = dark->GetAvrGrayRaw(0);
    CommonDarkFlatBatch::DoDark(*image, *dark, 0);
    EXPECT_NEAR(image->GetLevelMin(0), 100.0 - mean, 1e-6);
    EXPECT_NEAR(image->GetLevelMax(0), 1100.0 - mean, 1e-6);

    // Through the run: after the flat step, an offset of 20 divides the
    // levels it leaves by 1.2; an offset of 0 leaves them.
    Choose(model.FlatCombo(), dir / "flat.fts");
    // With the dark off, the flat step is the only one that changes levels in the run.
    model.bDark = 0;
    model.Capture(true, true, false);
    for (double offset : {20.0, 0.0}) {
        // Changed after Capture on purpose: the run has to use the offset the model holds when it
        // starts.
        model.dOffset = offset;
        // Read as the batch reads it (with the reader's automatic levels).
        CListTargetModel list(Manager());
        list.AddFile((dir / "a.fts").string());
        auto alone = list.GetImage(0, 0);
        CListTargetModel flats(Manager());
        flats.AddFile((dir / "flat.fts").string());
        auto flat = flats.GetImage(0, 0);
        ASSERT_TRUE(alone && flat);
        // Gives the levels the flat step leaves by itself, before the batch's own division, as the
        // base for the comparison below.
        alone->FlatClbrtn(flat.get(), float(offset / 100.0), model.dGamma, 0);
        std::vector<std::pair<double, double>> seen;
        // Replaces the file writer, so the levels are taken from the image in memory at the moment
        // of writing. It captures this round's vector by reference and must therefore be set again
        // in every round before Run.
        model.Frame().SetWriter([&](CZylImage& im, const std::string& path) {
            if (fs::path(path).filename() == "a.fts") seen.emplace_back(im.GetLevelMin(0), im.GetLevelMax(0));
            return 1;
        });
        ASSERT_TRUE(model.Run());
        ASSERT_EQ(seen.size(), 1u);
        // Percent to divisor: 20 gives 1.2, so a level of 600 ends at 500; 0 gives 1 and leaves
        // the levels alone.
        const double div = 1.0 + offset / 100.0;
        EXPECT_NEAR(seen[0].first, alone->GetLevelMin(0) / div, 1e-9) << offset;
        EXPECT_NEAR(seen[0].second, alone->GetLevelMax(0) / div, 1e-9) << offset;
    }
}

TEST_F(CommonCalibration, LibraryFramesFromAStoredLibrary) {
    // A library list written to a temporary folder and read back.
    {
        CPrcDarkLibrary stored(Manager());
        // The path is given with its "/" here, while ReadLibrary below takes the plain folder.
        stored.SetAppDataPath(dir.string() + "/");
        CDarkItem item;
        item.strFilePath = P("libdark.fts");
        item.strModel = "ST-8";
        item.nPlanes = 1;
        item.nWidth = 8;
        item.nHeight = 6;
        item.fExpTime = 30.0;
        item.fCoolTemp = -10.0;
        // A result of 0 or more counts as added.
        ASSERT_GE(stored.Add(&item), 0);
        ASSERT_TRUE(stored.Write());
    }
    ASSERT_TRUE(model.ReadLibrary(dir.string()));
    ASSERT_EQ(model.Library().GetSize(), 1);
    model.bDarkLibrary = 1;
    model.bShowLibrary = 1;
    // No flat is chosen in this test, so the switch has to be off for the check to pass.
    model.bFlat = 0;
    dcmtest::Prompter prompter;
    // The check passes and still shows one text: it tells the user which library frame will be
    // used for the dark.
    ASSERT_TRUE(model.CheckValue());
    ASSERT_EQ(prompter.texts.size(), 1u);
    EXPECT_EQ(prompter.texts[0], "ダークフレーム： " + P("libdark.fts") + "\nでダーク補正を行います。");
    model.Capture(true, true, false);
    ASSERT_TRUE(model.Run());
    for (const char* n : {"a.fts", "b.fts"}) {
        // Expected() would take dark.fts, so the reference is built here from the library's own
        // frame.
        auto target = Read(dir / n);
        target->DarkClbrtn(Read(dir / "libdark.fts").get(), model.bDarkProtect, 0);
        ASSERT_EQ(CZylImageIO::WriteImageFile(target.get(), (dir / "expected" / n).string(), 0), 1);
        EXPECT_TRUE(Equal(n, {"dark_calibration"})) << n;
    }
}

TEST_F(CommonCalibration, AnEmptyLibraryRefusesTheRun) {
    model.bDarkLibrary = 1;
    dcmtest::Prompter prompter;
    // The library is switched on but never read. The flat is on too, with none chosen, yet only
    // the library text appears.
    EXPECT_FALSE(model.CheckValue());
    ASSERT_EQ(prompter.texts.size(), 1u);
    EXPECT_EQ(prompter.texts[0], LoadString(IDS_LIBRARY_EMPTY));
}

TEST_F(CommonCalibration, CancelledFrameSettingsEndTheRunBeforeTheFirstTarget) {
    Choose(model.DarkCombo(), dir / "dark.fts");
    // Refuses just the calibration frame: a.fts and b.fts are accepted, dark.fts is not. The name
    // of the temporary folder must not contain "dark", or the targets would be refused as well.
    model.Frame().SetRawSetting([](const std::string& path) { return path.find("dark") == std::string::npos; });
    model.Capture(true, true, false);
    EXPECT_FALSE(model.Run());
    EXPECT_FALSE(fs::exists(dir / "out" / "a.fts"));
    // An early end has to clear the processing state too, not just a completed run.
    EXPECT_FALSE(model.Frame().IsProcessing());
}

}  // namespace
