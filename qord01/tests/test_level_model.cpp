// The level dialog's model and its window-less host: texts against an
// independent Python model, read-back forms, the value rules and the
// recorded history.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/LevelDialogHost.h"
#include "qord01/LevelModel.h"
#include "qord01/ScriptText.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/Script.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <random>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::LevelDialogHost;
using lumivex::dlg::LevelModel;
using Field = LevelModel::Field;

// Only the levels are set, to 0 and 255 in each plane; the pixels are not filled, so a test that
// samples them has to write them first.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0);
    return image;
}

// The oracle's input in the "C" locale whatever the test runs under.
std::string Real17(double v) { return lumivex::dlg::FormatReal("%.17g", v); }

// Builds a colour model without an image, with all gammas at 1. Channel 0 is the combined RGB
// view, and 1 to 3 are red, green and blue.
LevelModel Colour(std::array<double, 3> mins, std::array<double, 3> maxs, int channel = 0) {
    LevelModel m;
    m.InitLevels(true, mins, maxs, {1, 1, 1}, channel, 256);
    return m;
}

TEST(LevelModel, PartsExamples) {
    LevelModel mono;
    // For a grey model only the first entry of each array counts, and the line holds one number
    // per key. The blank at the end belongs to the format.
    mono.InitLevels(false, {0, 0, 0}, {255, 0, 0}, {1, 1, 1}, 0, 256);
    EXPECT_EQ(mono.ScriptLine(), "Level Min=0 Max=255 Gamma=1 ");
    EXPECT_EQ(LevelModel::ScriptToCmd(mono.ScriptLine()), "レベル調整 最小値=0 最大値=255 ガンマ=1 ");

    // RGB view: the red slot as it was, the others carried.
    LevelModel c = Colour({0, 10, 0}, {100, 210, 50});
    // The edits are carried to the other planes as fractions of their ranges. Red goes from 0..100
    // to 20..120, that is 0.2 and 1.2 of its width. Green, 10..210, becomes 10 + 0.2 * 200 = 50
    // and 10 + 1.2 * 200 = 250; blue, 0..50, becomes 10 and 60.
    c.OnEditChanged(Field::Min, 20);
    c.OnEditChanged(Field::Max, 120);
    EXPECT_EQ(c.ScriptLine(), "Level Min=20,50,10 Max=120,250,60 Gamma=1,1,1 ");
    // Switching to green carries the same fractions into the slots.
    c.ChangePlane(2);
    EXPECT_DOUBLE_EQ(c.LevelMin(), 50);
    EXPECT_DOUBLE_EQ(c.LevelMax(), 250);
}

TEST(LevelModel, ScriptAndDisplayTextAgainstPythonOnRandomValues) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-2000, 70000);
    std::uniform_real_distribution<double> g(0.01, 9.99);
    const auto dir = lumivex::test::MakeTempDir("level-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> lines, shown;
    for (int i = 0; i < 300; ++i) {
        LevelModel m;
        // Two thirds of the models are colour, and over the loop these meet all four channels.
        const bool colour = i % 3 != 0;
        std::array<double, 3> mins{}, maxs{}, gammas{};
        for (int p = 0; p < 3; ++p) {
            // Every fifth round uses whole minima, so the number format is tested on integers as
            // well as on long fractions.
            mins[p] = i % 5 == 0 ? std::round(d(rng)) : d(rng);
            // The added 1 keeps each maximum above its minimum, so no starting range is empty or
            // reversed.
            maxs[p] = mins[p] + 1 + std::abs(d(rng));
            gammas[p] = g(rng);
        }
        const int channel = colour ? i % 4 : 0;
        m.InitLevels(colour, mins, maxs, gammas, channel, 256);
        // Move the shown levels so that the linked carry has work to do.
        m.OnEditChanged(Field::Min, mins[0] + d(rng) / 100);
        m.OnEditChanged(Field::Gamma, g(rng));
        if (colour) {
            in << "colour " << channel;
            // The oracle gets the four stored slots and the channel, not the finished text. They
            // are written with 17 significant digits, which is enough to restore each double
            // exactly.
            for (int s = 0; s < 4; ++s)
                in << ' ' << Real17(m.Slot(s).min) << ' ' << Real17(m.Slot(s).max) << ' ' << Real17(m.Slot(s).gamma);
        } else {
            in << "mono " << Real17(m.Slot(0).min) << ' ' << Real17(m.Slot(0).max) << ' ' << Real17(m.Slot(0).gamma);
        }
        in << '\n';
        lines.push_back(m.ScriptLine());
        // The display text is derived from the script line, not from the model, so a wrong line
        // would show up in both halves of the comparison.
        shown.push_back(LevelModel::ScriptToCmd(lines.back()));
    }
    // The file must be closed before the child starts, or part of the input could still sit in the
    // buffer.
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/level_oracle.py",
                                              "lines", (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, lines[i] + "\t" + shown[i]) << i;
    }
}

TEST(LevelModel, SetScriptParamReadBackForms) {
    struct Case {
        const char* params;
        bool colour;
        int channel;
        std::array<double, 3> mins, maxs, gammas;
    };
    // A list sets its planes in order: a missing third entry reads as 0, and a fourth is dropped.
    // A single number goes to all planes. Without a key the levels read as 0 but the gamma as 1.
    // The channel becomes 1 when lists are accepted and stays 0 for single numbers.
    const Case cases[] = {
        {" Min=1,2 Max=10,20,30 Gamma=1 ", true, 1, {1, 2, 0}, {10, 20, 30}, {1, 1, 1}},
        // Only one list: both read as numbers (the leading number of the list).
        {" Min=1,2,3 Max=10 Gamma=2 ", true, 1, {1, 1, 1}, {10, 10, 10}, {2, 2, 2}},
        {" Min=5 Max=50 ", true, 0, {5, 5, 5}, {50, 50, 50}, {1, 1, 1}},
        {" Gamma=0.5,2,3,9 ", true, 1, {0, 0, 0}, {0, 0, 0}, {0.5, 2, 3}},
        {" min=3 MAX=4 gamma=1.5 ", false, 0, {3, 3, 3}, {4, 4, 4}, {1.5, 1.5, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        LevelModel m;
        // No image is involved, so the model has to be told whether it is colour.
        m.SetColour(c.colour);
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.Channel(), c.channel);
        for (int i = 0; i < 3; ++i) {
            // Slot 0 belongs to the combined view, so plane i is found in slot i + 1.
            EXPECT_DOUBLE_EQ(m.Slot(i + 1).min, c.mins[i]);
            EXPECT_DOUBLE_EQ(m.Slot(i + 1).max, c.maxs[i]);
            EXPECT_DOUBLE_EQ(m.Slot(i + 1).gamma, c.gammas[i]);
        }
        // The combined slot takes the values of the first plane.
        EXPECT_DOUBLE_EQ(m.Slot(0).min, c.mins[0]);
        EXPECT_DOUBLE_EQ(m.Slot(0).gamma, c.gammas[0]);
    }
}

TEST(LevelModel, RecordedLineReplaysToTheSameSlots) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-100, 1000);
    for (int i = 0; i < 200; ++i) {
        // Minima lie between -100 and 1000 and maxima between 1900 and 3000, so the ranges start
        // in order. The channel cycles through 1 to 3, never the combined view.
        LevelModel m = Colour({d(rng), d(rng), d(rng)}, {2000 + d(rng), 2000 + d(rng), 2000 + d(rng)}, 1 + i % 3);
        m.OnEditChanged(Field::Min, d(rng) / 7);
        m.OnEditChanged(Field::Gamma, 0.37);
        std::string cmd, params;
        // SplitCmd separates the command word from its parameters, which is the form
        // SetScriptParam reads.
        ASSERT_TRUE(CScript::SplitCmd(m.ScriptLine(), cmd, params));
        LevelModel back;
        back.SetColour(true);
        back.SetScriptParam(params);
        for (int s = 1; s <= 3; ++s) {
            // The comparison is exact, so the line must carry enough digits to restore each
            // double. Six significant digits, as in the hue dialog's line, would fail on these
            // random values.
            EXPECT_EQ(back.Slot(s).min, m.Slot(s).min);
            EXPECT_EQ(back.Slot(s).max, m.Slot(s).max);
            EXPECT_EQ(back.Slot(s).gamma, m.Slot(s).gamma);
        }
    }
}

TEST(LevelModel, HistoryParametersAndTheirReadBack) {
    // Colour, window, channel slots untouched: plain values of slot 0.
    LevelModel c = Colour({0, 10, 0}, {100, 210, 50});
    c.OnEditChanged(Field::Min, 20);
    ImageParameters p = c.HistoryParameters(true);
    EXPECT_TRUE(p.get("min").is_float64());
    EXPECT_EQ(p.get("min").get_float64(), 20);
    // Without a window a colour image always gets arrays of four.
    p = c.HistoryParameters(false);
    ASSERT_TRUE(p.get("min").is_float64_array());
    EXPECT_EQ(p.get("min").get_float64_array(), (std::vector<double>{20, 0, 10, 0}));
    // A changed channel slot also gives arrays.
    c.ChangePlane(3);
    EXPECT_TRUE(c.HistoryParameters(true).get("max").is_float64_array());

    struct Case {
        const char* name;
        ImageParameters params;
        int channel;
        double shownMin, slot0Min, slot2Min;
    };
    // Each case starts from minima 0, 10 and 0, so 10 in slot 2 means that the channel slots were
    // left alone. A plain number reaches slot 0 only, three entries fill slots 1 to 3, and four
    // begin with slot 0.
    std::vector<Case> cases;
    cases.push_back({"plain", ImageParameters().set("min", 7.0), 0, 7, 7, 10});
    cases.push_back({"three", ImageParameters().set("min", std::vector<double>{1, 2, 3}), 1, 1, 0, 2});
    cases.push_back({"four", ImageParameters().set("min", std::vector<double>{9, 1, 2, 3}), 0, 9, 9, 2});
    cases.push_back({"five is ignored", ImageParameters().set("min", std::vector<double>{9, 1, 2, 3, 4}), 0, 0, 0, 10});
    cases.push_back({"another type", ImageParameters().set("min", std::int32_t(4)), 0, 0, 0, 10});
    // The channel follows the last parameter present.
    cases.push_back(
        {"last wins", ImageParameters().set("min", std::vector<double>{1, 2, 3}).set("gamma", 2.0), 0, 1, 0, 2});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LevelModel m = Colour({0, 10, 0}, {100, 210, 50});
        m.SetImageParameters(k.params);
        EXPECT_EQ(m.Channel(), k.channel);
        // The shown levels are held apart from the slots. In the last case the list shows 1 and
        // selects channel 1; the plain gamma then moves the channel back to 0, yet the shown
        // minimum stays 1 while slot 0 still holds 0.
        EXPECT_EQ(m.LevelMin(), k.shownMin);
        EXPECT_EQ(m.Slot(0).min, k.slot0Min);
        EXPECT_EQ(m.Slot(2).min, k.slot2Min);
    }
}

TEST(LevelModel, RangesThumbsSpinsAndZoom) {
    LevelModel m;
    m.InitLevels(false, {0, 0, 0}, {255, 0, 0}, {1, 1, 1}, 0, 256);
    // The margins are added one after the other. The start moves down by 12 percent of 255, which
    // is 30.6; the end then moves up by 12 percent of the widened 285.6, which is 34.272.
    EXPECT_NEAR(m.HstStart(), -30.6, 1e-12);
    EXPECT_NEAR(m.HstEnd(), 289.272, 1e-12);
    // Gamma thumb: at the minimum thumb 0.1, in the middle 1, at the maximum 10.
    EXPECT_DOUBLE_EQ(m.Pos4ToValue(m.ValueToPos(m.LevelMin())), 0.1);
    // The gamma scale is logarithmic: 0.1, 1 and 10 stand at 0, 0.5 and 1 between the two level
    // thumbs, which fits (log10(gamma) + 1) / 2.
    EXPECT_DOUBLE_EQ(LevelModel::ValueToPos4(1.0), 0.5);
    EXPECT_DOUBLE_EQ(LevelModel::ValueToPos4(10.0), 1.0);

    struct Spin {
        Field field;
        int delta;
        double start, expect;
    };
    // Only the sign of the delta matters: positive steps down, zero or negative steps up. A step
    // is 1 for the levels and 0.01 for gamma, whatever the size of the delta, and gamma stops at
    // 0.01 and 9.99.
    const Spin spins[] = {
        {Field::Gamma, 0, 9.99, 9.99}, {Field::Gamma, 1, 0.01, 0.01}, {Field::Gamma, -5, 1.0, 1.01},
        {Field::Gamma, 7, 1.0, 0.99},  {Field::Min, 0, 10, 11},       {Field::Min, 3, 10, 9},
        {Field::Max, -2, 200, 201},    {Field::Max, 4, 200, 199},
    };
    for (const Spin& s : spins) {
        // Each spin works on its own copy, so one case cannot shift the start of the next.
        LevelModel k = m;
        k.OnEditChanged(s.field, s.start);
        k.OnSpin(s.field, s.delta, 3);
        const double v = s.field == Field::Gamma ? k.Gamma() : s.field == Field::Min ? k.LevelMin() : k.LevelMax();
        EXPECT_DOUBLE_EQ(v, s.expect) << static_cast<int>(s.field) << " " << s.delta;
    }
    // The minimum spin stops the slider gap below the maximum.
    LevelModel k = m;
    k.OnEditChanged(Field::Min, 250);
    // A free step would reach 251, which is already inside the gap, so the minimum is set to the
    // maximum less the gap.
    k.OnSpin(Field::Min, 0);
    EXPECT_DOUBLE_EQ(k.LevelMin(), 255 - k.SliderGap());

    // The range check box keeps the width: minimum 10, width 100.
    LevelModel r = m;
    r.SetUseRange(true);
    // With the box checked the maximum field holds a width. At minimum 0 the level is 100 as well;
    // moving the minimum to 10 carries the level to 110 while the field still reads 100.
    r.OnEditChanged(Field::Max, 100);
    r.OnEditChanged(Field::Min, 10);
    EXPECT_DOUBLE_EQ(r.LevelMax(), 110);
    EXPECT_DOUBLE_EQ(r.MaxField(), 100);

    // A level beyond the shown range widens it without margin.
    LevelModel w = m;
    EXPECT_TRUE(w.OnEditChanged(Field::Max, 400));
    EXPECT_DOUBLE_EQ(w.HstEnd(), 400);

    // Zoom in until the range is the level range: then it is disabled.
    LevelModel z = m;
    // Repeated zooming stops at the levels 0 and 255 and does not cut into them, so extra calls do
    // no harm.
    for (int i = 0; i < 5; ++i) z.ZoomIn();
    EXPECT_DOUBLE_EQ(z.HstStart(), 0);
    EXPECT_DOUBLE_EQ(z.HstEnd(), 255);
    EXPECT_FALSE(z.CanZoomIn());
    z.ZoomOut();
    // Zooming out moves the start by a fifth of the width: 0 - 0.2 * 255 = -51.
    EXPECT_DOUBLE_EQ(z.HstStart(), -51);
    EXPECT_TRUE(z.CanZoomIn());
}

// The History/Simplify setting lives outside the tests and would outlast them. Each test therefore
// starts from "yes", and TearDown writes "yes" again because the merge test also sets "no". A
// failed write in SetUp is fatal, so the body does not run with an unknown setting.
class LevelHost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(lumivex::CRegistry::Write("History", "Simplify", std::string("yes")), 1); }
    void TearDown() override { (void)lumivex::CRegistry::Write("History", "Simplify", std::string("yes")); }
};

TEST_F(LevelHost, ScriptProcSetsTheLevelsAndRecordsOneParsableStep) {
    for (const int planes : {1, 3}) {
        SCOPED_TRACE(planes);
        auto image = MakeImage(planes);
        // The same line is replayed twice on one image with a new host each time, to see whether
        // the second step merges into the first.
        for (int run = 0; run < 2; ++run) {
            LevelDialogHost host;
            host.Set(nullptr, image, nullptr, nullptr, 0, 1);
            std::string params = planes == 3 ? " Min=1,2,3 Max=100,200,300 Gamma=1,2,0.5 " : " Min=4 Max=40 Gamma=2 ";
            ASSERT_EQ(host.PreScriptProc(), 1);
            EXPECT_EQ(host.ScriptProc(params), 1);
            EXPECT_EQ(host.AfterScriptProc(), 1);
        }
        if (planes == 3) {
            // The image counts planes from 0, so index 2 is the third entry of the list and index
            // 1 the second.
            EXPECT_EQ(image->GetLevelMin(2), 3);
            EXPECT_EQ(image->GetLevelMax(1), 200);
            EXPECT_EQ(image->GetLevelGamma(2), 0.5);
            const auto head = image->HistoryNode();
            ASSERT_TRUE(head);
            EXPECT_EQ(head->name(), "set_level");
            // The recorded array has four entries: the combined slot repeats the first plane's 1,
            // and the three planes follow.
            EXPECT_EQ(head->params().get("min").get_float64_array(), (std::vector<double>{1, 1, 2, 3}));
        } else {
            EXPECT_EQ(image->GetLevelMin(0), 4);
            EXPECT_EQ(image->GetLevelGamma(0), 2);
        }
        // A replay never merges: two steps.
        const auto lines = lumivex::history_script_lines(image->HistoryNode());
        // The history may hold more than the level steps, so only a lower bound is checked here;
        // the exact count of set_level comes further down.
        ASSERT_GE(lines.size(), 2u);
        const auto dir = lumivex::test::MakeTempDir("level-history");
        {
            // The inner block ends the stream's life, and so writes the file out, before the child
            // process opens it.
            std::ofstream f(dir / "h.py");
            for (const auto& l : lines) f << l << '\n';
        }
        const auto run = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/level_oracle.py", "parse", (dir / "h.py").string()});
        EXPECT_EQ(run.exit_code, 0) << run.out;
        int setLevel = 0;
        for (const auto& l : lines) setLevel += l.find("set_level") != std::string::npos;
        // Two steps must remain even though the fixture has set Simplify to "yes".
        EXPECT_EQ(setLevel, 2);
    }
}

TEST_F(LevelHost, SimplifyMergesOnlyIntoADirectlyPrecedingLevelStep) {
    struct Case {
        const char* simplify;
        bool otherBetween;
        int steps;  // set_level nodes at the end
    };
    // Merging needs both conditions: the setting must be "yes" and the previous step must be a
    // level step. The second and third cases each break one of them.
    const Case cases[] = {{"yes", false, 1}, {"no", false, 2}, {"yes", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.simplify) + (c.otherBetween ? " other" : ""));
        ASSERT_EQ(lumivex::CRegistry::Write("History", "Simplify", std::string(c.simplify)), 1);
        auto image = MakeImage(1);
        for (int i = 0; i < 2; ++i) {
            // A scope committed without changing any pixel is enough to put a foreign step between
            // the two level steps.
            if (i == 1 && c.otherBetween) image->InplaceProcessingScope("auto_level_adjustment", {}).commit();
            LevelModel m;
            // The model is read anew from the image each time, so the second round starts from the
            // levels the first one applied.
            m.Init(*image, 0, 256);
            m.OnEditChanged(Field::Min, 10.0 * (i + 1));
            const ImageParameters p = m.HistoryParameters(true);
            // The order matters: the committer is made while the image still has its old state,
            // Apply then changes the levels, and the step is committed only if Apply succeeded.
            auto step = lumivex::make_unary_history_committer(image.get(), "set_level", image.get(), p, nullptr);
            ASSERT_TRUE(m.Apply(*image));
            lumivex::dlg::CommitLevelStep(*image, step, p, lumivex::dlg::ReadHistorySimplify());
        }
        int steps = 0;
        for (const auto& l : lumivex::history_script_lines(image->HistoryNode()))
            steps += l.find("set_level") != std::string::npos;
        EXPECT_EQ(steps, c.steps);
        // Merged or not, the newest step must hold the second value, 20, and not the 10 of the
        // first round.
        EXPECT_EQ(image->HistoryNode()->params().get("min").get_float64(), 20.0);
    }
}

TEST(LevelModel, ApplyRefusesLevelsOutOfOrder) {
    auto image = MakeImage(3);
    LevelModel m;
    // Channel 2 is green, which is plane 1 of the image.
    m.Init(*image, 2, 256);
    m.OnEditChanged(Field::Max, -5);  // green: max below min
    // The edit itself accepts a maximum below the minimum; the order is checked in Apply, which
    // returns false and leaves the image's levels as they were.
    EXPECT_FALSE(m.Apply(*image));
    EXPECT_EQ(image->GetLevelMax(1), 255);
    m.OnEditChanged(Field::Max, 100);
    EXPECT_TRUE(m.Apply(*image));
    EXPECT_EQ(image->GetLevelMax(1), 100);
    // In a single-channel view an edit is not carried to the other planes, so red keeps its 255.
    EXPECT_EQ(image->GetLevelMax(0), 255);
}

}  // namespace

namespace {

// A sample of value v at every pixel of the slot, through the eyedropper's
// own store.
void Pick(CPrcSpuit& spuit, const std::shared_ptr<CZylImage>& image, float v, int slot) {
    // The whole image is overwritten, so the sample is v wherever it is taken. A second pick
    // replaces the pixels behind the first, so the case with both picks also shows that the store
    // keeps the values read at pick time.
    for (int p = 0; p < image->GetPlanes(); ++p)
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth(); ++x) image->SetPixelGrayRaw(x, y, v, p);
    spuit.Set(*image, CPoint{2, 2}, 1, 2, slot);
}

TEST(LevelModel, EyedropperPicksRoundAndRefuseTheWrongSide) {
    struct Case {
        const char* name;
        float minPick, maxPick;  // negative: no pick
        bool useRange;
        double min, max;
        std::size_t messages;
    };
    // A pick is rounded to a decimal that suits the range: 12.3456 becomes 12.3. A minimum equal
    // to the maximum is refused just like a maximum below the minimum, and the old level stays.
    // With the range box on, a minimum of 10 moves the maximum from 255 to 265.
    const Case cases[] = {
        // Plane 0 is 255 wide: a step of 0.0249, one decimal.
        {"minimum", 12.3456f, -1, false, 12.3, 255, 0},
        {"maximum", -1, 200.26f, false, 0, 200.3, 0},
        {"minimum keeps the width", 10.0f, -1, true, 10, 265, 0},
        {"minimum at the maximum", 255.0f, -1, false, 0, 255, 1},
        {"maximum below the minimum", -1, -0.5f, false, 0, 255, 1},
        {"both", 20.0f, 100.0f, false, 20, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = MakeImage(1);
        LevelModel m;
        m.Init(*image, 0, 256);
        m.SetUseRange(c.useRange);
        CPrcSpuit spuit;
        if (c.minPick >= 0) Pick(spuit, image, c.minPick, LevelModel::kSpuitMin);
        // For the maximum, -1 marks "no pick", but -0.5 is a real sample below the minimum, so a
        // plain test for negative values would skip that case.
        if (c.maxPick > -0.9f && c.maxPick != -1) Pick(spuit, image, c.maxPick, LevelModel::kSpuitMax);
        // Both slots are handled in one call, which returns one message for each refused pick.
        const auto messages = m.OnDialogSpuit(spuit, 255.0);
        EXPECT_EQ(messages.size(), c.messages);
        EXPECT_NEAR(m.LevelMin(), c.min, 1e-9);
        EXPECT_NEAR(m.LevelMax(), c.max, 1e-9);
        // The slots are emptied whether the pick was taken or refused, so an old sample cannot be
        // applied a second time.
        EXPECT_FALSE(spuit.Exist(LevelModel::kSpuitMin));
        EXPECT_FALSE(spuit.Exist(LevelModel::kSpuitMax));
    }
    // A maximum pick at or below the minimum gives its own message.
    auto image = MakeImage(1);
    LevelModel m;
    m.Init(*image, 0, 256);
    m.OnEditChanged(Field::Min, 50);
    CPrcSpuit spuit;
    // 40 is a valid sample value but lies below the minimum of 50, so the maximum must stay at
    // 255.
    Pick(spuit, image, 40.0f, LevelModel::kSpuitMax);
    const auto messages = m.OnDialogSpuit(spuit, 255.0);
    // The size is asserted first, because reading entry 0 of an empty vector is undefined.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LevelModel::kMaxNotAboveMin);
    EXPECT_EQ(m.LevelMax(), 255);
}

}  // namespace
