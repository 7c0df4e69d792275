// The channel palette's rules without its window: groups, up-down steps,
// slider reports, enabling, the level buttons' layout and the requests of
// the processing dialogs.
#include "lumivex/PaletteRules.h"

#include <gtest/gtest.h>

using namespace lumivex;

TEST(PaletteRules, GroupsAndSteps) {
    EXPECT_EQ(PaletteGroup(-1, true), 1);
    EXPECT_EQ(PaletteGroup(-1, false), 0);
    EXPECT_EQ(PaletteGroup(2, true), 0);
    // Up for a delta of 0 or below.
    EXPECT_EQ(StepPaletteLevel(10.0, -1), 11.0);
    EXPECT_EQ(StepPaletteLevel(10.0, 0), 11.0);
    EXPECT_EQ(StepPaletteLevel(-3.5, 1), -4.5);
    struct Case {
        double gamma;
        int delta;
        double expected;
    } cases[] = {{1.0, -1, 1.01}, {1.0, 1, 0.99}, {0.01, 1, 0.01}, {9.99, -1, 9.99}, {0.02, 1, 0.01}, {20.0, 1, 9.99}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(StepPaletteGamma(c.gamma, c.delta), c.expected) << c.gamma;
    // A hundred steps up from 1.0 land on 2.0 exactly.
    double g = 1.0;
    for (int i = 0; i < 100; ++i) g = StepPaletteGamma(g, -1);
    EXPECT_DOUBLE_EQ(g, 2.0);
}

TEST(PaletteRules, SliderReports) {
    const SliderReport r = DecodeSliderReport(0x0003007Bu);
    EXPECT_EQ(r.position, 123);
    EXPECT_EQ(r.phase, 3);
    EXPECT_TRUE(SliderPhaseTellsView(2));
    EXPECT_FALSE(SliderPhaseTellsView(3));
    EXPECT_TRUE(SliderPhaseTellsView(4));
}

TEST(PaletteRules, Enabling) {
    PaletteInputs in;
    in.validImage = in.hasDocument = in.hasMemory = in.zoomUp = true;
    PaletteEnables e = PaletteEnabling(in);
    EXPECT_TRUE(e.levels && e.levelButtons && e.undo && e.clear && e.settings && e.zoomIn && e.maskButtons);
    EXPECT_FALSE(e.zoomOut);
    // A preview dialog that forbids the levels: everything but the mask
    // buttons off, the settings too.
    in.levelEnable = false;
    e = PaletteEnabling(in);
    EXPECT_FALSE(e.levels || e.levelButtons || e.undo || e.zoomIn || e.settings);
    EXPECT_TRUE(e.maskButtons);
    // Another image window open: the same.
    in.levelEnable = true;
    in.otherImageOpen = true;
    EXPECT_FALSE(PaletteEnabling(in).settings);
    in.otherImageOpen = false;
    // No memory: undo and clear off; a busy program: the mask buttons off.
    in.hasMemory = false;
    in.idle = false;
    e = PaletteEnabling(in);
    EXPECT_TRUE(e.levelButtons);
    EXPECT_FALSE(e.undo || e.clear || e.maskButtons);
    EXPECT_TRUE(e.maskButtonsChange);
    // No document: the levels off, the mask buttons left as they are.
    in = PaletteInputs{};
    e = PaletteEnabling(in);
    EXPECT_FALSE(e.levels || e.maskButtonsChange);
    EXPECT_TRUE(e.settings);
}

TEST(PaletteRules, LevelButtonLayoutAndContainer) {
    // Template rectangles in pixels (x 6 / 46 / 86, 40 wide, at 1.5 px per
    // unit): 9..69, 69..129, 129..189.
    std::array<Rect, 6> level = {Rect{9, 10, 69, 30}, Rect{69, 10, 129, 30}, Rect{129, 10, 189, 30},
                                 Rect{9, 31, 69, 51}, Rect{69, 31, 129, 51}, Rect{129, 31, 189, 51}};
    std::array<Rect, 3> lower = {Rect{9, 60, 69, 80}, Rect{69, 60, 129, 80}, Rect{129, 60, 189, 80}};
    LayOutLevelButtons(level, lower);
    const int w = (189 - 9 + 1) / 3;  // 60
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(level[i].left, 9 + (i % 3) * w) << i;
        EXPECT_EQ(level[i].Width(), w) << i;
        EXPECT_EQ(level[i].top, i < 3 ? 10 : 31) << i;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lower[i].left, level[i].left);
        EXPECT_EQ(lower[i].right, level[i].right);
        EXPECT_EQ(lower[i].top, 60);
    }
    EXPECT_EQ(ContainerPanelX(300, 200), 50);
    EXPECT_EQ(ContainerPanelX(200, 200), 0);
    EXPECT_EQ(ContainerPanelX(150, 200), 0);
}

TEST(PaletteRules, RequestsOfTheDialogs) {
    struct Case {
        int wParam;
        PaletteRequest::Kind kind;
        bool force;
        int flag;
    } cases[] = {{201, PaletteRequest::Refresh, false, 1},       {202, PaletteRequest::ClearMemory, false, 1},
                 {203, PaletteRequest::Refresh, true, 0},        {204, PaletteRequest::BackupMemory, false, 1},
                 {205, PaletteRequest::RestoreBackup, false, 1}, {200, PaletteRequest::Nothing, false, 1},
                 {206, PaletteRequest::Nothing, false, 1}};
    for (const Case& c : cases) {
        const PaletteRequest r = PaletteRequestFor(c.wParam);
        EXPECT_EQ(r.kind, c.kind) << c.wParam;
        EXPECT_EQ(r.forceHistogram, c.force) << c.wParam;
        EXPECT_EQ(r.histogramFlag, c.flag) << c.wParam;
        EXPECT_FALSE(r.light);
    }
}
