// The automatic-level settings dialog's model over the stored settings.
#include "qord01/AutoLevelSettingsModel.h"

#include "qordcm/PrcAutoLevel.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

namespace {

using lumivex::dlg::AutoLevelSettingsModel;
using Field = AutoLevelSettingsModel::Field;

// Saved settings outlive the model that wrote them, and one test here saves to PaletteAutoLevel.
// Both sections are removed before each test, so a Load in any of them starts from the built-in
// defaults.
class AutoLevelSettings : public ::testing::Test {
protected:
    void SetUp() override {
        (void)lumivex::CRegistry::RemoveRegKey("PrcAutoLevel");
        (void)lumivex::CRegistry::RemoveRegKey("PaletteAutoLevel");
    }
};

// One model is switched through the three radios in turn, so each row also shows that a method
// brings its own pair of limits and does not keep the previous method's. The histogram row must
// stay last, because the checks after the loop read the colour fields with that method still
// selected.
TEST_F(AutoLevelSettings, DefaultsPerMethod) {
    struct Case {
        int radio;
        double shadow, highlight;
        const char* unit;
        bool boxEnabled;
    };
    const Case cases[] = {
        {AutoLevelSettingsModel::kRatio, 0.05, 99.95, "%", false},
        {AutoLevelSettingsModel::kMedian, 1, 3, "σ", false},
        {AutoLevelSettingsModel::kHistogram, 1.1, 4.5, "　", true},
    };
    AutoLevelSettingsModel m;
    m.Load();
    EXPECT_EQ(m.Radio(), AutoLevelSettingsModel::kRatio);
    for (const Case& c : cases) {
        m.SelectMethod(c.radio);
        EXPECT_NEAR(m.Shadow(), c.shadow, 1e-12) << c.radio;
        EXPECT_NEAR(m.Highlight(), c.highlight, 1e-12) << c.radio;
        EXPECT_STREQ(AutoLevelSettingsModel::LabelsOf(c.radio).unit, c.unit);
        EXPECT_EQ(AutoLevelSettingsModel::LabelsOf(c.radio).colourAdjustEnabled, c.boxEnabled);
    }
    // The histogram's stored colour value 0 shows as a checked box, and its
    // default is by brightness.
    EXPECT_TRUE(m.ColourAdjust());
    EXPECT_EQ(m.ColourMode(), 1);
}

// The mapping is not one to one: NORMAL, MEAN, ALL and the unknown 77 all fall to radio 2. The
// round trip is therefore checked from radio to method and back, the one direction in which
// nothing is lost.
TEST_F(AutoLevelSettings, MethodMappingBothWays) {
    struct Case {
        int method, radio;
    };
    const Case cases[] = {{CImgAutoLevel::HISTOGRAM, 0}, {CImgAutoLevel::MEDIAN, 1}, {CImgAutoLevel::NORMAL, 2},
                          {CImgAutoLevel::MEAN, 2},      {CImgAutoLevel::ALL, 2},    {77, 2}};
    for (const Case& c : cases) EXPECT_EQ(AutoLevelSettingsModel::RadioOfMethod(c.method), c.radio) << c.method;
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(AutoLevelSettingsModel::RadioOfMethod(AutoLevelSettingsModel::MethodOfRadio(r)), r);
}

// The rows fix the spin rule: a positive delta goes one step down, zero or a negative delta goes
// one step up, and the size of delta does not count. Median moves by 0.05, so 1.0 with delta -2
// gives 1.05 and not 1.1; ratio and histogram move by 0.1.
TEST_F(AutoLevelSettings, EditsAndSpinsKeepTheHistogramLimits) {
    struct Case {
        int radio;
        Field field;
        double start;
        int delta;
        double expect;
    };
    const Case cases[] = {
        {AutoLevelSettingsModel::kHistogram, Field::Shadow, 0.15, 1, 0.1},
        {AutoLevelSettingsModel::kHistogram, Field::Highlight, 1.05, 3, 1.0},
        {AutoLevelSettingsModel::kHistogram, Field::Shadow, 0.5, 0, 0.6},
        {AutoLevelSettingsModel::kMedian, Field::Shadow, 1.0, -2, 1.05},
        {AutoLevelSettingsModel::kMedian, Field::Highlight, 0.02, 1, -0.03},
        {AutoLevelSettingsModel::kRatio, Field::Shadow, 0.05, 1, -0.05},
    };
    for (const Case& c : cases) {
        AutoLevelSettingsModel m;
        m.SelectMethod(c.radio);
        m.OnEdited(c.field, c.start);
        m.OnSpin(c.field, c.delta);
        // The histogram rows end on their lower limits: 0.15 - 0.1 = 0.05 is raised to 0.1, and
        // 1.05 - 0.1 = 0.95 to 1.0. Median and ratio have no such floor here and go below zero.
        EXPECT_NEAR(c.field == Field::Shadow ? m.Shadow() : m.Highlight(), c.expect, 1e-12) << c.radio;
    }
    AutoLevelSettingsModel h;
    h.SelectMethod(AutoLevelSettingsModel::kHistogram);
    h.OnEdited(Field::Shadow, 0.01);
    h.OnEdited(Field::Highlight, 0.5);
    // A typed value meets the same floors as a spin. Exact comparison works because the limit
    // itself is stored, not a computed value.
    EXPECT_EQ(h.Shadow(), 0.1);
    EXPECT_EQ(h.Highlight(), 1.0);
}

// Run and OK apply different rules. Median with 3 and 3 is refused by Run yet accepted by OK,
// ratio with 50 and 40 the other way round, and the histogram passes both even with 5 above 2.
TEST_F(AutoLevelSettings, RunAndOkRefuseByMethod) {
    struct Case {
        int radio;
        double shadow, highlight;
        bool runRefused, okRefused;
    };
    const Case cases[] = {
        {AutoLevelSettingsModel::kMedian, 3, 3, true, false},     {AutoLevelSettingsModel::kMedian, 1, 3, false, false},
        {AutoLevelSettingsModel::kRatio, 50, 40, false, true},    {AutoLevelSettingsModel::kRatio, 1, 99, false, false},
        {AutoLevelSettingsModel::kHistogram, 5, 2, false, false},
    };
    for (const Case& c : cases) {
        AutoLevelSettingsModel m;
        m.SelectMethod(c.radio);
        m.OnEdited(Field::Shadow, c.shadow);
        m.OnEdited(Field::Highlight, c.highlight);
        // A refusal is the message text itself, so an empty string means the action may go on.
        EXPECT_EQ(!m.RunRefusal().empty(), c.runRefused) << c.radio;
        EXPECT_EQ(!m.OkRefusal().empty(), c.okRefused) << c.radio;
    }
    AutoLevelSettingsModel m;
    m.SelectMethod(AutoLevelSettingsModel::kMedian);
    m.OnEdited(Field::Shadow, 9);
    EXPECT_EQ(m.RunRefusal(), "シャドウには、ハイライトより小さい値を入力してください。");
}

TEST_F(AutoLevelSettings, SavedValuesGoToTheSectionInStoredForm) {
    AutoLevelSettingsModel palette("PaletteAutoLevel");
    palette.SelectMethod(AutoLevelSettingsModel::kRatio);
    palette.OnEdited(Field::Shadow, 1.5);  // percent
    palette.OnEdited(Field::Highlight, 98);
    palette.SetColourMode(0);
    ASSERT_TRUE(palette.Save());
    // The section is read with the processing class and not with the model, so an error made alike
    // in Save and Load cannot cancel itself out. It sees fractions: 1.5 percent is stored as 0.015
    // and 98 as 0.98.
    CPrcAutoLevel prc;
    prc.SetRegKey("PaletteAutoLevel");
    double low = 0, high = 0;
    int plane = 0, colour = 0, method = -1;
    prc.ReadReg(&low, &high, &plane, &colour, &method);
    EXPECT_EQ(method, CImgAutoLevel::NORMAL);
    EXPECT_NEAR(low, 0.015, 1e-15);
    EXPECT_NEAR(high, 0.98, 1e-15);
    EXPECT_EQ(plane, 1);
    // The default section is untouched.
    AutoLevelSettingsModel standard;
    standard.Load();
    // Had the palette's Save gone to the default section, this would read 1.5.
    EXPECT_NEAR(standard.Shadow(), 0.05, 1e-12);

    // The histogram's box is stored inverted; reset gives the defaults back.
    AutoLevelSettingsModel h("PaletteAutoLevel");
    h.SelectMethod(AutoLevelSettingsModel::kHistogram);
    h.SetColourAdjust(false);
    ASSERT_TRUE(h.Save());
    // A new model has to get the method and the box from the stored section; h's own state cannot
    // help it.
    AutoLevelSettingsModel back("PaletteAutoLevel");
    back.Load();
    EXPECT_EQ(back.Radio(), AutoLevelSettingsModel::kHistogram);
    EXPECT_FALSE(back.ColourAdjust());
    ASSERT_TRUE(back.Reset());
    EXPECT_EQ(back.Radio(), AutoLevelSettingsModel::kRatio);
    back.SelectMethod(AutoLevelSettingsModel::kHistogram);
    EXPECT_TRUE(back.ColourAdjust());
}

}  // namespace
