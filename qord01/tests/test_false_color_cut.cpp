// The blue halo and false colour removal dialog's model and window-less
// host: the pick arithmetic, tolerance and strength rules as tables, the
// script line, display text and read-back forms (two colour numbers, a grey
// target), and the operation's arguments through a recording stand-in.
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageParameterValue.h"
#include "qord01/FalseColorCutModel.h"
#include "qord01/ReplayDialogs.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::FalseColorCutHost;
using lumivex::dlg::FalseColorCutModel;
using Field = FalseColorCutModel::Field;

// Gives each plane the display range 1000 to 5000, so the expected pick results below are pixel
// values less 1000. The static manager is built on the first call and shared by the images made
// after it.
std::shared_ptr<CZylImage> Image(int planes) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 1000.0, 5000.0);
    return image;
}

// Holds what the replaced operation last received. Threshold and weight start at -1, so the grey
// case's expected threshold of 0.0 can come only from a real call.
struct Call {
    int r = 0, g = 0, b = 0;
    double threshold = -1, weight = -1;
    int calls = 0;
};

TEST(FalseColorCutModel, PickToleranceAndStrengthRules) {
    auto image = Image(3);
    image->SetPixelGrayRaw(2, 3, 1200.f, 0);
    image->SetPixelGrayRaw(2, 3, 900.f, 1);
    image->SetPixelGrayRaw(2, 3, 2500.7f, 2);
    FalseColorCutModel m;
    EXPECT_FALSE(m.Pick(*image));  // no pick-up point yet
    image->SetPickupPt(CPoint{2, 3});
    ASSERT_TRUE(m.Pick(*image));
    // Each plane's display minimum is taken off: 1200 gives 200, 900 gives -100, and 2500.7 gives
    // 1500 with the fraction dropped. A pixel below the minimum stays negative instead of being
    // cut to 0.
    EXPECT_EQ(m.colour, (std::array<int, 3>{200, -100, 1500}));
    // The same point again leaves a colour typed since.
    m.OnEdit(Field::kR, 7);
    EXPECT_FALSE(m.Pick(*image));
    EXPECT_EQ(m.colour[0], 7);

    struct Edit {
        Field f;
        double in, out;
        int slider;
    };
    // Range is held to 0..200 and shown one to one on its slider; strength is held to 0..2 and
    // shown in hundredths. The slider cuts fractions off, so 0.999 shows as 99 while the stored
    // strength stays 0.999.
    for (const Edit c : {Edit{Field::kRange, 150, 150, 150}, Edit{Field::kRange, 250, 200, 200},
                         Edit{Field::kRange, -5, 0, 0}, Edit{Field::kStrength, 1.5, 1.5, 150},
                         Edit{Field::kStrength, 0.999, 0.999, 99}, Edit{Field::kStrength, 3, 2, 200}}) {
        m.OnEdit(c.f, c.in);
        const double v = c.f == Field::kRange ? m.range : m.strength;
        EXPECT_EQ(v, c.out) << c.in;
        EXPECT_EQ(
            c.f == Field::kRange ? FalseColorCutModel::RangeSliderPos(v) : FalseColorCutModel::StrengthSliderPos(v),
            c.slider)
            << c.in;
    }
    m.range = 10, m.strength = 0.5, m.colour = {0, 0, 0};
    // A spin moves the value against the sign of its delta and in proportion to its size: for
    // strength, -1 turns 0.5 into 0.51 and 3 then turns it into 0.48.
    m.OnSpin(Field::kRange, -1);
    EXPECT_EQ(m.range, 11.0);
    m.OnSpin(Field::kStrength, -1);
    EXPECT_DOUBLE_EQ(m.strength, 0.51);
    m.OnSpin(Field::kStrength, 3);
    EXPECT_DOUBLE_EQ(m.strength, 0.48);
    m.OnSpin(Field::kB, 5);
    EXPECT_EQ(m.colour[2], -5);
    // Stepping 0.5 down by 1 stops at 0, whereas the blue number above may go negative.
    m.range = 0.5;
    m.OnSpin(Field::kRange, 1);
    EXPECT_EQ(m.range, 0.0);
}

TEST(FalseColorCutModel, ScriptLineDisplayTextAndReadBack) {
    FalseColorCutModel m;
    m.colour = {10, -20, 300};
    m.range = 12.5, m.strength = 0.75;
    EXPECT_EQ(m.ScriptLine(), "FalseColorCut Color=10,-20,300 Range=12.5 Strength=0.75");
    EXPECT_EQ(FalseColorCutModel::ScriptToCmd(m.ScriptLine()),
              "青ハロ・偽色除去 除去色=10,-20,300 許容範囲=12.5 強さ=0.75");
    FalseColorCutModel s;
    // With two colour numbers, blue becomes 0.
    s.SetScriptParam(" Color=10,20 Range=50 Strength=1.5", true);
    EXPECT_EQ(s.colour, (std::array<int, 3>{10, 20, 0}));
    EXPECT_EQ(s.range, 50.0);
    EXPECT_EQ(s.strength, 1.5);
    // A single number is no colour, so all three entries go to 0 and the 7 is not used. Lower case
    // keys are accepted, and the values are clamped like typed ones.
    s.SetScriptParam(" color=7 range=300 strength=-1", true);
    EXPECT_EQ(s.colour, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(s.range, 200.0);
    EXPECT_EQ(s.strength, 0.0);
    FalseColorCutModel g;
    g.range = 33;
    // With false, for a grey target, nothing in the line is read and the range set beforehand
    // survives.
    g.SetScriptParam(" Color=1,2,3 Range=50", false);
    EXPECT_EQ(g.range, 33.0);
    EXPECT_EQ(g.colour, (std::array<int, 3>{0, 0, 0}));
    ImageParameters p;
    // The step carries red and a threshold but no green, blue or weight, and those fields keep
    // their values. The threshold is in the dialog's own unit, so 30 becomes a range of 30.
    p.set("r", std::int32_t(5));
    p.set("threshold", 30.0);
    FalseColorCutModel h;
    h.colour = {1, 2, 3};
    h.strength = 0.4;
    h.SetImageParameters(p);
    EXPECT_EQ(h.colour, (std::array<int, 3>{5, 2, 3}));
    EXPECT_EQ(h.range, 30.0);
    EXPECT_EQ(h.strength, 0.4);
}

TEST(FalseColorCutHost, ReplayHandsTheOperationItsArguments) {
    for (int planes : {3, 1}) {
        auto image = Image(planes);
        Call call;
        FalseColorCutHost host;
        host.SetOperation([&call](CZylImage&, int r, int g, int b, double threshold, double weight, CZylImage* source,
                                  lumivex::ImageProcExecuteContext*, int progress) {
            // The braces build a whole new Call before the assignment, so call.calls is still the
            // old count when 1 is added.
            call = {r, g, b, threshold, weight, call.calls + 1};
            EXPECT_TRUE(source);
            EXPECT_EQ(progress, 1);
        });
        host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::string params = " Color=40,50,60 Range=25 Strength=0.8";
        ASSERT_EQ(host.PreScriptProc(), 1);
        EXPECT_EQ(host.ScriptProc(params), 1);
        EXPECT_EQ(call.calls, 1);
        if (planes == 3) {
            EXPECT_EQ(call.r, 40);
            EXPECT_EQ(call.b, 60);
            // The operation takes the range as a fraction, 25 / 100 = 0.25, while the strength
            // goes through unchanged.
            EXPECT_DOUBLE_EQ(call.threshold, 0.25);
            EXPECT_EQ(call.weight, 0.8);
        } else {
            // A grey target reads nothing.
            EXPECT_EQ(call.r, 0);
            EXPECT_EQ(call.threshold, 0.0);
        }
    }
    const auto* row = lumivex::dlg::FindEditDialog("false_color_correction");
    ASSERT_TRUE(row && row->edit);
    ImageParameters p;
    p.set("r", std::int32_t(1));
    p.set("g", std::int32_t(2));
    p.set("b", std::int32_t(3));
    p.set("threshold", 30.0);
    p.set("weight", 1.0);
    // The edit row turns a step straight into a line, and its threshold of 30 is written undivided
    // as Range=30.
    EXPECT_EQ(row->edit(*Image(3), p), "FalseColorCut Color=1,2,3 Range=30 Strength=1");
}

}  // namespace
