// The brightness and contrast and the colour balance dialogs' models and
// their window-less hosts: the texts against an independent Python model,
// the read-back forms of script lines and history steps, the value rules
// and the recorded step.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qord01/BrightContModel.h"
#include "qord01/ColorBalanceModel.h"
#include "qord01/ColorLevelBalanceModel.h"
#include "qorimg/ImgAutoLevel.h"
#include "qord01/ScriptText.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::BrightContHost;
using lumivex::dlg::BrightContModel;
using lumivex::dlg::ColorBalanceHost;
using lumivex::dlg::ColorBalanceModel;
using lumivex::dlg::ColorLevelBalanceHost;
using lumivex::dlg::ColorLevelBalanceModel;
using Field = BrightContModel::Field;

// Enough digits to restore the exact double, so the Python model formats the same values as the
// C++ side.
std::string Real17(double v) { return lumivex::dlg::FormatReal("%.17g", v); }

TEST(BrightContModel, ScriptAndDisplayTextAgainstPython) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-130, 130);
    const auto dir = lumivex::test::MakeTempDir("bright-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    for (int i = 0; i < 200; ++i) {
        BrightContModel m;
        m.InitChannel(0);
        // Both follow from i % 4: monochrome goes with palette 0, and a colour image with palettes
        // 1 to 3.
        const bool colour = i % 4 != 0;
        const int palette = i % 4;
        // Every entry through the handlers: fractions, integers from the
        // sliders, clamped values.
        for (int ch = 0; ch < 4; ++ch) {
            (void)m.ChangePlane(ch);
            // Slider positions run from 0 to 200 around a middle of 100, hence the added 100.
            // Among the edits, those divided by 1e4 stay below 0.013 and reach the formatting of
            // very small numbers, while the others go past the limit of 100.
            if (i % 3 == 0)
                m.OnSlider(Field::Bright, static_cast<int>(d(rng)) + 100);
            else
                m.OnEdit(Field::Bright, i % 5 == 0 ? d(rng) / 1e4 : d(rng));
            m.OnEdit(Field::Contrast, d(rng));
        }
        in << (colour ? 1 : 0) << ' ' << palette;
        // The values are written after the handlers have processed them. The script thus checks
        // only how they are turned into text; the limits themselves are checked in the tests
        // further down.
        for (int k = 0; k < 4; ++k) in << ' ' << Real17(m.BrightCh(k));
        for (int k = 0; k < 4; ++k) in << ' ' << Real17(m.ContrastCh(k));
        in << '\n';
        const std::string line = m.ScriptLine(colour, palette);
        rows.push_back(line + "\t" + BrightContModel::ScriptToCmd(line));
    }
    // The child reads this file, so the buffered end has to be on disk before it starts.
    in.close();
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/colour_dialog_oracle.py", "bright",
                                 (dir / "in.txt").string(), (dir / "out.txt").string()});
    // Without a successful run there is no usable output to compare with, so the test stops here
    // and shows what the child printed.
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, rows[i]) << i;
    }
}

TEST(BrightContModel, ExamplesOfTheLine) {
    BrightContModel m;
    m.InitChannel(0);
    // Channel 0 is the entry for all channels together. Its values are written without needless
    // decimals, 12.5 but -3.
    m.OnEdit(Field::Bright, 12.5);
    m.OnEdit(Field::Contrast, -3);
    EXPECT_EQ(m.ScriptLine(true, 0), "BrightCont Brightness=12.5 Contrast=-3");
    EXPECT_EQ(BrightContModel::ScriptToCmd(m.ScriptLine(false, 2)), "明るさ/コントラスト 明るさ=12.5 コントラスト=-3");
    // A colour image whose palette shows green records every channel,
    // including the untouched ones.
    (void)m.ChangePlane(1);
    // The edits go to entries 1 and 3 and leave entry 0 with its 12.5 and -3. Which form is
    // written depends on the image and the palette: the list takes entries 1 to 3, the single form
    // takes entry 0.
    m.OnEdit(Field::Bright, 10);
    (void)m.ChangePlane(3);
    m.OnEdit(Field::Bright, -5);
    EXPECT_EQ(m.ScriptLine(true, 2), "BrightCont Brightness=10,0,-5 Contrast=0,0,0");
    // A monochrome image always has the single form.
    EXPECT_EQ(m.ScriptLine(false, 2), "BrightCont Brightness=12.5 Contrast=-3");
}

TEST(BrightContModel, ScriptParamReadBack) {
    // Entry 0 of the expected arrays belongs to all channels together, and entries 1 to 3 to the
    // single planes.
    struct Case {
        const char* params;
        bool colour;
        int palette;  // what the palette is asked for
        std::array<double, 4> b, c;
    };
    // The names are matched in either case and order. Numbers are read as far as they go, so 7x is
    // 7 and abc is 0, and are then limited to -100 and 100. In a list an unreadable item counts as
    // 0 and keeps its place, an empty one takes no place, and a fourth number is dropped.
    const Case cases[] = {
        {" Brightness=10 ", true, 0, {10, 0, 0, 0}, {0, 0, 0, 0}},
        {" contrast=5 BRIGHTNESS=1 ", true, 0, {1, 0, 0, 0}, {5, 0, 0, 0}},
        {" Brightness=150 Contrast=-1e9 ", false, 0, {100, 0, 0, 0}, {-100, 0, 0, 0}},
        {" Brightness=abc Contrast=7x ", false, 0, {0, 0, 0, 0}, {7, 0, 0, 0}},
        {" Brightness=10,20 Contrast=1,2,3,4 ", true, 1, {0, 10, 20, 0}, {0, 1, 2, 3}},
        // The comma is anywhere: the brightness item without one reads 0.
        {" Brightness=10 Contrast=1,2,3 ", true, 1, {0, 0, 0, 0}, {0, 1, 2, 3}},
        // The list's empty items are skipped.
        {" Brightness=-200,x,300 Contrast=,5 ", true, 1, {0, -100, 0, 100}, {0, 5, 0, 0}},
        // Per-channel text on a monochrome image: the first numbers into
        // the all-channel entry, which is applied.
        {" Brightness=10,20 Contrast=3,4 ", false, 1, {10, 0, 0, 0}, {3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        BrightContModel m;
        m.InitChannel(0);
        // The returned palette depends on the text alone: a comma asks for 1 even on a monochrome
        // image. The channel then selected does look at the image and stays 0 there.
        EXPECT_EQ(m.SetScriptParam(c.params, c.colour), c.palette);
        EXPECT_EQ(m.Channel(), c.colour ? c.palette : 0);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(m.BrightCh(k), c.b[k]) << k;
            EXPECT_EQ(m.ContrastCh(k), c.c[k]) << k;
        }
        float b[3], ct[3];
        m.Arrays(b, ct);
        // With channel 0 selected, the one common entry is copied to all three planes, so
        // Brightness=10 gives 10, 10, 10. Otherwise plane p takes entry p + 1, so 10,20 gives 10,
        // 20, 0.
        const int base = c.colour ? c.palette : 0;
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(b[p], float(c.b[base == 0 ? 0 : p + 1]));
            EXPECT_EQ(ct[p], float(c.c[base == 0 ? 0 : p + 1]));
        }
    }
}

TEST(BrightContModel, HistoryParametersReadBack) {
    struct Case {
        const char* name;
        ImageParameters params;
        std::array<double, 4> b, c;
    };
    // The type of the parameter decides where it goes: a single number into entry 0, an array into
    // entries 1 to 3, with a fourth element ignored and missing ones 0. An integer is not accepted
    // as a number here and reads as 0.
    ImageParameters scalar, arrays, shortArray, otherType;
    scalar.set("brightness", 0.1);
    // The scalar passes through single precision. For -40 this changes nothing, but 0.1 comes back
    // as the slightly larger double(0.1f), which is why the table expects that value.
    scalar.set("contrast", -40.0);
    arrays.set("brightness", std::vector<double>{1, 2, 3, 4});
    arrays.set("contrast", std::vector<double>{-1, 0.5, 9});
    shortArray.set("brightness", std::vector<double>{7});
    shortArray.set("contrast", 2.0);
    otherType.set("brightness", std::int32_t{5});
    const Case cases[] = {
        {"scalar, single precision", scalar, {double(0.1f), 0, 0, 0}, {-40, 0, 0, 0}},
        {"arrays of three and more", arrays, {0, 1, 2, 3}, {0, -1, 0.5, 9}},
        {"a short array", shortArray, {0, 7, 0, 0}, {2, 0, 0, 0}},
        {"another type, missing", otherType, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrightContModel m;
        m.SetImageParameters(c.params);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(m.BrightCh(k), c.b[k]) << k;
            EXPECT_EQ(m.ContrastCh(k), c.c[k]) << k;
        }
    }
    // The shown values follow the palette's channel afterwards.
    BrightContModel m;
    // Reading the parameters fills the stored entries; selecting a channel then brings its pair
    // into the shown values. Entry 2 holds the second array elements, 2 and 0.5.
    m.SetImageParameters(arrays);
    m.InitChannel(2);
    EXPECT_EQ(m.Bright(), 2);
    EXPECT_EQ(m.Contrast(), 0.5);
}

TEST(BrightContModel, EditsSpinsSlidersAndChannels) {
    BrightContModel m;
    m.InitChannel(0);
    m.OnEdit(Field::Bright, 150);
    EXPECT_EQ(m.Bright(), 100);
    EXPECT_EQ(BrightContModel::SliderPos(m.Bright()), 200);
    m.OnEdit(Field::Bright, -150);
    EXPECT_EQ(m.Bright(), -100);
    EXPECT_EQ(BrightContModel::SliderPos(m.Bright()), 0);
    // Spins: delta 0 or below steps up, and stops at the ends.
    m.OnSpin(Field::Bright, 0);
    // One step up from -100. Of the two downward spins that follow, the first returns to -100 and
    // the second, in spite of its delta of 3, finds the limit and stays.
    EXPECT_EQ(m.Bright(), -99);
    m.OnSpin(Field::Bright, 1);
    m.OnSpin(Field::Bright, 3);
    EXPECT_EQ(m.Bright(), -100);
    // The position is the value plus 100, so 137 means 37. The change lands both in the shown
    // value and in the entry of the selected channel.
    m.OnSlider(Field::Contrast, 137);
    EXPECT_EQ(m.Contrast(), 37);
    EXPECT_EQ(m.ContrastCh(0), 37);

    // Slider positions after a change and at initialisation.
    const struct {
        // The two functions cut off decimals at different moments. After a change the value is cut
        // first: -12.7 becomes -12 and then 88. At initialisation 100 is added first: 87.3 becomes
        // 87. For values from 0 upwards both agree.
        double v;
        int changed, init;
    } pos[] = {{-0.5, 100, 99}, {12.7, 112, 112}, {-12.7, 88, 87}, {0, 100, 100}, {100, 200, 200}};
    for (const auto& p : pos) {
        EXPECT_EQ(BrightContModel::SliderPos(p.v), p.changed) << p.v;
        EXPECT_EQ(BrightContModel::InitSliderPos(p.v), p.init) << p.v;
    }

    // A channel switch loads that channel's pair; the same channel is no
    // change.
    EXPECT_TRUE(m.ChangePlane(2));
    EXPECT_EQ(m.Bright(), 0);
    // The edit belongs to channel 2 and has to survive the switch back to channel 0, which in turn
    // must still have its own -100 and 37.
    m.OnEdit(Field::Bright, 4);
    EXPECT_FALSE(m.ChangePlane(2));
    EXPECT_TRUE(m.ChangePlane(0));
    EXPECT_EQ(m.Bright(), -100);
    EXPECT_EQ(m.Contrast(), 37);
    EXPECT_EQ(m.BrightCh(2), 4);
    m.Reset();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m.BrightCh(k) + m.ContrastCh(k), 0);
}

TEST(BrightContHost, ReplayRecordsOneStepPerLine) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    for (int planes : {1, 3}) {
        SCOPED_TRACE(planes);
        auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, planes, 1.0, 0.0, 1);
        for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0);
        BrightContHost host;
        host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // The same text is replayed on both images. Brightness has a list and contrast a single
        // number, so the two ways of reading it give different records.
        std::string params = " Brightness=10,20,30 Contrast=5 ";
        ASSERT_EQ(host.PreScriptProc(), 1);
        EXPECT_EQ(host.ScriptProc(params), 1);
        EXPECT_EQ(host.AfterScriptProc(), 1);
        const auto head = image->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "brightness_adjustment");
        if (planes == 3) {
            EXPECT_EQ(head->params().get("brightness").get_float64_array(), (std::vector<double>{10, 20, 30}));
            // "Contrast=5" has no comma: 0 for the three channels.
            EXPECT_EQ(head->params().get("contrast").get_float64_array(), (std::vector<double>{0, 0, 0}));
        } else {
            // On one plane the first number of the list applies to the whole image, and the
            // contrast of 5 counts, since the single form is read here.
            EXPECT_EQ(head->params().get("brightness").get_float64(), 10.0);
            EXPECT_EQ(head->params().get("contrast").get_float64(), 5.0);
        }
        // A zeroed image brightened by 10 on the 0..255 scale of 0..255.
        EXPECT_FLOAT_EQ(float(image->GetPixel(3, 2, 0)), 10.0f);
    }
}

TEST(ColorBalanceModel, ScriptAndDisplayTextAgainstPython) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> d(-120, 120);
    const auto dir = lumivex::test::MakeTempDir("balance-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    for (int i = 0; i < 100; ++i) {
        ColorBalanceModel m;
        for (int c = 0; c < 3; ++c) {
            // A third of the cases enter through the slider, whose middle position is 100. The
            // rest are edits, and the division by 1e5 makes some of them smaller than 0.0012,
            // where the number format matters most.
            if (i % 3 == 0)
                m.OnSlider(c, static_cast<int>(d(rng)) + 100);
            else
                m.OnEdit(c, i % 4 == 0 ? d(rng) / 1e5 : d(rng));
        }
        in << Real17(m.Value(0)) << ' ' << Real17(m.Value(1)) << ' ' << Real17(m.Value(2)) << '\n';
        // The display text is derived from the finished script line, not from the model, so both
        // are compared in the same row.
        const std::string line = m.ScriptLine();
        rows.push_back(line + "\t" + ColorBalanceModel::ScriptToCmd(line));
    }
    in.close();
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/colour_dialog_oracle.py", "balance",
                                 (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, rows[i]) << i;
    }
}

TEST(ColorBalanceModel, ValueRulesAndReadBack) {
    ColorBalanceModel m;
    // Edits are limited to -100 and 100, for each colour separately.
    m.OnEdit(0, 150);
    m.OnEdit(1, -101);
    EXPECT_EQ(m.Value(0), 100);
    EXPECT_EQ(m.Value(1), -100);
    // The value is cut towards zero before 100 is added, so -0.5 sits on the middle position and
    // -12.7 gives 100 - 12 = 88.
    EXPECT_EQ(ColorBalanceModel::SliderPos(-0.5), 100);
    EXPECT_EQ(ColorBalanceModel::SliderPos(-12.7), 88);
    // Up for a delta below 1, down otherwise; the ends hold.
    m.OnSpin(0, 0);
    EXPECT_EQ(m.Value(0), 100);
    m.OnSpin(0, 1);
    EXPECT_EQ(m.Value(0), 99);
    // The size of the delta does not matter: -3 moves by one step, from -100 to -99.
    m.OnSpin(1, -3);
    EXPECT_EQ(m.Value(1), -99);
    m.OnSlider(2, 37);
    EXPECT_EQ(m.Value(2), -63);

    // Colours missing from the line read as 0, as does unreadable text. Exponents are understood,
    // 1e1 being 10, and script values are limited like edits.
    const struct {
        const char* params;
        std::array<double, 3> rgb;
    } lines[] = {
        {" R=10 B=-5 ", {10, 0, -5}},
        {" r=150 g=2.5 b=-300 ", {100, 2.5, -100}},
        {" R=abc G=1e1 ", {0, 10, 0}},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.params);
        ColorBalanceModel s;
        s.SetScriptParam(l.params);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(s.Value(c), l.rgb[c]) << c;
    }
    // A step's values are taken unclamped; another type reads 0.
    ImageParameters p;
    // Script text would limit 250 to 100, but a recorded step is taken over unchanged.
    p.set("red", 250.0);
    p.set("green", std::int32_t{4});
    p.set("blue", -0.25);
    ColorBalanceModel h;
    h.SetImageParameters(p);
    EXPECT_EQ(h.Value(0), 250);
    EXPECT_EQ(h.Value(1), 0);
    EXPECT_EQ(h.Value(2), -0.25);
    EXPECT_EQ(ColorBalanceModel::ScriptToCmd("ColorBalance R=1 G=2 B=3"), "カラーバランス 赤=1 緑=2 青=3");
}

TEST(ColorBalanceHost, ReplayShiftsByPercentOfPlaneZerosRange) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    // Plane 0 gets a range of 400 and the other two one of only 10, so the result shows which
    // range the percentages refer to.
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 3, 1.0, 0.0, 1);
    (void)image->SetLevel(0, 0.0, 400.0);
    (void)image->SetLevel(1, 0.0, 10.0);
    (void)image->SetLevel(2, 0.0, 10.0);
    ColorBalanceHost host;
    host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " R=10 G=-25 ";
    ASSERT_EQ(host.PreScriptProc(), 1);
    EXPECT_EQ(host.ScriptProc(params), 1);
    EXPECT_EQ(host.AfterScriptProc(), 1);
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), "color_balance");
    EXPECT_EQ(image->HistoryNode()->params().get("green").get_float64(), -25.0);
    // 10 percent of 400 adds 40 to a pixel that was 0. For green, -25 percent of the same 400
    // gives -100; its own range of 10 would give just -2.5. Blue is missing from the line and
    // stays at 0.
    EXPECT_FLOAT_EQ(float(image->GetPixel(2, 3, 0)), 40.0f);
    EXPECT_FLOAT_EQ(float(image->GetPixel(2, 3, 1)), -100.0f);
    EXPECT_FLOAT_EQ(float(image->GetPixel(2, 3, 2)), 0.0f);
}

TEST(ColorLevelBalanceModel, ScriptAndDisplayTextAgainstPython) {
    std::mt19937 rng(3);
    // The range goes beyond the permitted factors 0 to 2 on both sides, so some edits have to be
    // limited before they are written out.
    std::uniform_real_distribution<double> d(-0.5, 2.5);
    // The method names come in mixed case, so the translation into the display text is tried with
    // different spellings.
    const char* methods[] = {"none", "mode", "Average", "MODE"};
    const auto dir = lumivex::test::MakeTempDir("level-balance-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    for (int i = 0; i < 100; ++i) {
        ColorLevelBalanceModel m;
        m.SetMethod(methods[i % 4]);
        for (int c = 0; c < 3; ++c) {
            // The slider stands for hundredths and covers 0.5 to 1.5, so the positions made here
            // run from 50 to 149. Spins take the parity of i as delta, 0 for up and 1 for down,
            // and the remaining cases are direct edits.
            if (i % 3 == 0)
                m.OnSlider(c, 50 + static_cast<int>(std::abs(d(rng)) * 40));
            else if (i % 3 == 1)
                m.OnSpin(c, i % 2);
            else
                m.OnEdit(c, d(rng));
        }
        in << m.Method() << ' ' << Real17(m.Factor(0)) << ' ' << Real17(m.Factor(1)) << ' ' << Real17(m.Factor(2))
           << '\n';
        const std::string line = m.ScriptLine();
        rows.push_back(line + "\t" + ColorLevelBalanceModel::ScriptToCmd(line));
    }
    in.close();
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/colour_dialog_oracle.py",
                                 "levelbalance", (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, rows[i]) << i;
    }
}

TEST(ColorLevelBalanceModel, ValueRulesAndReadBack) {
    ColorLevelBalanceModel m;
    m.OnEdit(0, 2.5);
    EXPECT_EQ(m.Factor(0), 2);
    // The slider shows only 0.5..1.5: the position is clamped by the slider.
    EXPECT_EQ(ColorLevelBalanceModel::SliderPos(2.0), 200);
    // The position is cut off, not rounded: 99.9 becomes 99.
    EXPECT_EQ(ColorLevelBalanceModel::SliderPos(0.999), 99);
    m.OnSpin(1, 0);
    // A new model has the factor 1, and one step is 0.01. Up once gives 1.01, and down twice from
    // there gives 0.99.
    EXPECT_DOUBLE_EQ(m.Factor(1), 1.01);
    m.OnSpin(1, 1);
    m.OnSpin(1, 1);
    EXPECT_DOUBLE_EQ(m.Factor(1), 0.99);
    m.OnSlider(2, 137);
    EXPECT_EQ(m.Factor(2), 1.37);

    // A factor missing from the line reads as 1, which leaves the levels alone, and not as 0.
    // Values are limited to the range 0 to 2, so 3 becomes 2 and -1 becomes 0.
    const struct {
        const char* params;
        const char* method;
        std::array<double, 3> rgb;
    } lines[] = {
        {" WhiteBalance=mode R=2 ", "mode", {2, 1, 1}},
        {" r=3 g=-1 b=0.5 ", "", {2, 0, 0.5}},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.params);
        ColorLevelBalanceModel s;
        s.SetScriptParam(l.params);
        EXPECT_EQ(s.Method(), l.method);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(s.Factor(c), l.rgb[c]) << c;
    }
    EXPECT_EQ(ColorLevelBalanceModel::ScriptToCmd("ColorLevelBalance WhiteBalance=mode R=1 G=1 B=1"),
              "カラーレベルバランス ホワイトバランス調整=最頻値 赤=1 緑=1 青=1");
}

// Lists the pixels plane by plane and row by row, so two pictures of the same size can be compared
// with a plain ==, which notices any changed value.
std::vector<double> Pixels(const CZylImage& image) {
    std::vector<double> v;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) v.push_back(image.GetPixel(x, y, p));
    return v;
}

std::shared_ptr<CZylImage> LevelImage(int planes) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, planes, 1.0, 0.0, 1);
    // Colours of different means and modes, so that a white balance moves
    // the levels.
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 6; ++y) {
            // The address is fetched anew for each row and plane, and the float pointer is valid
            // only because the image was made with the type DataTypeReal32.
            auto* row = reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr));
            for (int x = 0; x < 8; ++x) row[x] = float(40 * (p + 1) + (x * y) % 7 + (x == 3 ? 60 : 0));
        }
    // The ranges differ from plane to plane: 10 to 200, 20 to 300 and 30 to 400. The tests below
    // count on these numbers.
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 10.0 * (p + 1), 200.0 + 100.0 * p);
    return image;
}

// Runs the three replay calls in their required order and is true only if all of them succeed. A
// refused preparation ends it at once, but after a refusal by ScriptProc the closing call is still
// made, because its result is looked at first.
bool Replay(ColorLevelBalanceHost& host, const std::shared_ptr<CZylImage>& image, std::string params) {
    host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    if (!host.PreScriptProc()) return false;
    const int done = host.ScriptProc(params);
    return host.AfterScriptProc() && done;
}

TEST(ColorLevelBalanceHost, ReplayDividesTheRangesAndKeepsThePixels) {
    auto image = LevelImage(3);
    const std::vector<double> pixels = Pixels(*image);
    ColorLevelBalanceHost host;
    ASSERT_TRUE(Replay(host, image, " WhiteBalance=none R=2 G=0 B=0.5 "));
    // The factor divides both ends of the range: 10 to 200 over 2 gives 5 to 100 for red, and 30
    // to 400 over 0.5 gives 60 to 800 for blue.
    EXPECT_FLOAT_EQ(float(image->GetLevelMin(0)), 5.0f);
    EXPECT_FLOAT_EQ(float(image->GetLevelMax(0)), 100.0f);
    // A factor 0 leaves the plane's levels.
    EXPECT_FLOAT_EQ(float(image->GetLevelMin(1)), 20.0f);
    EXPECT_FLOAT_EQ(float(image->GetLevelMax(1)), 300.0f);
    EXPECT_FLOAT_EQ(float(image->GetLevelMin(2)), 60.0f);
    EXPECT_FLOAT_EQ(float(image->GetLevelMax(2)), 800.0f);
    // Only the levels move; the stored pixels must be equal to the last bit.
    EXPECT_EQ(Pixels(*image), pixels);
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), "color_level_balance");
    EXPECT_EQ(image->HistoryNode()->params().get("blue").get_float64(), 0.5);
}

TEST(ColorLevelBalanceHost, WhiteBalanceComesBeforeTheFactors) {
    // The same as the white balance on a copy, then the factors.
    for (const char* method : {"Average", "mode"}) {
        SCOPED_TRACE(method);
        auto image = LevelImage(3);
        // The copy is taken before the replay, so both pictures begin with the same pixels and
        // levels, and the white balance applied directly to the copy can serve as the expected
        // value.
        auto expected = std::make_shared<CZylImage>(*image);
        if (std::string(method) == "mode")
            lumivex::LentImage<CImgAutoLevel>(*expected)->DoAutoWhiteBalanceByMode();
        else
            lumivex::LentImage<CImgAutoLevel>(*expected)->DoAutoWhiteBalanceByAvr();
        ColorLevelBalanceHost host;
        ASSERT_TRUE(Replay(host, image, std::string(" WhiteBalance=") + method + " R=1 G=1.25 B=1 "));
        for (int p = 0; p < 3; ++p) {
            // Only green has a factor other than 1. Dividing the balanced levels by it reproduces
            // the order under test: had the factors come first, the balance would have worked on
            // levels already divided.
            const double f = p == 1 ? 1.25 : 1.0;
            EXPECT_FLOAT_EQ(float(image->GetLevelMin(p)), float(float(expected->GetLevelMin(p)) / float(f))) << p;
            EXPECT_FLOAT_EQ(float(image->GetLevelMax(p)), float(float(expected->GetLevelMax(p)) / float(f))) << p;
        }
    }
}

TEST(ColorLevelBalanceHost, FewerThanThreePlanesAreRefused) {
    auto image = LevelImage(1);
    const auto head = image->HistoryNode();
    const std::vector<double> pixels = Pixels(*image);
    ColorLevelBalanceHost host;
    // The factors would turn the levels 10 to 200 into 5 to 100. The checks below make sure that
    // the refusal comes before anything is touched: levels, history and pixels are as they were.
    EXPECT_FALSE(Replay(host, image, " R=2 G=2 B=2 "));
    EXPECT_EQ(image->GetLevelMin(0), 10.0);
    EXPECT_EQ(image->GetLevelMax(0), 200.0);
    EXPECT_EQ(image->HistoryNode(), head);
    EXPECT_EQ(Pixels(*image), pixels);
}

}  // namespace
