// The profile and surface graph windows' models: magnification edits and
// spins, roll and pitch steps, scroll ranges and shifts, and the texts.
#include "qord03/GraphModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace lumivex::graph;

// An edit can end in three ways: 0 is refused and the old value stays, 80 is accepted but cut to
// 50, and a value in range is taken as typed. A true result therefore does not promise that the
// typed number is the one in use.
TEST(ProfileGraph, MagnificationEditAndSpin) {
    ProfileGraphModel m;
    m.Show({1, 2}, {30, 40});
    EXPECT_EQ(m.Magnification(), 1.0);
    EXPECT_EQ(m.CoordinatesText(), "(1,2)-(30,40)");
    EXPECT_FALSE(m.EditMagnification(0.0));
    EXPECT_EQ(m.Magnification(), 1.0);
    EXPECT_TRUE(m.EditMagnification(80.0));
    EXPECT_EQ(m.Magnification(), 50.0);
    m.SpinMagnification(true);
    EXPECT_EQ(m.Magnification(), 50.0);
    // The step changes at 0.1 both ways, and the spin stops at 0.01.
    struct Step {
        double from;
        bool up;
        double to;
    };
    const std::vector<Step> steps = {{0.3, false, 0.2},   {0.2, false, 0.1}, {0.1, false, 0.09}, {0.02, false, 0.01},
                                     {0.01, false, 0.01}, {0.09, true, 0.1}, {0.1, true, 0.2},   {49.95, true, 50.0}};
    // Each row sets its own starting value, so the rows do not build on one another. At 0.1 the
    // direction picks the step: down gives 0.09 and up gives 0.2. From 49.95 a step up would pass
    // the top, so it lands on 50.
    for (const auto& s : steps) {
        ASSERT_TRUE(m.EditMagnification(s.from));
        m.SpinMagnification(s.up);
        EXPECT_DOUBLE_EQ(m.Magnification(), s.to) << s.from << (s.up ? " up" : " down");
    }
}

TEST(ProfileGraph, ScrollRangeAndShift) {
    ProfileGraphModel m;
    m.Show({0, 0}, {10, 0});
    // 150 samples at 1 in a 200-pixel graph: no scrolling.
    m.SetSampleCount(150);
    EXPECT_EQ(m.DoUpdate(200), 0);
    EXPECT_FALSE(m.Bar().enabled);
    EXPECT_FALSE(m.Scroll(ScrollRequest::LineMore));
    // At 2 the profile is 300 wide: range 0..100.
    ASSERT_TRUE(m.EditMagnification(2.0));
    m.SetSampleCount(150);
    EXPECT_EQ(m.DoUpdate(200), 0);
    EXPECT_TRUE(m.Bar().enabled);
    EXPECT_EQ(m.Bar().max, 100);
    struct Case {
        ScrollRequest request;
        int thumb, pos, shift;
    };
    // These cases run on one model, so each position starts from the one before: 0, 1, 6, 77, 100,
    // 95, 94. A line moves by 1, a page by 5, and a thumb at 500 is cut to the maximum of 100. The
    // shift is the position divided by the magnification 2, cut toward zero, so 77 gives -38.
    const std::vector<Case> cases = {{ScrollRequest::LineMore, 0, 1, 0},    {ScrollRequest::PageMore, 0, 6, -3},
                                     {ScrollRequest::Thumb, 77, 77, -38},   {ScrollRequest::Thumb, 500, 100, -50},
                                     {ScrollRequest::PageLess, 0, 95, -47}, {ScrollRequest::LineLess, 0, 94, -47}};
    for (const auto& c : cases) {
        (void)m.Scroll(c.request, c.thumb);
        EXPECT_EQ(m.Bar().pos, c.pos);
        EXPECT_EQ(m.Shift(), c.shift);
    }
    EXPECT_FALSE(m.Scroll(ScrollRequest::Other));
    // A new magnification rebuilds the range and keeps the position where
    // it fits.
    ASSERT_TRUE(m.EditMagnification(1.5));
    m.SetSampleCount(150);
    // At 1.5 the 150 samples are 225 pixels wide, 25 more than the graph, so the old position of
    // 94 is cut to 25.
    EXPECT_EQ(m.DoUpdate(200), -16);  // position 25 / 1.5, cut toward zero
    EXPECT_EQ(m.Bar().max, 25);
    EXPECT_EQ(m.Bar().pos, 25);
}

TEST(ProfileGraph, ScaleTexts) {
    ProfileGraphModel m;
    const std::array<double, 3> lo{1.4, 2.6, 3.0}, hi{100.2, 200.0, 300.7};
    const auto mono = m.ScaleTexts(1, lo, hi);
    // The first three texts are the maxima and the last three the minima. A single curve uses the
    // outer two, so 100.2 stands at the top as 100 and 1.4 at the bottom as 1.
    EXPECT_EQ(mono, (std::array<std::string, 6>{"100", "", "", "", "", "1"}));
    m.grey = true;
    // With grey set, three planes are labelled like one, without the colour letters.
    EXPECT_EQ(m.ScaleTexts(3, lo, hi), mono);
    m.grey = false;
    EXPECT_EQ(m.ScaleTexts(3, lo, hi),
              (std::array<std::string, 6>{"R：100", "G：200", "B：301", "R：1", "G：3", "B：3"}));
}

TEST(SurfaceGraph, TurnsMagnificationsAndTexts) {
    SurfaceGraphModel m;
    // The view starts at 45 degrees and a turn is 5, so nine turns reach 0 and the tenth wraps to
    // 355.
    for (int i = 0; i < 9; ++i) m.TurnView(SurfaceGraphModel::Turn::Left);
    EXPECT_EQ(m.Roll(), 0.0);
    m.TurnView(SurfaceGraphModel::Turn::Left);
    EXPECT_EQ(m.Roll(), 355.0);
    m.TurnView(SurfaceGraphModel::Turn::Right);
    EXPECT_EQ(m.Roll(), 0.0);
    // Forty turns of 5 add 200 to the starting 45; the pitch is not stopped at 90 or 180.
    for (int i = 0; i < 40; ++i) m.TurnView(SurfaceGraphModel::Turn::Up);
    EXPECT_EQ(m.Pitch(), 245.0);

    EXPECT_FALSE(m.EditMagnification(0.0));
    EXPECT_TRUE(m.EditMagnification(25.0));
    EXPECT_EQ(m.Magnification(), 10.0);
    EXPECT_TRUE(m.EditVerticalMagnification(0.15));
    m.SpinVerticalMagnification(false);
    EXPECT_DOUBLE_EQ(m.VerticalMagnification(), 0.1);
    m.SpinVerticalMagnification(false);
    EXPECT_DOUBLE_EQ(m.VerticalMagnification(), 0.1);

    m.Show({12, 34}, {56, 78});
    EXPECT_EQ(m.CoordinatesText(), "(12, 34) - (56, 78)");
    m.Show({1234, 2345}, {3456, 4567});
    EXPECT_EQ(m.CoordinatesText(), "(1234, 2345)\n - (3456, 4567)");

    // The settings dialog's radio order against the modes.
    for (int mode = 0; mode < 3; ++mode) {
        // A round trip over all three modes shows that no two of them share a radio button.
        EXPECT_EQ(SurfaceGraphModel::RadioToLevel(SurfaceGraphModel::LevelToRadio(mode)), mode);
        EXPECT_EQ(SurfaceGraphModel::RadioToValue(SurfaceGraphModel::ValueToRadio(mode)), mode);
    }
    EXPECT_EQ(SurfaceGraphModel::LevelToRadio(1), 0);
    EXPECT_EQ(SurfaceGraphModel::ValueToRadio(2), 0);
    EXPECT_EQ(GraphCaption("3Dグラフ", "M42.fts"), "3Dグラフ [ M42.fts ]");
}

TEST(SurfaceGraph, ScrollBars) {
    SurfaceGraphModel m;
    const GraphRect client{0, 0, 300, 200};
    m.DoUpdate(client, {10, 10, 290, 190});
    EXPECT_FALSE(m.HorizontalBar().enabled);
    EXPECT_FALSE(m.VerticalBar().enabled);
    EXPECT_EQ(m.ShiftX(), 0);
    EXPECT_EQ(m.ShiftY(), 0);
    // 20 pixels over on the left, 40 on the right, 30 over the top.
    const GraphRect extent{-20, -30, 340, 190};
    m.DoUpdate(client, extent);
    EXPECT_TRUE(m.HorizontalBar().enabled);
    // The expected 81 is twice the larger overhang, 40, plus one, and not the sum of both sides.
    // That puts the unshifted view at 41, and the shift is 41 less the position.
    EXPECT_EQ(m.HorizontalBar().max, 81);
    EXPECT_EQ(m.HorizontalBar().pos, 41);  // the centre: unshifted
    EXPECT_EQ(m.ShiftX(), 0);
    EXPECT_EQ(m.VerticalBar().max, 31);
    EXPECT_EQ(m.VerticalBar().pos, 0);
    // The vertical bar starts at its top, where the picture is moved down by the whole 31 so that
    // its upper edge shows. At the bottom, position 31, the shift is 0.
    EXPECT_EQ(m.ShiftY(), 31);
    ASSERT_TRUE(m.Scroll(true, ScrollRequest::PageMore, 0, client, extent));
    EXPECT_EQ(m.HorizontalBar().pos, 46);
    EXPECT_EQ(m.ShiftX(), -5);
    ASSERT_TRUE(m.Scroll(false, ScrollRequest::Thumb, 100, client, extent));
    EXPECT_EQ(m.VerticalBar().pos, 31);
    EXPECT_EQ(m.ShiftY(), 0);
}

}  // namespace
