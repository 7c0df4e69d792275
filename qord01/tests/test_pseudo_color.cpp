// The pseudo-colour dialog's model and window-less host: the line, its
// display text and the values a line gives back against an independent
// Python model; the slider and shown-range rules; the history parameters;
// a replay on a grey image against the operation called directly, and the
// mask question before it; an empty interval showing the source again.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcst/MessageBoxModel.h"
#include "qord01/PseudoColorModel.h"

#include "platform/CLocaleText.h"
#include "qord01/ReplayDialogs.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::PseudoColorModel;

// The arguments set the display levels of plane 0 and do not enter the pixel values.
std::shared_ptr<CZylImage> GreyImage(double lo, double hi) {
    auto image = helpertest::MakeImage(9, 7, 1, helpertest::RandomValues(9 * 7, 11, 0, 4000));
    (void)image->SetLevel(0, lo, hi);
    return image;
}

// Passes the input to the Python model through files and returns its output line by line. Callers
// compare the number of rows first, so output that is missing or cut short stops the test before
// any row is indexed.
std::vector<std::string> RunOracle(const char* mode, const std::string& input) {
    const auto dir = lumivex::test::MakeTempDir(std::string("pseudo-oracle-") + mode);
    {
        // The inner block closes the stream, so the text is flushed to disk before the child
        // process opens it.
        std::ofstream in(dir / "in.txt");
        in << input;
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/pseudo_color_oracle.py",
                                              mode, (dir / "in.txt").string(), (dir / "out.txt").string()});
    // A function that returns a value cannot use the fatal ASSERT form, so a failed run is noted
    // here and execution goes on.
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> rows;
    for (std::string row; std::getline(out, row);) rows.push_back(row);
    return rows;
}

// Seventeen significant digits are enough to tell any two doubles apart, so comparing these texts
// compares the values exactly.
std::string G17(double v) { return lumivex::text::format_c("%.17g", v); }

TEST(PseudoColorModel, LineAndDisplayTextAgainstPython) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> level(-500, 70000);
    // Both ranges reach below zero, so the line's treatment of such palettes and repeats is
    // compared as well.
    std::uniform_int_distribution<int> palette(-2, 7), repeat(-3, 12);
    std::vector<PseudoColorModel> states;
    std::ostringstream in;
    // The classic locale keeps the decimal point and adds no digit grouping, and 17 digits carry
    // the doubles over unchanged. Otherwise the two sides could format different numbers.
    in.imbue(std::locale::classic());
    in.precision(17);
    for (int i = 0; i < 60; ++i) {
        PseudoColorModel m;
        // Every third state has a whole minimum, so numbers with and without a fraction both reach
        // the formatting.
        m.min = i % 3 == 0 ? std::round(level(rng)) : level(rng);
        m.max = level(rng);
        m.palette = palette(rng);
        m.repeat = repeat(rng);
        states.push_back(m);
        in << m.min << ' ' << m.max << ' ' << m.palette << ' ' << m.repeat << '\n';
    }
    const auto rows = RunOracle("line", in.str());
    ASSERT_EQ(rows.size(), states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string line = states[i].ScriptLine();
        // One row of the oracle holds the script line, a tab and the display text, so both are
        // checked in one comparison.
        EXPECT_EQ(line + "\t" + PseudoColorModel::ScriptToCmd(line), rows[i]) << i;
    }
    // The line of 100..3000 with the black-body palette once.
    PseudoColorModel m;
    m.min = 100, m.max = 3000, m.palette = CImgFalseColor::BLACK_BODY, m.repeat = 1;
    EXPECT_EQ(m.ScriptLine(), "PseudoColor Min=100 Max=3000 Palette=BlackBody Repeat=1");
}

TEST(PseudoColorModel, ReadBackAgainstPython) {
    // Besides plain lines these cover keys and names in other cases, repeats of 0 and -5, missing
    // keys, an empty line and a minimum above the maximum.
    const char* lines[] = {
        " Min=100 Max=3000 Palette=BlackBody Repeat=1",
        " Min=-12.5 Max=40.25 Palette=blackbody Repeat=4",
        " min=7 MAX=9 palette=CYANWHITE repeat=2",
        " Min=1 Max=2 Palette=Grey Repeat=0",
        " Min=1 Max=2 Palette=RedWhite Repeat=-5",
        " Palette=Rainbow2",
        " Max=12",
        "",
        " Min=300 Max=200 Palette=BlueWhite Repeat=9",
    };
    auto image = GreyImage(120, 3800);
    std::ostringstream in;
    // The oracle has no image, so the display levels 120 and 3800 go in front of each line;
    // SetScriptParam gets the image that carries the same levels.
    for (const char* l : lines) in << "120\t3800\t" << l << '\n';
    const auto rows = RunOracle("read", in.str());
    ASSERT_EQ(rows.size(), std::size(lines));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PseudoColorModel m;
        m.SetScriptParam(lines[i], *image);
        EXPECT_EQ(G17(m.min) + " " + G17(m.max) + " " + std::to_string(m.palette) + " " + std::to_string(m.repeat),
                  rows[i])
            << lines[i];
    }
}

TEST(PseudoColorModel, SliderStepsAndShownRange) {
    // A fresh opening takes the display levels of plane 0.
    auto image = GreyImage(120, 3800);
    PseudoColorModel m;
    m.Open(*image, true, 256);
    EXPECT_EQ(m.min, 120);
    EXPECT_EQ(m.max, 3800);
    EXPECT_EQ(m.palette, 0);
    EXPECT_EQ(m.repeat, 1);

    struct Step {
        double lo, hi;
        int pos;
        double value, gap;
    };
    // 16 bits over 256 bins: whole numbers, floored; 0..1: two decimals;
    // a gap above 1 is cut to a whole number.
    const Step steps[] = {
        {0, 65535, 1, 255, 2559},    {0, 65535, 255, 65279, 2559}, {0, 1, 3, 0.01, 10.0 / 256},
        {0, 1, 77, 0.3, 10.0 / 256}, {-50, 50, 128, 0, 3},
    };
    for (const Step& s : steps) {
        PseudoColorModel k;
        k.rangeMin = s.lo, k.rangeMax = s.hi, k.histWidth = 256;
        // The gap follows from the range and the histogram width and is not kept up to date by
        // assigning them, so it is computed after they are set.
        k.UpdateGap();
        EXPECT_DOUBLE_EQ(k.PosToValue(s.pos), s.value) << s.hi << " " << s.pos;
        EXPECT_DOUBLE_EQ(k.minGap, s.gap) << s.hi;
    }

    // Thumbs and spins keep the gap; typed values do not.
    PseudoColorModel t;
    // A bin is 2560 / 256 = 10 wide, so the gap is 100.
    t.rangeMin = 0, t.rangeMax = 2560, t.histWidth = 256, t.min = 100, t.max = 500;
    t.UpdateGap();
    EXPECT_EQ(t.minGap, 100);
    // Position 255 stands for 2550, but the minimum stops at 500 - 100 = 400. The maximum, sent to
    // 0 next, stops at 400 + 100 = 500.
    t.SlideMin(255);
    EXPECT_EQ(t.min, 400);
    t.SlideMax(0);
    EXPECT_EQ(t.max, 500);
    // A negative step moves the value up. From 400 the minimum would come closer than 100 to the
    // maximum, so it stays; from 100 it goes to 101.
    t.SpinMin(-1);
    EXPECT_EQ(t.min, 400);
    t.min = 100;
    t.SpinMin(-1);
    EXPECT_EQ(t.min, 101);
    t.SpinMax(1);
    EXPECT_EQ(t.max, 499);
    // The repeat count does not fall below 1, and the size of the step is ignored: 5 with a step
    // of 3 gives 4, not 2.
    EXPECT_EQ(PseudoColorModel::SpinRepeat(1, 1), 1);
    EXPECT_EQ(PseudoColorModel::SpinRepeat(1, -1), 2);
    EXPECT_EQ(PseudoColorModel::SpinRepeat(5, 3), 4);

    // A typed minimum below the shown range widens it.
    t.min = -300;
    // The result tells whether the range had to change, so a second call with the same minimum
    // answers false.
    EXPECT_TRUE(t.Widen());
    EXPECT_EQ(t.rangeMin, -300);
    EXPECT_FALSE(t.Widen());

    // Narrowing around 200..400 of 0..1000 gives 50..550; narrowing stops
    // once the range is the interval; widening keeps working.
    PseudoColorModel z;
    z.rangeMin = 0, z.rangeMax = 1000, z.min = 200, z.max = 400, z.histWidth = 256;
    // The width halves from 1000 to 500 and the result is centred on 300, the middle of the
    // interval.
    z.ZoomIn();
    EXPECT_EQ(z.rangeMin, 50);
    EXPECT_EQ(z.rangeMax, 550);
    // The limit of 50 turns a CanZoomIn that never becomes false into a failed test instead of an
    // endless loop.
    int presses = 0;
    while (z.CanZoomIn() && presses < 50) z.ZoomIn(), ++presses;
    EXPECT_LT(presses, 50);
    EXPECT_EQ(z.rangeMin, 200);
    EXPECT_EQ(z.rangeMax, 400);
    EXPECT_TRUE(z.CanZoomOut());
    // The presses above left the range at 200..400, so it is set back before widening is measured.
    z.rangeMin = 0, z.rangeMax = 1000;
    z.ZoomOut();
    EXPECT_EQ(z.rangeMin, -200);
    EXPECT_EQ(z.rangeMax, 1200);
    // The range is 1400 wide here, about 5.5 for each of the 256 bins, so an interval of 1 fills
    // less than one bin, and further widening is refused.
    z.min = 500, z.max = 501;
    EXPECT_FALSE(z.CanZoomOut());
}

TEST(PseudoColorModel, HistoryParametersAndChecks) {
    struct Case {
        const char* what;
        ImageParameters params;
        int palette, repeat, check;
    };
    // Builds a parameter set with min and max always present. The palette is left to the caller's
    // function, so a case can store it as an enum, store it as a plain integer or leave it out.
    auto with = [](auto setPalette, bool repeat) {
        ImageParameters p;
        p.set("min", 10.0);
        p.set("max", 20.0);
        setPalette(p);
        if (repeat) p.set("repeat", std::int32_t(3));
        return p;
    };
    // The type matters as well as the name: an integer 4 is not taken as a palette and gives 0,
    // the same as a missing one, and passes the check. A missing repeat also reads as 0, but that
    // is below the least allowed count and is reported.
    const Case cases[] = {
        {"enum", with([](ImageParameters& p) { p.set("palette", CImgFalseColor::BLACK_BODY); }, true), 5, 3, 0},
        {"missing palette", with([](ImageParameters&) {}, true), 0, 3, 0},
        {"palette not an enum", with([](ImageParameters& p) { p.set("palette", std::int32_t(4)); }, true), 0, 3, 0},
        {"missing repeat", with([](ImageParameters& p) { p.set("palette", CImgFalseColor::CYAN); }, false), 3, 0,
         PseudoColorModel::kRepeatTooSmall},
    };
    for (const Case& c : cases) {
        PseudoColorModel m;
        m.SetImageParameters(c.params);
        EXPECT_EQ(m.min, 10) << c.what;
        EXPECT_EQ(m.max, 20) << c.what;
        EXPECT_EQ(m.palette, c.palette) << c.what;
        EXPECT_EQ(m.repeat, c.repeat) << c.what;
        EXPECT_EQ(m.CheckValues(), c.check) << c.what;
    }
    PseudoColorModel crossed;
    // Equal limits are refused too: the minimum must lie strictly below the maximum.
    crossed.min = 5, crossed.max = 5;
    EXPECT_EQ(crossed.CheckValues(), PseudoColorModel::kMinNotBelowMax);
}

// A main window that answers the question about the images that take this
// one as their mask.
class AnsweringMain : public dcmtest::FakeMain {
public:
    lumivex::msg::LRESULT answer = 0;
    lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
        // The base class sees each message first, so 1166 reaches it like the others; only the
        // returned value is replaced by the answer.
        const lumivex::msg::LRESULT base = FakeMain::on_message(m, w, l);
        // The pointer is copied into a string, so the test can read the text after the call has
        // ended.
        if (m == 1166) asked = reinterpret_cast<const char*>(l);
        return m == 1166 ? answer : base;
    }
    std::string asked;
};

TEST(PseudoColorHost, ReplayOnGreyMatchesTheOperationAndAsksAboutMasks) {
    struct Case {
        lumivex::msg::LRESULT answer;
        int pre, released;
    };
    // No conflict (0), Yes: the masks are released first, No: no step.
    const Case cases[] = {{0, 1, 0}, {lumivex::IDYES, 1, 1}, {lumivex::IDNO, 0, 0}};
    // Each answer gets its own window, document and images, so neither message counts nor pixels
    // carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        AnsweringMain main;
        main.answer = c.answer;
        dcmtest::FakeDoc doc;
        auto image = GreyImage(100, 3600);
        // Both copies are taken before the host touches the image: one receives the direct
        // operation, the other serves as its unchanged source.
        auto expected = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        // The source has one plane and the result three, so the direct path must widen its image
        // before the operation writes to it.
        ASSERT_TRUE(expected->ToColor());
        lumivex::LentImage<CImgFalseColor>(*expected)->Do(300.0, 2900.0, CImgFalseColor::CINNABAR, 2, source.get(),
                                                          nullptr, 0);

        const auto* row = lumivex::dlg::FindReplayDialog("pseudocolor");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->changesPixels);
        auto host = row->make();
        host->Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // The palette is written in lower case on purpose; the line given back further down spells
        // it RedWhite.
        std::string params = " Min=300 Max=2900 Palette=redwhite Repeat=2";
        ASSERT_EQ(host->PreScriptProc(), c.pre);
        EXPECT_EQ(main.asked, "疑似カラー");
        EXPECT_EQ(main.Count(1167), c.released);
        // After No there is no step to run, so the script calls and the checks on pixels and
        // history are left out.
        if (!c.pre) continue;
        EXPECT_EQ(host->ScriptProc(params), 1);
        EXPECT_EQ(host->AfterScriptProc(), 1);
        EXPECT_EQ(main.Count(1155), 1);
        ASSERT_EQ(image->GetPlanes(), 3);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x)
                    ASSERT_EQ(image->GetPixel(x, y, p), expected->GetPixel(x, y, p)) << x << ',' << y << ',' << p;
        const auto head = image->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "pseudo_color");
        const auto palette = head->params().get("palette").get_enum<CImgFalseColor::Palette>();
        ASSERT_TRUE(palette.has_value());
        EXPECT_EQ(*palette, CImgFalseColor::CINNABAR);
        EXPECT_EQ(head->params().get("repeat").get_int32(), 2);
        // The step must not depend on another of its own name, which would mean that one replay
        // had been recorded twice.
        for (const auto& dep : head->depends()) EXPECT_NE(dep->name(), "pseudo_color");
        // Editing the step gives the line back.
        ASSERT_TRUE(row->edit);
        // The line is rebuilt from the recorded parameters, not from the text passed in.
        EXPECT_EQ(row->edit(*image, head->params()), "PseudoColor Min=300 Max=2900 Palette=RedWhite Repeat=2");
        EXPECT_EQ(host->SetCmd(), 1);
        EXPECT_EQ(host->GetCmdText(), "疑似カラー 最小値=300 最大値=2900 パレット=赤-白 繰り返し=2");
    }
}

TEST(PseudoColorModel, AnEmptyIntervalShowsTheSourceAgain) {
    auto image = GreyImage(0, 1000);
    auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    PseudoColorModel m;
    m.min = 100, m.max = 900, m.palette = 2, m.repeat = 1;
    m.Apply(*image, *source, nullptr, 0);
    ASSERT_EQ(image->GetPlanes(), 3);
    // Makes sure the first pass changed the picture; otherwise the comparison at the end would
    // hold without anything having been taken back.
    ASSERT_NE(image->GetPixel(4, 4, 0), source->GetPixel(4, 4, 0));
    // A minimum typed above the maximum: the previous pass is taken back.
    m.min = 950;
    // With 950 above 900 there is nothing to colour. The image keeps its three planes, and each
    // must now hold the source's single grey plane.
    m.Apply(*image, *source, nullptr, 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(image->GetPixel(x, y, p), source->GetPixel(x, y, 0)) << p;
}

}  // namespace
