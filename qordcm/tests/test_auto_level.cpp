// The automatic levels' settings, command texts, history records and the
// operation registered by name.
#include "HelperTestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qordcm/PrcAutoLevel.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lumivex::CRegistry;
using Record = CPrcAutoLevel::tagAutoLevel;

// Gives each test a registry without stored automatic-level settings and with history merging
// switched on.
class AutoLevel : public ::testing::Test {
protected:
    // The enums are registered before any test reads an enum value name from a history record. The
    // two sections are removed so that settings written by one test cannot reach the next; a
    // section may not exist yet, so those results are ignored.
    void SetUp() override {
        lumivex::RegisterAutoLevelEnums();
        (void)CRegistry::RemoveRegKey("PrcAutoLevel");
        (void)CRegistry::RemoveRegKey("AutoLevelOwner");
        SetSimplify("yes");
    }
    // Merging is switched back on because a test may have left it off.
    void TearDown() override { SetSimplify("yes"); }
    // The value is passed as a std::string so that text is written. A failed assertion here ends
    // this helper alone, not the test that called it.
    static void SetSimplify(const char* text) {
        ASSERT_EQ(CRegistry::Write("History", "Simplify", std::string(text)), 1);
    }
    // The seed is fixed, so two calls with the same plane count give identical pixels. The tests
    // that compare a direct call with a run by name depend on this.
    static std::shared_ptr<CZylImage> Image(int planes = 1) {
        return helpertest::MakeImage(16, 12, planes, helpertest::RandomValues(16 * 12 * planes, 7));
    }
};

// Methods are 0 percent, 1 mean, 2 median and 3 histogram. The limits are in the record's own
// units, not in the hundredfold values kept in the history.
Record Make(int method, int plane, double lo, double hi, int colour = 0) {
    Record r;
    r.nMethod = method, r.bPlane = plane, r.dMin = lo, r.dMax = hi, r.nLevelColor = colour;
    return r;
}

// Two runs in a row become one history step when merging is on, whether or not the method changed.
// A different step between them prevents the merge.
TEST_F(AutoLevel, HistoryMergesUnderSimplify) {
    const Record mean = Make(1, 1, 1.0, 3.0), median = Make(2, 1, 2.0, 2.5);
    struct Case {
        const char* name;
        const char* simplify;
        bool otherStepBetween;
        // For two steps merged into one, the count is the image plus one step, 2. Without merging
        // it is 3, and with another step between the two it is 4.
        std::size_t lines;  // the script's statements: the image, then the steps
        const char* lastMethod;
    };
    const Case cases[] = {
        {"two steps, simplify on", "yes", false, 2, "MEDIAN"},
        {"two steps, simplify off", "no", false, 3, "MEDIAN"},
        {"another step between", "yes", true, 4, "MEDIAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSimplify(c.simplify);
        auto image = Image();
        CPrcAutoLevel::Do(image.get(), nullptr, &mean);
        // Commits an empty step of another name, so the second run no longer finds an
        // automatic-level step at the head of the history.
        if (c.otherStepBetween) image->InplaceProcessingScope("invert", {}).commit();
        CPrcAutoLevel::Do(image.get(), nullptr, &median);
        const auto lines = lumivex::history_script_lines(image->HistoryNode());
        ASSERT_EQ(lines.size(), c.lines);
        // The head describes the most recent run in every case, so the values below are those of
        // the median record, merged or not.
        const auto head = image->HistoryNode();
        EXPECT_EQ(head->name(), "auto_level_adjustment");
        EXPECT_EQ(head->params().get("method").get_enum_value_name(), c.lastMethod);
        // The history holds a hundred times the record's value: 2.0 becomes 200 here and 2.5
        // becomes 250 below.
        EXPECT_DOUBLE_EQ(head->params().get("min").get_float64(), 200.0);
        EXPECT_DOUBLE_EQ(head->params().get("max").get_float64(), 250.0);
        // A median step carries no level colour; the histogram step in the next test does.
        EXPECT_FALSE(head->params().contains("level_color"));
    }
}

// Repeating a run with unchanged parameters must not touch the history, while changed parameters
// replace the step under a new id.
TEST_F(AutoLevel, SameParametersLeaveTheNodeAndNewOnesRenewItsId) {
    auto image = Image();
    const Record mean = Make(1, 1, 1.0, 3.0);
    CPrcAutoLevel::Do(image.get(), nullptr, &mean);
    // Holding the node keeps it alive, so the later comparisons cannot be confused by a new node
    // that reuses its address.
    const auto first = image->HistoryNode();
    CPrcAutoLevel::Do(image.get(), nullptr, &mean);
    // Compares node identity, not contents: a new node with equal parameters would fail.
    EXPECT_EQ(image->HistoryNode(), first);
    const Record histogram = Make(3, 0, 1.1, 4.5, 2);
    CPrcAutoLevel::Do(image.get(), nullptr, &histogram);
    const auto merged = image->HistoryNode();
    // The id must change because the merged step now stands for a different result.
    EXPECT_NE(merged->uuid(), first->uuid());
    EXPECT_EQ(merged->params().get("level_color").get_enum_value_name(), "COLOR");
    EXPECT_EQ(merged->params().get("plane").get_bool(), false);
}

TEST_F(AutoLevel, InsideAnOuterRecordNothingMoreIsRecorded) {
    auto image = Image();
    const Record mean = Make(1, 1, 1.0, 3.0);
    {
        // While this scope is open the run belongs to the outer step, so committing it leaves that
        // step at the head and no separate automatic-level step after it.
        auto outer = image->InplaceProcessingScope("open_like", {});
        CPrcAutoLevel::Do(image.get(), nullptr, &mean);
        outer.commit();
    }
    EXPECT_EQ(image->HistoryNode()->name(), "open_like");
}

// With no record given, Do takes its settings from the registry section named by the image's key.
TEST_F(AutoLevel, SettingsFollowTheImagesKey) {
    auto image = Image();
    // An image without a key is given the default section's name. The section is empty here, so
    // the built-in defaults apply.
    CPrcAutoLevel::Do(image.get(), nullptr, nullptr);
    EXPECT_EQ(image->GetRegKey(), "PrcAutoLevel");
    EXPECT_EQ(image->HistoryNode()->params().get("method").get_enum_value_name(), "NORMAL");
    // The default lower limit 0.0005 times 100.
    EXPECT_DOUBLE_EQ(image->HistoryNode()->params().get("min").get_float64(), 0.05);

    auto owned = Image();
    owned->SetRegKey("AutoLevelOwner");
    // Only the method and its lower limit are stored. The limit has a value name per method, so
    // MinByMedian is the one read for method 2.
    ASSERT_EQ(CRegistry::Write("AutoLevelOwner", "Method", 2, CRegistry::TYPE_INT), 1);
    ASSERT_EQ(CRegistry::Write("AutoLevelOwner", "MinByMedian", 0.5), 1);
    CPrcAutoLevel::Do(owned.get(), nullptr, nullptr);
    EXPECT_EQ(owned->GetRegKey(), "AutoLevelOwner");
    EXPECT_EQ(owned->HistoryNode()->params().get("method").get_enum_value_name(), "MEDIAN");
    // The stored 0.5 times 100.
    EXPECT_DOUBLE_EQ(owned->HistoryNode()->params().get("min").get_float64(), 50.0);

    // Writes go to the owner's section too, and the default section stays.
    CPrcAutoLevel prc;
    prc.SetRegKey("AutoLevelOwner");
    // The arguments are lower limit, upper limit, plane, level colour and method. Method 1 stores
    // under the ByMean names, so the 5.0 must turn up as MaxByMean.
    ASSERT_EQ(prc.WriteReg(4.0, 5.0, 1, 0, 1), 1);
    double v = 0;
    EXPECT_EQ(CRegistry::Read0("AutoLevelOwner", "MaxByMean", 0.0, &v), 1);
    EXPECT_DOUBLE_EQ(v, 5.0);
    // The result 0 says that the value is absent from the default section, which shows that the
    // write did not go there.
    EXPECT_EQ(CRegistry::Read0("PrcAutoLevel", "MaxByMean", 0.0, &v), 0);
}

TEST_F(AutoLevel, SettingsReadAndStoredPerMethod) {
    CPrcAutoLevel prc;
    Record r;
    // The fixture has emptied the section, so these are the defaults of the percent method.
    prc.GetAutoLevelStruct(&r);
    EXPECT_EQ(r.nMethod, 0);
    EXPECT_EQ(r.bPlane, 1);
    EXPECT_DOUBLE_EQ(r.dMin, 0.0005);
    EXPECT_DOUBLE_EQ(r.dMax, 0.9995);

    // The outputs start at -1, so any that IsReg failed to set would pull the sum below the
    // expected count.
    int lo = -1, hi = -1, pl = -1, lc = -1, m = -1;
    prc.IsReg(&lo, &hi, &pl, &lc, &m);
    // A sum of 0 means none of the five settings is stored; after the full write below the sum is
    // 5, one for each.
    EXPECT_EQ(lo + hi + pl + lc + m, 0);

    ASSERT_EQ(prc.WriteReg(1.5, 6.0, 0, 1, 3), 1);  // histogram with level colour
    prc.GetAutoLevelStruct(&r);
    EXPECT_EQ(r.nMethod, 3);
    EXPECT_EQ(r.bPlane, 0);
    EXPECT_EQ(r.nLevelColor, 1);
    EXPECT_DOUBLE_EQ(r.dMin, 1.5);
    EXPECT_DOUBLE_EQ(r.dMax, 6.0);
    prc.IsReg(&lo, &hi, &pl, &lc, &m);
    EXPECT_EQ(lo + hi + pl + lc + m, 5);

    // The two-value form changes one method's pair and keeps "Method".
    ASSERT_EQ(prc.WriteReg(2.0, 4.0, 1), 1);
    // Still 3 from the full write above, although the pair just written belongs to method 1.
    int method = -1;
    EXPECT_EQ(CRegistry::Read0("PrcAutoLevel", "Method", 0, &method, CRegistry::TYPE_INT), 1);
    EXPECT_EQ(method, 3);
    double a = 0, b = 0;
    // The colour starts at a value that cannot be the answer, so the 0 expected below must come
    // from ReadReg. The mean method gives 0 even though a level colour of 1 is stored for the
    // histogram.
    int plane = -1, colour = 9;
    prc.ReadReg(&a, &b, &plane, &colour, 1);
    EXPECT_EQ(colour, 0);
    EXPECT_DOUBLE_EQ(a, 2.0);
    EXPECT_DOUBLE_EQ(b, 4.0);
    EXPECT_EQ(plane, 1);  // never stored: the default

    // Takes the settings back to their defaults, both the selected method and the histogram's own
    // limits, which had been set to 1.5 and 6.0.
    ASSERT_EQ(prc.Reset(), 1);
    prc.GetAutoLevelStruct(&r);
    EXPECT_EQ(r.nMethod, 0);
    prc.ReadRegByHistogram(&a, &b, &plane, &colour);
    EXPECT_DOUBLE_EQ(a, 1.1);
    EXPECT_DOUBLE_EQ(b, 4.5);
    EXPECT_EQ(plane, 0);
    EXPECT_EQ(colour, 0);

    // The SHIFT override does not apply to these settings.
    ASSERT_EQ(prc.WriteReg(0.01, 0.99, 1, 0, 0), 1);
    // Makes the registry believe that SHIFT is held down. The probe is removed before the result
    // is checked, so that a failure cannot leave it in place for later tests.
    CRegistry::SetShiftKeyProbe([] { return true; });
    prc.GetAutoLevelStruct(&r);
    CRegistry::SetShiftKeyProbe({});
    EXPECT_DOUBLE_EQ(r.dMin, 0.01);
}

// The command is built from the stored settings, so each row goes through the registry first. An
// unknown method such as 7 is written as Percent, and the level colour does not appear in the
// text.
TEST_F(AutoLevel, CommandOfTheStoredSettings) {
    struct Case {
        int method;
        double lo, hi;
        int plane;
        const char* command;
    };
    const Case cases[] = {
        {0, 0.0005, 0.9995, 1, "AutoLevel Method=Percent ColorCorrect=RGB Shadow=0.0005 HighLight=0.9995"},
        {1, 1.0, 3.0, 1, "AutoLevel Method=Mean ColorCorrect=RGB Shadow=1.0 HighLight=3.0"},
        {2, 2.5, 100.0, 0, "AutoLevel Method=Median ColorCorrect=Brightness Shadow=2.5 HighLight=100.0"},
        {3, 1.1, 4.5, 0, "AutoLevel Method=Histogram ColorCorrect=Brightness Shadow=1.1 HighLight=4.5"},
        {7, 0.0, -0.25, 1, "AutoLevel Method=Percent ColorCorrect=RGB Shadow=0.0 HighLight=-0.25"},
        {1, 0.0000004, 12.0000001, 1, "AutoLevel Method=Mean ColorCorrect=RGB Shadow=0.0 HighLight=12.0"},
    };
    // The last row covers number formatting: 0.0000004 comes out as 0.0 and 12.0000001 as 12.0.
    // Tiny fractions vanish, but one decimal is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CPrcAutoLevel prc;
        ASSERT_EQ(prc.WriteReg(c.lo, c.hi, c.plane, 0, c.method), 1);
        EXPECT_EQ(prc.GetCmd(), c.command);
    }
}

// Words are matched without regard to case but as a whole: RGBX is not RGB and gives plane 0. An
// unknown method falls back to percent.
TEST_F(AutoLevel, CommandFieldsToRecord) {
    struct Case {
        const char* method;
        const char* plane;
        const char* lo;
        const char* hi;
        int nMethod, bPlane;
        double dMin, dMax;
    };
    // An empty or blank limit takes the default of the chosen method, such as 1.0 and 3.0 for the
    // mean. Text that is not a number gives 0.0 instead, and an exponent is understood, so 1e1 is
    // 10.
    const Case cases[] = {
        {"Mean", "RGB", "", "", 1, 1, 1.0, 3.0},
        {"median", "rgb", " 2 ", "", 2, 1, 2.0, 3.0},
        {"HISTOGRAM", "Brightness", "", " ", 3, 0, 1.1, 4.5},
        {"Percent", "RGBX", "", "", 0, 0, 0.0005, 0.9995},
        {"anything", "", "0.25", "abc", 0, 0, 0.25, 0.0},
        {"Mean", "RGB", "2", "1e1", 1, 1, 2.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + "/" + c.plane + "/" + c.lo + "/" + c.hi);
        Record r;
        // Set beforehand to show that the conversion leaves the level colour alone. Callers have
        // to initialise that field themselves.
        r.nLevelColor = 7;
        CPrcAutoLevel::GetAutoLevelStruct(c.method, c.plane, c.lo, c.hi, &r);
        EXPECT_EQ(r.nMethod, c.nMethod);
        EXPECT_EQ(r.bPlane, c.bPlane);
        EXPECT_DOUBLE_EQ(r.dMin, c.dMin);
        EXPECT_DOUBLE_EQ(r.dMax, c.dMax);
        EXPECT_EQ(r.nLevelColor, 7);
    }
}

// The translation is plain text replacement, not parsing, so an incomplete command is translated
// as far as it goes and numbers pass through unchanged.
TEST(AutoLevelText, CommandInDisplayWords) {
    EXPECT_EQ(CPrcAutoLevel::ScriptToCmd("AutoLevel Method=Median ColorCorrect=RGB Shadow=1.0 HighLight=3.0"),
              "自動レベル調整 方法=標準偏差(中央値) カラー画像=RGB各プレーンで調整 シャドウ=1.0 ハイライト=3.0");
    EXPECT_EQ(CPrcAutoLevel::ScriptToCmd("AutoLevel Method=Percent ColorCorrect=Brightness"),
              "自動レベル調整 方法=割合 カラー画像=輝度で調整");
    // Every occurrence, and words inside others too.
    EXPECT_EQ(CPrcAutoLevel::ScriptToCmd("MeanMean Histogram"), "標準偏差(平均値)標準偏差(平均値) ヒストグラム");
}

// The expected levels are worked out from an uncut reference run on the same pixels.
TEST_F(AutoLevel, PercentLevelsAreCutToTheRangesDecimals) {
    // Values spread over 0.5 so that the range is near 0.5: step 1/2048,
    // three decimals.
    for (const int planes : {1, 3}) {
        SCOPED_TRACE(planes);
        auto values = helpertest::RandomValues(std::size_t(40 * 30 * planes), 11, 0.1f, 0.6f);
        auto image = helpertest::MakeImage(40, 30, planes, values);
        const Record r = Make(0, 1, 0.01, 0.99);

        CImgAutoLevel plain;
        // Assigns just the image part, which gives the reference object the same pixels. This must
        // come before Do, which changes the levels of the original.
        static_cast<CZylImage&>(plain) = *image;
        plain.DoByNormal(0.01, 0.99, 1, nullptr);

        CPrcAutoLevel::Do(image.get(), nullptr, &r);
        for (int p = 0; p < planes; ++p) {
            // A range of about 0.5 gives a step near 0.00049. Its reciprocal is about 2048, whose
            // logarithm is 3.3, so three decimals remain and the scale is 1000. A level of 0.3127
            // would then be cut to 0.312.
            const double step = plain.GetLevelRange(p) / 1024.0;
            const int d = std::max(0, int(std::floor(std::log10(1.0 / step))));
            const double scale = std::pow(10.0, d);
            EXPECT_EQ(d, 3);
            // Both limits are cut downwards, the upper one too, so it is not rounded to the
            // nearest value.
            EXPECT_DOUBLE_EQ(image->GetLevelMin(p), std::floor(plain.GetLevelMin(p) * scale) / scale);
            EXPECT_DOUBLE_EQ(image->GetLevelMax(p), std::floor(plain.GetLevelMax(p) * scale) / scale);
            // Makes sure that the cut changed something; otherwise the comparisons above would
            // also hold for levels that were not cut at all.
            EXPECT_NE(plain.GetLevelMin(p), image->GetLevelMin(p));
        }
    }
    // The mean method is not cut.
    auto image = Image();
    CImgAutoLevel plain;
    static_cast<CZylImage&>(plain) = *image;
    plain.DoByMean(1.0, 3.0, 1, nullptr);
    const Record mean = Make(1, 1, 1.0, 3.0);
    CPrcAutoLevel::Do(image.get(), nullptr, &mean);
    // (The deviation is summed in parallel: the last bits may differ.)
    EXPECT_NEAR(image->GetLevelMin(0), plain.GetLevelMin(0), 1e-9 * std::fabs(plain.GetLevelMin(0)));
    EXPECT_NEAR(image->GetLevelMax(0), plain.GetLevelMax(0), 1e-9 * std::fabs(plain.GetLevelMax(0)));
}

TEST_F(AutoLevel, RegisteredOperationRunsByName) {
    (void)lumivex::RegisterPrcAutoLevel();
    // The operation may have been registered before this test, so the first result is ignored. A
    // second registration under the same name must be refused.
    EXPECT_FALSE(lumivex::RegisterPrcAutoLevel());
    auto& registry = lumivex::ImageProcSpecificationManager::Instance();

    // Two images with equal pixels, one for each way of running the operation.
    auto direct = Image(), byName = Image();
    const Record mean = Make(1, 1, 1.5, 2.5);
    CPrcAutoLevel::Do(direct.get(), nullptr, &mean);
    lumivex::ImageParameters params;
    params.set("method", CImgAutoLevel::MEAN);
    params.set("plane", true);
    // Parameters use the history's scale, so 150 and 250 correspond to the 1.5 and 2.5 of the
    // record above.
    params.set("min", 150.0);
    params.set("max", 250.0);
    ASSERT_EQ(registry.execute_unary("auto_level_adjustment", byName.get(), params, nullptr),
              lumivex::ImageProcExecResult::Success);
    // The statistics are summed in parallel: the last bits may differ.
    EXPECT_NEAR(byName->GetLevelMin(0), direct->GetLevelMin(0), 1e-9 * std::fabs(direct->GetLevelMin(0)));
    EXPECT_NEAR(byName->GetLevelMax(0), direct->GetLevelMax(0), 1e-9 * std::fabs(direct->GetLevelMax(0)));
    // One record, the step's own.
    EXPECT_EQ(lumivex::history_script_lines(byName->HistoryNode()),
              lumivex::history_script_lines(direct->HistoryNode()));

    // A second run by name merges into the first, as a direct call does.
    params.set("min", 120.0);
    ASSERT_EQ(registry.execute_unary("auto_level_adjustment", byName.get(), params, nullptr),
              lumivex::ImageProcExecResult::Success);
    // The image and one merged step.
    ASSERT_EQ(lumivex::history_script_lines(byName->HistoryNode()).size(), 2u);
    EXPECT_DOUBLE_EQ(byName->HistoryNode()->params().get("min").get_float64(), 120.0);
    // Inside another operation's record a run by name records nothing.
    {
        auto outer = byName->InplaceProcessingScope("outer_step", {});
        ASSERT_EQ(registry.execute_unary("auto_level_adjustment", byName.get(), params, nullptr),
                  lumivex::ImageProcExecResult::Success);
        outer.commit();
    }
    EXPECT_EQ(byName->HistoryNode()->name(), "outer_step");
    // The image, the merged automatic-level step and the outer step; the inner run adds no line of
    // its own.
    EXPECT_EQ(lumivex::history_script_lines(byName->HistoryNode()).size(), 3u);

    // Without parameters: the stored settings.
    auto stored = Image();
    // An empty parameter set sends the operation to the registry, which holds nothing after the
    // fixture's cleanup, hence the default percent method.
    ASSERT_EQ(registry.execute_unary("auto_level_adjustment", stored.get(), {}, nullptr),
              lumivex::ImageProcExecResult::Success);
    EXPECT_EQ(stored->HistoryNode()->params().get("method").get_enum_value_name(), "NORMAL");
}

}  // namespace
