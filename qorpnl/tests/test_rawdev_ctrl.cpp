// The RAW-development control bar's model: the kinds of stack and their
// methods, loading and storing the frame's settings with the alignment
// modes, the method changes that discard developed frames, the clamps and
// the enabling.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "qorpnl/DevSettingsModel.h"
#include "qorpnl/RawDevCtrlModel.h"
#include "qorpnl/RawDevSettingsModel.h"
#include "qorreg/Registry.h"

using namespace lumivex::pnl;

// CurrentDisposeType goes by the alignment mode first: modes 2 and 3 give kind 4 for method 0 as
// well as for method 7. Under modes 0 and 1 the method decides, 0 and 5 giving kind 2, 6 and 7
// kind 3. Method 8 and mode 4 fall outside these groups and give 1.
TEST(RawDevCtrlModel, CurrentTypeAndMethodNames) {
    struct Case {
        int posAlign, method, type;
    };
    const Case cases[] = {{0, 0, 2}, {1, 5, 2}, {0, 6, 3}, {1, 7, 3}, {2, 0, 4}, {3, 7, 4}, {0, 8, 1}, {4, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(RawDevCtrlModel::CurrentDisposeType(c.posAlign, c.method), c.type) << c.posAlign << "/" << c.method;
    RawDevCtrlModel m;
    RawDevStored s;
    s.method = 6;
    m.Load(s);
    EXPECT_EQ(m.SelectedType(), 3);
    // Names are listed per kind and a position counts inside that list, so method 6 sits at
    // position 0 of the lighten kind and method 7 at position 1.
    EXPECT_EQ(m.MethodNames(), (std::vector<std::string>{"通常", "比較明(ハイパーイーブンオッド)"}));
    EXPECT_EQ(m.MethodPosition(), 0);
    // A state that matches no record: no kind selected, no methods.
    s.method = 9;
    m.Load(s);
    EXPECT_EQ(m.SelectedRecord(), -1);
    EXPECT_TRUE(m.MethodNames().empty());
    // The control is not busy and its pane is open, so the refusal comes from the unmatched state
    // alone.
    EXPECT_FALSE(m.Enabled(2125, false, true));
}

TEST(RawDevCtrlModel, LoadAndStoreWithTheAlignmentModes) {
    RawDevCtrlModel m;
    RawDevStored s;
    // Level method 1 does not survive a round trip: Load turns it into an unticked box, and Store
    // writes an unticked box as 0.
    s.levelMethod = 1;
    s.posAlign = 3;
    s.method = 4;
    m.Load(s);
    EXPECT_EQ(m.SelectedType(), 4);
    EXPECT_EQ(m.values.levelAdjust, 0) << "only level method 2 shows the box on";
    EXPECT_EQ(m.values.autoAlign, 1);
    RawDevStored out = s;
    m.Store(out, {});
    EXPECT_EQ(out.levelMethod, 0);
    EXPECT_EQ(out.posAlign, 3);
    // Within the moving-object kind the alignment box picks between modes 3 (ticked) and 2
    // (unticked). The level box is stored as 0 or 2, never as 1.
    m.values.autoAlign = 0;
    m.values.levelAdjust = 1;
    m.Store(out, {});
    EXPECT_EQ(out.posAlign, 2);
    EXPECT_EQ(out.levelMethod, 2);
    // Normal stacks: 1 with and 0 without alignment.
    s.posAlign = 1;
    s.method = 2;
    m.Load(s);
    EXPECT_EQ(m.values.autoAlign, 1);
    m.Store(out, {});
    EXPECT_EQ(out.posAlign, 1);

    // A lighten stack over a light that is not raw stores level, colour
    // adjustment and auto stretch off; the boxes keep their state.
    s.posAlign = 0;
    s.method = 6;
    m.Load(s);
    m.values.levelAdjust = m.values.colorAdjust = m.values.useAutoStretch = 1;
    // With these flags the lighten stack stores its ticks as they are: 2 for the level and 1 for
    // the auto stretch. The next Store changes nothing but the flags, so the zeros it writes come
    // from them and not from the boxes.
    m.Store(out, {true, true});
    EXPECT_EQ(out.levelMethod, 2);
    EXPECT_EQ(out.asAutoStretch, 1);
    m.Store(out, {true, false, true});
    EXPECT_EQ(out.levelMethod, 0);
    EXPECT_EQ(out.levelColorAdjust, 0);
    EXPECT_EQ(out.asAutoStretch, 0);
    // Store writes its zeros to the settings and not to the model, so a later Store under other
    // flags can still write the user's ticks.
    EXPECT_EQ(m.values.colorAdjust, 1);
}

TEST(RawDevCtrlModel, MethodChangesAndTheHyperEvenOdd) {
    RawDevCtrlModel m;
    RawDevStored s;
    s.posAlign = 1;
    s.method = 6;
    m.Load(s);
    m.values.autoAlign = 1;
    // SelectMethod takes a position in the selected kind's list, writes the method into the
    // settings and returns true when developed frames must go. Position 1 of the lighten kind is
    // method 7, and both entering and leaving that method count.
    EXPECT_TRUE(m.SelectMethod(1, s)) << "to method 7: developed frames are discarded";
    EXPECT_EQ(s.method, 7);
    EXPECT_EQ(m.values.autoAlign, 0);
    // Choosing method 7 clears the box in the model but leaves the stored alignment mode as it
    // was; the mode follows from the box when Store runs.
    EXPECT_EQ(s.posAlign, 1);
    EXPECT_TRUE(m.SelectMethod(0, s)) << "from method 7";
    // Among the normal methods nothing is discarded.
    ASSERT_FALSE(m.SelectRecord(0, s));
    // The order ends on position 0 so that the check below finds method 0, and each step starts
    // from the method the one before it left in the settings.
    for (int pos : {3, 5, 0}) EXPECT_FALSE(m.SelectMethod(pos, s)) << pos;
    EXPECT_EQ(s.method, 0);
    // The moving-object kind turns alignment mode 1 into 3.
    EXPECT_FALSE(m.SelectRecord(2, s));
    // Mode 1 means aligned in a normal stack and mode 3 means aligned in a moving-object one, so
    // the change of kind carries the user's choice over.
    EXPECT_EQ(s.posAlign, 3);
    EXPECT_FALSE(m.SelectMethod(9, s));
}

TEST(RawDevCtrlModel, ClampsAndEnabling) {
    RawDevCtrlModel m;
    // The setters clamp first and then report whether the held value changed. 1.5 becomes 1.0 and
    // counts as a change; 1.2 also becomes 1.0, which is already held, so the answer is false.
    EXPECT_TRUE(m.SetHot(1.5));
    EXPECT_EQ(m.values.hot, 1.0);
    EXPECT_EQ(int(m.values.hot * 100), 100);
    EXPECT_FALSE(m.SetHot(1.2)) << "still 1.0";
    EXPECT_FALSE(m.SetCool(-0.2)) << "clamped to the 0 it was";
    EXPECT_EQ(m.values.cool, 0.0);
    // The upper limit is one less than the second argument, and the lower limit of 1 wins over it:
    // with 1 as the second argument the upper limit would be 0, yet the result is 1.
    EXPECT_EQ(RawDevCtrlModel::ClampCount(9, 5), 4);
    EXPECT_EQ(RawDevCtrlModel::ClampCount(0, 5), 1);
    EXPECT_EQ(RawDevCtrlModel::ClampCount(3, 1), 1);
    // With the last argument true a step is a whole 1, as in 3.0 to 2.0. The finer steps end on
    // 10.0 and 0.1, and are compared as doubles with a small tolerance because tenths have no
    // exact binary form.
    EXPECT_DOUBLE_EQ(RawDevCtrlModel::ThresholdStep(9.95, 1, false), 10.0);
    EXPECT_DOUBLE_EQ(RawDevCtrlModel::ThresholdStep(3.0, -1, true), 2.0);
    EXPECT_DOUBLE_EQ(RawDevCtrlModel::ThresholdStep(0.15, -1, false), 0.1);
    EXPECT_DOUBLE_EQ(RawDevCtrlModel::GuideLimitStep(2.95, 1), 3.0);
    EXPECT_DOUBLE_EQ(RawDevCtrlModel::GuideLimitStep(1.0, -1), 1.0);

    RawDevStored s;
    s.method = 4;
    m.Load(s);
    m.values.colorAdjust = 1;
    struct Case {
        int id;
        bool busy, pane, want;
    };
    // The first two rows differ in busy alone and the next two in the pane alone, so each pair
    // isolates one condition. The remaining rows are idle with the pane open, which leaves their
    // answers to the loaded state with method 4 and the colour box ticked.
    const Case cases[] = {{2104, false, false, true}, {2104, true, false, false}, {2145, false, false, false},
                          {2145, false, true, true},  {2123, false, true, false}, {2116, false, true, true},
                          {2117, false, true, false}, {2127, false, true, true},  {2131, false, true, false},
                          {2136, false, true, false}, {2140, false, true, true},  {2142, false, true, false}};
    for (const auto& c : cases) EXPECT_EQ(m.Enabled(c.id, c.busy, c.pane), c.want) << c.id;
    EXPECT_TRUE(m.ThresholdShown());
}

TEST(RawDevCtrlModel, RememberedMethodsAndSkySubtraction) {
    RawDevCtrlModel m;
    RawDevStored s;
    s.method = 7;
    m.Load(s);
    // What is remembered is the position in the kind's list, not the method number: method 7 is
    // written as 1 under the lighten kind's own key. Starting v at -1 and reading with a default
    // of 0 keeps a missing value from passing as 1.
    m.WriteRemembered();
    int v = -1;
    lumivex::CRegistry::Read(RawDevCtrlModel::kSection, "DisposeTypeSelect1", 0, &v, lumivex::CRegistry::TYPE_INT);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(lumivex::CRegistry::Write(RawDevCtrlModel::kRunPointSection, "PanelSkySubtract", 0,
                                        lumivex::CRegistry::TYPE_BOOL),
              1);
    // A second model starts without the first one's state, so whatever it knows of the choice came
    // through the registry. ReadRemembered runs before Load, and the sky subtraction it read is
    // still there afterwards.
    RawDevCtrlModel other;
    other.ReadRemembered();
    RawDevStored normal;
    other.Load(normal);
    EXPECT_EQ(other.values.skySubtract, 0);
    // SelectRecord applies the remembered position 1 at once, which makes the method 7. Since that
    // method is being entered, the call reports a discard just as SelectMethod does.
    EXPECT_TRUE(other.SelectRecord(1, normal)) << "method 0 to 7";
    EXPECT_EQ(normal.method, 7) << "the lighten kind comes back with its remembered method";
}

TEST(RawDevSettingsModel, CompositeSettingsIndicesDefaultsAndReducedForm) {
    CmpSettingsModel m;
    EXPECT_EQ(CmpSettingsModel::InterpolationTexts()[1], "バイキュービック");
    EXPECT_EQ(CmpSettingsModel::InterpolationTexts()[4], "ニアレストネイバー");
    EXPECT_STREQ(OutFileTypeTexts()[0], "FITS(実数32ビット)");
    EXPECT_STREQ(OutFileTypeTexts()[9], "PNG(8ビット)");
    // Stored values outside 0 to 4 select index 1, bicubic, instead of leaving the list without a
    // choice.
    for (int stored : {-1, 5}) {
        m.posInterpolation = stored;
        EXPECT_EQ(m.InterpolationIndex(), 1) << stored;
    }
    m.outFileType = 0;
    EXPECT_EQ(m.FormatIndex(), 0);
    // File types are stored one above their list index, so 9 shows at 8. A stored 0 has no index
    // below it and shows at 0.
    m.outFileType = 9;
    EXPECT_EQ(m.FormatIndex(), 8);
    // Round trip through the controls.
    m.Save(false, 3, 5, true);
    EXPECT_EQ(m.countRound, 0);
    EXPECT_EQ(m.posInterpolation, 3);
    EXPECT_EQ(m.outFileType, 6);
    EXPECT_EQ(m.outOverWrite, 0);
    EXPECT_TRUE(m.NoOverwriteChecked());
    // Indices 7 and 12 lie past their lists; both settings fall back to 1, which are also the
    // values the full form's defaults give.
    m.Save(true, 7, 12, false);
    EXPECT_EQ(m.posInterpolation, 1);
    EXPECT_EQ(m.outFileType, 1);
    // The reduced form's default changes only the count rounding.
    m.Save(false, 3, 5, true);
    m.reduced = true;
    m.Defaults();
    EXPECT_EQ(m.countRound, 1);
    EXPECT_EQ(m.posInterpolation, 3);
    EXPECT_EQ(m.outFileType, 6);
    EXPECT_EQ(m.outOverWrite, 0);
    m.reduced = false;
    m.Defaults();
    EXPECT_EQ(m.posInterpolation, 1);
    EXPECT_EQ(m.outOverWrite, 1);
}

TEST(RawDevSettingsModel, FocalLengthAndAutoStretch) {
    struct Case {
        const char* text;
        FocalLength::Verdict want;
        double value;
    };
    // Refuse is for text that is not a plain unsigned number, while OutOfRange is for a number
    // that parses but leaves 1.0 to 99999.9. An empty edit is neither and is ignored.
    const Case cases[] = {{"", FocalLength::Ignore, 0},        {"800", FocalLength::Accept, 800},
                          {"12.5", FocalLength::Accept, 12.5}, {"80a", FocalLength::Refuse, 0},
                          {"-5", FocalLength::Refuse, 0},      {"1.2.3", FocalLength::Refuse, 0},
                          {"0.5", FocalLength::OutOfRange, 0}, {"100000", FocalLength::OutOfRange, 0}};
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(FocalLength::Check(c.text, &v), c.want) << c.text;
        // The output is compared for accepted text alone; the zeros in the other rows merely fill
        // the field.
        if (c.want == FocalLength::Accept) EXPECT_EQ(v, c.value);
    }
    EXPECT_EQ(FocalLength::RangeMessage(), "焦点距離は 1.0 以上 99999.9 以下の範囲で指定してください。");
    EXPECT_EQ(FocalLength::Step(1.0, -1, false), 1.0);
    // With the last argument false the step is at least 4.9 here, so 99995.0 ends on the upper
    // limit. With true it is 1, as 500.0 to 501.0 shows.
    EXPECT_DOUBLE_EQ(FocalLength::Step(99995.0, 1, false), 99999.9);
    EXPECT_EQ(FocalLength::Step(500.0, 1, true), 501.0);

    AutoStretchModel a;
    // The two ways of entering a value have different ceilings: typing stops at 1.4, the slider's
    // end, while spinning goes on to 3.0. Above 1.4 the slider stays at 140, so its position no
    // longer tells the coefficient.
    a.Edit(0, 2.0);
    EXPECT_EQ(a.coef[0], 1.4);
    EXPECT_EQ(a.SliderPos(0), 140);
    for (int i = 0; i < 20; ++i) a.Spin(0, 1, false);
    EXPECT_EQ(a.coef[0], 3.0);
    EXPECT_EQ(a.SliderPos(0), 140);
    a.Spin(1, -1, true);
    EXPECT_DOUBLE_EQ(a.coef[1], 0.99);
    // Library values are held to 0.0 to 3.0, the spin's ceiling and not the typed one: 4.0 becomes
    // 3.0 and -1.0 becomes 0.0.
    a.FromLibrary(4.0, -1.0, 0.5);
    EXPECT_EQ(a.coef, (std::array<double, 3>{3.0, 0.0, 0.5}));
    a.Slide(2, 37);
    EXPECT_EQ(a.coef[2], 0.37);
    // A slider position comes back as itself (29 / 100 * 100 is 28.999...).
    for (int pos : {0, 29, 57, 113, 140}) {
        a.Slide(0, pos);
        EXPECT_EQ(a.SliderPos(0), pos);
    }
}

TEST(DevSettingsModel, TablesOffsetsAndInputRules) {
    EXPECT_EQ(DevSettingsModel::MasterMethodName(0), "加算平均");
    EXPECT_EQ(DevSettingsModel::MasterMethodName(3), "中央値");
    for (int stored : {0, 1, 7}) EXPECT_EQ(DevSettingsModel::MasterIndex(stored), 0) << stored;
    // Stored methods start at 2, so index and stored value differ by 2: 4 shows at index 2. Values
    // outside the table show at index 0 and are stored as 2 on the way back.
    EXPECT_EQ(DevSettingsModel::MasterFromIndex(DevSettingsModel::MasterIndex(0)), 2) << "shown 加算平均, stored 2";
    EXPECT_EQ(DevSettingsModel::MasterFromIndex(-1), 2);
    EXPECT_EQ(DevSettingsModel::MasterIndex(4), 2);
    EXPECT_EQ(DevSettingsModel::PatternIndex(DevSettingsModel::HoneycombPatterns(), 13), 3);
    // The same stored 2 gives position 0 among the honeycomb patterns and 2 among the Bayer ones,
    // so the lookup depends on passing the list that belongs to the sensor type.
    EXPECT_EQ(DevSettingsModel::PatternIndex(DevSettingsModel::HoneycombPatterns(), 2), 0);
    EXPECT_EQ(DevSettingsModel::PatternIndex(DevSettingsModel::BayerPatterns(), 2), 2);
    // The flat offset: percent in the edit, a fraction stored.
    EXPECT_EQ(DevSettingsModel::OffsetPercent(-0.125), -12);
    EXPECT_DOUBLE_EQ(DevSettingsModel::OffsetFromPercent(-12), -0.12);
    EXPECT_EQ(DevSettingsModel::OffsetPercent(0.5), 50);
    // A slider's or a step's value shows as that position, so OK keeps it.
    for (int pos : {-50, -29, 29, 57, 113, 150}) EXPECT_EQ(DevSettingsModel::OffsetPercent(pos / 100.0), pos) << pos;
    // A sigma of zero or less is refused and the first argument, the value in force, is returned.
    EXPECT_EQ(DevSettingsModel::Sigma(1.5, 0.0), 1.5);
    EXPECT_EQ(DevSettingsModel::Sigma(1.5, -2.0), 1.5);
    EXPECT_EQ(DevSettingsModel::Sigma(1.5, 2.5), 2.5);
    EXPECT_EQ(DevSettingsModel::LevelUnit(0), "%");
    EXPECT_EQ(DevSettingsModel::LevelUnit(2), "σ");
    EXPECT_EQ(DevSettingsModel::LevelUnit(3), "");
}

TEST(DevSettingsModel, EachLevelMethodKeepsItsOwnPair) {
    DevSettingsModel m;
    m.SetDefaults();
    ASSERT_EQ(m.s.levelMethod, 3);
    EXPECT_EQ(m.ShownLevel().min, 1.1);
    // Histogram to ratio: the histogram's values stay in its slot.
    m.SaveLevel(1.2, 4.0, 0, DevSettingsModel::LevelRadio(0));
    EXPECT_EQ(m.s.levelMethod, 0);
    EXPECT_EQ(m.ShownLevel().min, 0.0005);
    m.SaveLevel(0.001, 0.99, 1, DevSettingsModel::LevelRadio(3));
    EXPECT_EQ(m.s.levelMethod, 3);
    EXPECT_EQ(m.ShownLevel().min, 1.2);
    EXPECT_EQ(m.ShownLevel().max, 4.0);
    EXPECT_EQ(m.s.levels[0].min, 0.001);
    // The third argument was 1 when the ratio's pair was saved, yet the plane in its slot stays 0.
    EXPECT_EQ(m.s.levels[0].plane, 0);
    // The mean shows the histogram radio with its own values; stored as 3.
    m.s.levelMethod = 1;
    EXPECT_EQ(DevSettingsModel::LevelRadio(1), 0);
    EXPECT_EQ(m.ShownLevel().max, 3.0);
    // Methods 1 and 3 share radio 0, and saving with that radio gives 3. The numbers still land in
    // slot 1, since the mean was in force when the call came.
    m.SaveLevel(2.0, 3.0, 0, DevSettingsModel::LevelRadio(1));
    EXPECT_EQ(m.s.levelMethod, 3);
    EXPECT_EQ(m.s.levels[1].min, 2.0);
}

TEST(DevSettingsModel, ReducedFormShowsAndResetsOnlyItsControls) {
    DevSettingsModel m;
    m.reduced = true;
    m.s.flatGamma = 1.3;
    m.s.flatOffset = -0.1;
    m.s.cfaBayer = 2;
    m.s.dark.method = 3;
    m.s.levelMethod = 0;
    m.s.outFormat = 7;
    // Each field was given a value other than its full-form default, so the checks show both what
    // the reduced reset touches and what it leaves for the full form.
    m.SetDefaults();
    EXPECT_EQ(m.s.flatGamma, 1.0);
    EXPECT_EQ(m.s.flatOffset, 0.0);
    EXPECT_EQ(m.s.cfaBayer, 0);
    EXPECT_EQ(m.s.dark.method, 3);
    EXPECT_EQ(m.s.levelMethod, 0);
    EXPECT_EQ(m.s.outFormat, 7);
    for (int id : {3500, 3501, 3514, 3517, 3521, 3524, 3574, 3577, 3579}) {
        EXPECT_TRUE(m.Visible(id)) << id;
        EXPECT_TRUE(m.Enabled(id)) << id;
    }
    // Controls missing from the reduced form are disabled as well as hidden.
    for (int id : {3503, 3512, 3526, 3545, 3564, 3581, 3610, 3614}) {
        EXPECT_FALSE(m.Visible(id)) << id;
        EXPECT_FALSE(m.Enabled(id)) << id;
    }
    m.reduced = false;
    m.SetDefaults();
    EXPECT_EQ(m.s.dark.method, 5);
    EXPECT_EQ(m.s.outFormat, 1);
    // Enabling follows the choices.
    struct Case {
        int id;
        bool want;
    };
    m.s.flat.method = 4;
    m.s.darkOut.ioType = -1;
    m.s.wbGainValue = 2;
    m.s.wbGainMethod = 0;
    // The answers rest on the defaults just restored in the full form together with the four
    // choices set above, so a changed default can turn a row.
    const Case cases[] = {{3505, false}, {3528, true}, {3510, false}, {3538, true}, {3586, false},
                          {3595, true},  {3590, true}, {3610, false}, {3606, true}};
    for (const auto& c : cases) EXPECT_EQ(m.Enabled(c.id), c.want) << c.id;
}
