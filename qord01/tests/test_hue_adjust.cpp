// The hue bar's geometry, markers and pointer line, the hue of eyedropper
// samples in image units, and the hue adjustment dialog's value rules,
// script line, display text, read-back forms and replay (against the
// operation called directly).
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/HueAdjustModel.h"
#include "qord01/HueBarLayout.h"
#include "qord01/ReplayDialogs.h"
#include "qordcm/PrcSpuit.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::HueAdjustHost;
using lumivex::dlg::HueAdjustModel;
using lumivex::dlg::HueBarLayout;
using Field = HueAdjustModel::Field;

// The function-local static is built on the first call and then shared, so all images in this
// group of tests draw their planes from one manager that lives until the process ends.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

// A colour image shown over [0, top] in every plane, filled from a seed.
std::shared_ptr<CZylImage> ColourImage(int w, int h, double top, unsigned seed) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
    // Seeding a fresh generator per call makes the pixels a function of the arguments: two calls
    // with the same size, top and seed give equal images. The replay test below depends on this
    // for its three copies.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(0.0, top);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float(d(rng)), p);
    // The level range is set explicitly to [0, top] and does not depend on the random extremes, so
    // two images made with the same top have the same levels even when their pixels differ.
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0.0, top);
    return image;
}

TEST(HueBarLayout, AngleReductions) {
    struct Case {
        double in, deg360, deg180;
    };
    // The first reduction lands in [0, 360), the second in (-180, 180], which is why -180 becomes
    // 180 in both. The -1e-14 case catches a plain "add 360": the sum rounds to exactly 360 in a
    // double, which lies outside the half-open range, so 0 is expected instead.
    for (const Case c : {Case{0, 0, 0}, Case{360, 0, 0}, Case{-90, 270, -90}, Case{180, 180, 180}, Case{-180, 180, 180},
                         Case{540, 180, 180}, Case{-1e-14, 0, 0}, Case{725.5, 5.5, 5.5}}) {
        EXPECT_DOUBLE_EQ(lumivex::degmal(c.in), c.deg360) << c.in;
        EXPECT_DOUBLE_EQ(lumivex::dlg::degmal180(c.in), c.deg180) << c.in;
    }
}

TEST(HueBarLayout, ColumnsOfHuesAndHuesOfColumns) {
    HueBarLayout bar;
    bar.Init();
    // An even width puts hue 0 on a whole column, 49, while 90 and -90 fall on half columns and so
    // show how the position is rounded.
    bar.Resize(98, 20);
    struct Case {
        double hue;
        int x;
    };
    // The column is (hue + 180) / 360 * w cut down to an integer: -90 gives 24.5 and lands on 24,
    // 179.9 gives 97.97 and lands on 97. Hue 180 would give 98, one past the end, so it wraps to
    // column 0 together with -180.
    for (const Case c :
         {Case{180, 0}, Case{-180, 0}, Case{-90, 24}, Case{270, 24}, Case{0, 49}, Case{90, 73}, Case{179.9, 97}})
        EXPECT_EQ(bar.HueToX(c.hue), c.x) << c.hue;
    // Column 0 shows 180 degrees, the middle column 0, each step 360 / w.
    EXPECT_DOUBLE_EQ(bar.ColumnHue(0), 180.0);
    EXPECT_DOUBLE_EQ(bar.ColumnHue(49), 0.0);
    // ColumnHue gives the hue at the column's start: (73 - 49) * 360 / 98 = 88.163. It is
    // therefore not an exact inverse of HueToX, which sends 90 to this same column.
    EXPECT_NEAR(bar.ColumnHue(73), 88.163265306, 1e-6);
    // A bar of another width lines up the same way.
    bar.Resize(361, 10);
    // With 361 columns hue 0 falls at 180.5 and is cut to 180; hue -1 falls at about 179.497 and
    // is cut to 179.
    EXPECT_EQ(bar.HueToX(0), 180);
    EXPECT_EQ(bar.HueToX(-1), 179);
    // NaN needs its own path to column 0, because converting a NaN to an integer is undefined in
    // C++.
    EXPECT_EQ(bar.HueToX(std::nan("")), 0);
    // Every column's colour is a byte triple; the hues differ around the bar.
    EXPECT_NE(HueBarLayout::ColumnColour(0), HueBarLayout::ColumnColour(180));
}

TEST(HueBarLayout, SampleHuesInImageUnits) {
    // A 16-bit picture and its 8-bit counterpart give the same hue.
    auto wide = ColourImage(4, 4, 65535.0, 1);
    // Both pictures store 32-bit reals, so it is their level range, 65535 against 255, that makes
    // one stand for 16-bit and the other for 8-bit data. Their random pixels play no part here,
    // since the samples are passed in as numbers.
    auto narrow = ColourImage(4, 4, 255.0, 2);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(0, 255);
    for (int i = 0; i < 50; ++i) {
        const int r = d(rng), g = d(rng), b = d(rng);
        // 257 is 65535 / 255, so each scaled sample sits at the same fraction of its range as the
        // 8-bit one, and the two hues can differ only by rounding.
        const double h16 = HueBarLayout::SampleHue(float(r * 257), float(g * 257), float(b * 257), wide.get());
        const double h8 = HueBarLayout::SampleHue(float(r), float(g), float(b), narrow.get());
        EXPECT_NEAR(h16, h8, 1e-9) << r << "," << g << "," << b;
        EXPECT_GE(h8, 0.0);
        EXPECT_LT(h8, 360.0);
    }
    // CalcHue takes values on the 0 to 255 scale, whereas SampleHue first brings image units to
    // that scale with the help of the image.
    EXPECT_NEAR(HueBarLayout::SampleHue(65535, 0, 0, wide.get()), HueBarLayout::CalcHue(255, 0, 0), 1e-9);
    // A grey sample has a* = b* = 0: its marker stands in the middle.
    EXPECT_EQ(HueBarLayout::CalcHue(80, 80, 80), 0.0);
}

TEST(HueBarLayout, MarkersFollowTheStoreAndTheBarRedrawsLazily) {
    auto image = ColourImage(8, 8, 1000.0, 3);
    CPrcSpuit spuit;
    HueBarLayout bar;
    bar.Init();
    bar.Resize(100, 20);
    // A new or resized bar asks to be drawn, and the request stays up until the painter reports
    // back through BarDrawn.
    EXPECT_TRUE(bar.NeedsBar());
    bar.BarDrawn();
    EXPECT_FALSE(bar.NeedsBar());
    // Each of the slots 0 to 4 samples its own diagonal pixel, so a marker that read the wrong
    // slot would show a different hue.
    for (int i = 0; i < 5; ++i) spuit.Set(*image, CPoint{i, i}, 1, 0, i);
    bar.SetSpuit(&spuit, image.get());
    EXPECT_TRUE(bar.NeedsBar());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(bar.MarkerOn(i));
        const double expect = HueBarLayout::SampleHue(image->GetPixelGrayRaw(i, i, 0), image->GetPixelGrayRaw(i, i, 1),
                                                      image->GetPixelGrayRaw(i, i, 2), image.get());
        EXPECT_NEAR(bar.MarkerHue(i), expect, 1e-4);
    }
    // The request is lowered first, so that the NeedsBar check after the clear can only be
    // satisfied by the second SetSpuit.
    bar.BarDrawn();
    spuit.Clear();
    // The bar is handed the store again after Clear, and this call is what takes the markers down
    // and asks for a redraw.
    bar.SetSpuit(&spuit, image.get());
    EXPECT_TRUE(bar.NeedsBar());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(bar.MarkerOn(i));
    bar.SetSpuit(nullptr, image.get());

    // Slot 10 empty: no hue, the value untouched.
    double hue = 42.0;
    EXPECT_FALSE(HueBarLayout::GetSpuitHue(&spuit, image.get(), &hue));
    EXPECT_EQ(hue, 42.0);
    // 42 was a sentinel: once the slot holds a sample, the call must return true and overwrite it.
    spuit.Set(*image, CPoint{3, 2}, 1, 0, HueBarLayout::kHueSlot);
    EXPECT_TRUE(HueBarLayout::GetSpuitHue(&spuit, image.get(), &hue));
    EXPECT_NE(hue, 42.0);

    // The pointer line: one repaint per new hue, none for an idle erase.
    EXPECT_FALSE(bar.ErasePixelInfo());
    EXPECT_TRUE(bar.DrawPixelInfo(12.5));
    EXPECT_FALSE(bar.DrawPixelInfo(12.5));
    EXPECT_TRUE(bar.ErasePixelInfo());
    EXPECT_FALSE(bar.PixelOn());
    // Erasing also forgets the last hue. The same 12.5 that was ignored while the line was showing
    // now counts as new and needs a repaint.
    EXPECT_TRUE(bar.DrawPixelInfo(12.5));
}

TEST(HueAdjustModel, EditSpinSliderAndPickRules) {
    struct Pos {
        Field f;
        double v;
        int pos;
    };
    // The value is cut toward zero before the offset is added: -0.5 becomes 0 and then 180, and
    // -89.9 becomes -89 and then 1. Adding first and cutting afterwards would give 179 and 0.
    for (const Pos c : {Pos{Field::kHue, -0.5, 180}, Pos{Field::kHue, 179.9, 359}, Pos{Field::kHue, -180, 0},
                        Pos{Field::kAdjust, -89.9, 1}, Pos{Field::kAdjust, 0, 90}, Pos{Field::kRange, 90.7, 90}})
        EXPECT_EQ(HueAdjustModel::SliderPos(c.f, c.v), c.pos) << c.v;

    HueAdjustModel m;
    // Typed values are held to the field's limits: 0 to 180 for the range and -90 to 90 for the
    // adjustment.
    m.OnEdit(Field::kRange, 200);
    EXPECT_EQ(m.range, 180.0);
    m.OnEdit(Field::kRange, -3);
    EXPECT_EQ(m.range, 0.0);
    m.OnEdit(Field::kAdjust, -120);
    EXPECT_EQ(m.adjust, -90.0);
    m.OnEdit(Field::kHue, -180);
    // A positive delta steps down, and at the lower limit the hue stays at -180 rather than
    // wrapping round to 180.
    m.OnSpin(Field::kHue, 1);  // down
    EXPECT_EQ(m.hue, -180.0);
    m.OnSpin(Field::kHue, 0);  // a delta of 0 steps up
    EXPECT_EQ(m.hue, -179.0);
    m.OnSpin(Field::kHue, -1);
    EXPECT_EQ(m.hue, -178.0);
    // Slider positions start at 0, so the hue subtracts 180 and the adjustment 90, while the range
    // takes the position as it is.
    m.OnSlider(Field::kHue, 0);
    EXPECT_EQ(m.hue, -180.0);
    m.OnSlider(Field::kAdjust, 180);
    EXPECT_EQ(m.adjust, 90.0);
    m.OnSlider(Field::kRange, 45);
    EXPECT_EQ(m.range, 45.0);

    struct Pick {
        double h, hue;
    };
    // A picked hue is folded into (-180, 180] and then floored to tenths. 359.99 folds to -0.01
    // and floors to -0.1; 180.04 folds to -179.96 and floors to -180. Flooring before the fold
    // would turn the latter into 180.
    for (const Pick c :
         {Pick{270, -90}, Pick{123.456, 123.4}, Pick{359.99, -0.1}, Pick{180, 180}, Pick{180.04, -180}, Pick{0, 0}})
        EXPECT_DOUBLE_EQ(HueAdjustModel::PickedHue(c.h), c.hue) << c.h;
}

TEST(HueAdjustModel, ScriptLineDisplayTextAndReadBack) {
    HueAdjustModel m;
    m.hue = -30, m.range = 45, m.adjust = 10;
    EXPECT_EQ(m.ScriptLine(), "HueAdjustment Hue=-30 Range=45 Adjust=10");
    EXPECT_EQ(HueAdjustModel::ScriptToCmd(m.ScriptLine()), "色相補正 色相=-30 範囲=45 調整=10");
    // Numbers are written with six significant digits, so the line can lose precision: 123.4567
    // comes out as 123.457. Fields assigned directly bypass the limits of OnEdit, and the line
    // prints them unchanged.
    m.hue = 123.4567, m.range = 0.0001, m.adjust = -1e7;
    EXPECT_EQ(m.ScriptLine(), "HueAdjustment Hue=123.457 Range=0.0001 Adjust=-1e+07");

    // Missing keys take the defaults; keys in any case; nothing clamped.
    HueAdjustModel s;
    // The parameter text starts with the blank that follows the command word, the same form the
    // host receives.
    s.SetScriptParam(" Hue=20");
    EXPECT_EQ(s.hue, 20.0);
    EXPECT_EQ(s.range, 90.0);
    EXPECT_EQ(s.adjust, 0.0);
    s.SetScriptParam(" hue=500 RANGE=-4 adjust=95");
    EXPECT_EQ(s.hue, 500.0);
    EXPECT_EQ(s.range, -4.0);
    EXPECT_EQ(s.adjust, 95.0);

    ImageParameters p;
    p.set("hue", 250.5);
    p.set("adjust", std::int32_t(7));  // another type reads as 0
    HueAdjustModel h;
    // Recorded values are taken without folding or limits, so 250.5 stays. An absent key reads as
    // 0 here, unlike the script form, where a missing range becomes 90.
    h.SetImageParameters(p);
    EXPECT_EQ(h.hue, 250.5);
    EXPECT_EQ(h.range, 0.0);
    EXPECT_EQ(h.adjust, 0.0);
}

TEST(HueAdjustHost, ReplayEqualsTheOperationAndEditsBack) {
    auto image = ColourImage(24, 16, 1000.0, 11);
    auto direct = ColourImage(24, 16, 1000.0, 11);
    // The third copy is never written to. It serves as the input of the direct call and as the
    // reference for counting changed pixels.
    auto source = ColourImage(24, 16, 1000.0, 11);
    HueAdjustHost host;
    host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " Hue=-60 Range=70 Adjust=25";
    // A replay goes through these three calls in this order, each reporting success with 1; the
    // first is an ASSERT because the others build on it.
    ASSERT_EQ(host.PreScriptProc(), 1);
    EXPECT_EQ(host.ScriptProc(params), 1);
    EXPECT_EQ(host.AfterScriptProc(), 1);
    lumivex::LentImage<CImgHueAdjust>(*direct)->Do(-60, 70, 25, source.get(), nullptr, 0);
    int changed = 0;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                // Exact equality is expected, as replay and direct call run the same operation on
                // equal input.
                ASSERT_EQ(image->GetPixelGrayRaw(x, y, p), direct->GetPixelGrayRaw(x, y, p));
                changed += image->GetPixelGrayRaw(x, y, p) != source->GetPixelGrayRaw(x, y, p);
            }
    // Without this count the comparison would also pass if both sides had left the picture alone.
    EXPECT_GT(changed, 0);
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), "hue_adjustment");
    int steps = 0;
    for (const auto& l : lumivex::history_script_lines(image->HistoryNode()))
        steps += l.find("hue_adjustment") != std::string::npos;
    EXPECT_EQ(steps, 1);
    const ImageParameters& recorded = image->HistoryNode()->params();
    EXPECT_EQ(recorded.get("hue").get_float64(), -60.0);
    EXPECT_EQ(recorded.get("range").get_float64(), 70.0);
    EXPECT_EQ(recorded.get("adjust").get_float64(), 25.0);

    // Editing the step gives back the line that made it.
    const lumivex::dlg::ReplayRow* row = lumivex::dlg::FindEditDialog("hue_adjustment");
    // The row and its edit function are both tested before the call, since a null in either would
    // crash the test instead of failing it.
    ASSERT_TRUE(row && row->edit);
    EXPECT_EQ(row->edit(*image, recorded), "HueAdjustment Hue=-60 Range=70 Adjust=25");
    // The replay table is searched by the lower-case script command, while the edit table above is
    // searched by the name of the history step.
    ASSERT_TRUE(lumivex::dlg::FindReplayDialog("hueadjustment"));

    // Only the hue is changed, so the range and adjustment in the new line must come from the
    // replay. SetCmd refreshes both the script and the display text from the model.
    host.Model().hue = 5;
    ASSERT_EQ(host.SetCmd(), 1);
    EXPECT_EQ(host.GetScript(), "HueAdjustment Hue=5 Range=70 Adjust=25");
    EXPECT_EQ(host.GetCmdText(), "色相補正 色相=5 範囲=70 調整=25");
}

}  // namespace
