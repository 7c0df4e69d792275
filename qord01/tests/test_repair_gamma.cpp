// The smart repair model, its selection tools and window-less host, and the
// monitor gamma model: lines, display texts and gamma mappings against an
// independent Python model, the clamps of every handler, the read-back of
// lines and steps, the tools borrowed from a recording view and given back,
// the replay on the selection against the operation called directly, and
// OK and Cancel on the program's gamma set.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/DustRemovalModel.h"
#include "qord01/GammaModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/ZylColor.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <locale>
#include <random>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::DustRemovalCalls;
using lumivex::dlg::DustRemovalHost;
using lumivex::dlg::DustRemovalModel;
using lumivex::dlg::DustTools;
using lumivex::dlg::GammaModel;
using Field = DustRemovalModel::Field;

// Seventeen significant digits identify a double uniquely, so the oracle works on exactly the
// model's value and not on a rounded one.
std::string Real17(double v) { return lumivex::dlg::FormatReal("%.17g", v); }

// A number the oracle wrote, read in the "C" locale.
double ReadReal(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // An empty text leaves the NaN in place. NaN equals nothing, so a blank oracle row fails the
    // comparison instead of passing as a number.
    double v = std::nan("");
    in >> v;
    return v;
}

// Stands in for the real operation: it counts the calls and keeps the arguments of the last one,
// without touching a pixel. That lets a test check what the host passes on separately from what
// the repair does.
struct Recorded : DustRemovalCalls {
    int calls = 0;
    double radius = 0, blur = 0, weight = 0;
    // Starts at a value the test does not expect, so the 1 it checks for must have come from a
    // call.
    int repair = -1;
    CRect rect{};
    void RemoveDusts(CZylImage&, double r, double b, double w, int fill, CZylImage*,
                     lumivex::ImageProcExecuteContext* context, int) override {
        ++calls;
        radius = r, blur = b, weight = w, repair = fill;
        // The rectangle is copied out during the call. It stays empty if there is no context or
        // the context has no partial rectangle.
        if (context && context->partial_rect()) rect = *context->partial_rect();
    }
};

// Builds a 32 by 24 test image. The generator is seeded afresh on each call, so two calls with the
// same plane count give the same pixels, while the planes of one image differ in their noise.
std::shared_ptr<CZylImage> Speckled(int planes) {
    // The manager is static, so it is made once and shared by the images of all calls.
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 32, 24, planes, 1.0, 0.0, 1);
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 40.0f);
    for (int p = 0; p < planes; ++p) {
        (void)image->SetLevel(p, 0.0, 65535.0);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                // A bright blemish at (12..17, 8..13) on a sloped sky.
                const bool dust = x >= 12 && x < 18 && y >= 8 && y < 14;
                // At x = 14 the sky is about 3000 + 560 = 3560 and the blemish about 33560. The
                // replay test accepts a repaired centre below 5560, which noise of deviation 40
                // does not blur.
                image->SetPixelGrayRaw(x, y, 3000.0f + 40.0f * float(x) + (dust ? 30000.0f : 0.0f) + noise(rng), p);
            }
    }
    return image;
}

// Writes one request per row, runs the script and returns its answers in file order. The inner
// block ends the output stream's life, so the file is flushed and closed before the child process
// starts.
std::vector<std::string> RunOracle(const std::string& name, const std::vector<std::string>& rows) {
    const auto dir = lumivex::test::MakeTempDir(name);
    {
        std::ofstream in(dir / "in.txt");
        in.imbue(std::locale::classic());
        for (const auto& r : rows) in << r << '\n';
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/repair_gamma_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> got;
    for (std::string row; std::getline(out, row);) got.push_back(row);
    return got;
}

// The oracle receives the values the model ended up with, after clamping. This test therefore
// compares number formatting and display text only; the limits themselves are checked in the next
// test.
TEST(DustRemovalModel, LineAndDisplayTextAgainstPython) {
    std::mt19937 rng(3);
    // The range goes past the fields' limits on both sides, so the lines also contain values that
    // sit exactly on a limit.
    std::uniform_real_distribution<double> d(-2, 25);
    std::vector<std::string> in, want;
    for (int i = 0; i < 60; ++i) {
        DustRemovalModel m;
        for (Field k : {Field::Inpaint, Field::Blur, Field::Weight}) {
            // The three handlers take turns by i. A spin starts from the defaults and moves up or
            // down with the parity of i, so those rows repeat a few values.
            if (i % 3 == 0)
                m.OnSlider(k, static_cast<int>(d(rng) * 16));
            else if (i % 3 == 1)
                m.OnEdit(k, d(rng));
            else
                m.OnSpin(k, i % 2 ? -1 : 1);
        }
        in.push_back("dust " + Real17(m.inpaintRadius) + " " + Real17(m.blurRadius) + " " + Real17(m.blurWeight));
        const std::string line = m.ScriptLine();
        want.push_back(line + "\t" + DustRemovalModel::ScriptToCmd(line));
    }
    const auto got = RunOracle("repair-oracle", in);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST(DustRemovalModel, HandlersClampAndSlidersFollow) {
    // The rows show the scales: inpaint position 30 is 1.5 (20 positions per unit), blur position
    // 37 is 3.7 and weight position 13 is 2.6. Weight position 0 would be 0 but is raised to the
    // minimum 0.1. In a spin only the delta's sign counts: 2 takes a blur of 0.35 to 0.25, one
    // step down, and -3 takes a weight of 0.1 to 0.2. A typed NaN ends at the lower limit.
    const struct {
        const char* how;
        Field f;
        double v;  // typed value, slider position or spin delta
        double start, shown;
        int slider;
    } cases[] = {
        {"slider", Field::Inpaint, 30, 1.0, 1.5, 30},
        {"edit", Field::Inpaint, 25, 1.0, 20.0, 400},
        {"edit", Field::Inpaint, 0.2, 5.0, 1.0, 20},
        {"slider", Field::Blur, 37, 0.0, 3.7, 37},
        {"edit", Field::Blur, -1, 4.0, 0.0, 0},
        {"edit", Field::Blur, 12, 0.0, 10.0, 100},
        {"slider", Field::Weight, 0, 1.0, 0.1, 0},
        {"spin", Field::Weight, 1, 0.1, 0.1, 0},
        {"spin", Field::Weight, -3, 0.1, 0.2, 1},
        {"spin", Field::Inpaint, 0, 20.0, 20.0, 400},
        {"spin", Field::Blur, 2, 0.35, 0.25, 2},
        {"slider", Field::Weight, 13, 0.1, 2.6, 13},
        {"edit", Field::Weight, std::nan(""), 2.0, 0.1, 0},
    };
    for (const auto& c : cases) {
        DustRemovalModel m;
        // The start value is set through the edit handler, so it has to lie within the field's
        // limits to arrive unchanged.
        m.OnEdit(c.f, c.start);
        if (std::string(c.how) == "slider")
            m.OnSlider(c.f, int(c.v));
        else if (std::string(c.how) == "edit")
            m.OnEdit(c.f, c.v);
        else
            m.OnSpin(c.f, int(c.v));
        // A tolerance is needed because steps such as 0.1 have no exact binary form.
        EXPECT_NEAR(m.Value(c.f), c.shown, 1e-12) << c.how << ' ' << c.v;
        // Positions are cut off, not rounded: a blur of 0.25 is 2.5 positions and shows as 2.
        EXPECT_EQ(m.SliderPos(c.f), c.slider) << c.how << ' ' << c.v;
    }
}

TEST(DustRemovalModel, LinesAndStepsReadBackUnclamped) {
    DustRemovalModel m;
    // Sevens in all fields make it visible whether a key missing from the line keeps the old value
    // or is reset.
    m.inpaintRadius = 7, m.blurRadius = 7, m.blurWeight = 7;
    // Keys are found whatever their case. The radius 30 exceeds the 20 that typing allows and the
    // weight 0.01 lies under its minimum, yet both are kept as written.
    m.SetScriptParam(" inpaintradius=30 BLURWEIGHT=0.01 ");
    EXPECT_EQ(m.inpaintRadius, 30.0);
    EXPECT_EQ(m.blurRadius, 0.0);  // missing: the fixed default
    EXPECT_EQ(m.blurWeight, 0.01);
    m.SetScriptParam("");
    EXPECT_EQ(m.ScriptLine(), "DustRemoval InpaintRadius=1 BlurRadius=0 BlurWeight=0.1");

    ImageParameters p;
    p.set("radius", 42.0);
    // History steps fall back differently from script lines: a missing or wrongly typed parameter
    // becomes 0, even for the weight, whose default in a line is 0.1.
    p.set("blur_radius", std::int32_t{3});  // another type reads 0
    m.SetImageParameters(p);
    EXPECT_EQ(m.inpaintRadius, 42.0);
    EXPECT_EQ(m.blurRadius, 0.0);
    EXPECT_EQ(m.blurWeight, 0.0);
    // The slider stays inside its range for such values.
    EXPECT_EQ(m.SliderPos(Field::Inpaint), 400);
    EXPECT_EQ(m.SliderPos(Field::Weight), 0);

    (void)lumivex::CRegistry::RemoveRegKey(DustRemovalModel::kSection);
    DustRemovalModel fresh;
    // Argument 0 loads and 1 saves. The section was removed just before, so this load has to
    // produce the defaults.
    fresh.UpdateRegistry(0);
    EXPECT_EQ(fresh.inpaintRadius, 1.0);
    EXPECT_EQ(fresh.blurWeight, 0.1);
    fresh.blurRadius = 2.5;
    fresh.UpdateRegistry(1);
    DustRemovalModel again;
    again.UpdateRegistry(0);
    EXPECT_EQ(again.blurRadius, 2.5);
    (void)lumivex::CRegistry::RemoveRegKey(DustRemovalModel::kSection);
}

TEST(DustTools, OpeningChoosingAndClosingAgainstARecordingView) {
    // A row gives the state found on opening and the messages expected. Without a selection the
    // stored tool is sent, even if the view already has it. With a selection the view's rectangle
    // or ellipse is kept, and any other mode is switched to the rectangle, whatever was stored.
    const struct {
        bool selected;
        int viewMode;  // -1: no view
        int stored;
        std::vector<std::uint32_t> opened;  // after the 1240 question
        int cursor;
        std::uint32_t restore;
    } cases[] = {
        {false, 3, 0, {1188}, 0, 1222},  // fresh installation: the rectangle tool
        {false, 5, 1, {1217}, 1, 1224},  // the remembered ellipse
        {false, 0, 9, {1188}, 0, 1188},  // an unknown stored tool reads as the rectangle
        {true, 1, 0, {}, 1, 1217},       // the view's ellipse tool stays and is remembered
        {true, 0, 1, {}, 0, 1188},      {true, 7, 1, {1188}, 0, 1226},  // another mode gives way to the rectangle
        {true, 20, 0, {1188}, 0, 1239}, {true, 21, 0, {1188}, 0, 0},    // no mode: nothing to give back
        {true, -1, 1, {}, 1, 0},                                        // no view at all
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> sent;
        // Plays the view: it logs each message and answers the tool question with the row's mode,
        // everything else with 0.
        const DustTools::Send send = [&](std::uint32_t m) -> std::int64_t {
            sent.push_back(m);
            return m == DustRemovalModel::kMsgGetTool ? c.viewMode : 0;
        };
        DustTools tools;
        // An empty function stands for a missing view. The model must test it before calling,
        // since calling an empty std::function throws.
        tools.Open(c.selected, c.stored, c.viewMode < 0 ? DustTools::Send{} : send);
        std::vector<std::uint32_t> want;
        if (c.viewMode >= 0) want.push_back(1240);
        want.insert(want.end(), c.opened.begin(), c.opened.end());
        EXPECT_EQ(sent, want) << c.viewMode;
        // The view's mode from before the switch is kept so that closing can restore it; -1
        // records that there was no view.
        EXPECT_EQ(tools.prevTool, c.viewMode);
        EXPECT_EQ(tools.cursorMode, c.cursor) << c.viewMode;
        EXPECT_EQ(DustTools::RestoreMessage(c.viewMode), c.restore);
        sent.clear();
        tools.Close(c.viewMode < 0 ? DustTools::Send{} : send);
        // A restore value of 0 means that nothing is sent on closing.
        EXPECT_EQ(sent, c.restore ? std::vector<std::uint32_t>{c.restore} : std::vector<std::uint32_t>{});
        // Read back from the registry, so closing must have saved the chosen tool even with no
        // view.
        EXPECT_EQ(DustRemovalModel::StoredCursorMode(), c.cursor);
    }
    std::vector<std::uint32_t> sent;
    DustTools tools;
    // The comma expression logs the message and then returns 0 as the view's answer.
    tools.Choose(1, [&](std::uint32_t m) -> std::int64_t { return sent.push_back(m), 0; });
    tools.Choose(0, [&](std::uint32_t m) -> std::int64_t { return sent.push_back(m), 0; });
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{1217, 1188}));
    EXPECT_EQ(tools.cursorMode, 0);
    (void)lumivex::CRegistry::RemoveRegKey(DustRemovalModel::kSection);
}

TEST(DustRemovalHost, ReplayRepairsTheSelectionAsTheOperationDoes) {
    dcmtest::FakeMain main;
    // The right and bottom edges are exclusive, so this covers x 11 to 18 and y 7 to 14: 64
    // pixels, the blemish with one pixel of margin. The host gets its selection from this fake
    // main window, which must outlive the replay.
    main.barSelection = CRect{11, 7, 19, 15};
    // Through a recording stand-in: the selection as the partial rectangle.
    {
        auto image = Speckled(1);
        DustRemovalHost host;
        Recorded rec;
        host.SetCalls(&rec);
        host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::string params = " InpaintRadius=3 BlurRadius=1.5 BlurWeight=2 ";
        ASSERT_EQ(host.PreScriptProc(), 1);
        EXPECT_EQ(host.ScriptProc(params), 1);
        EXPECT_EQ(rec.calls, 1);
        EXPECT_EQ(rec.radius, 3.0);
        EXPECT_EQ(rec.blur, 1.5);
        EXPECT_EQ(rec.weight, 2.0);
        EXPECT_EQ(rec.repair, 1);
        EXPECT_EQ(rec.rect, main.barSelection);
    }
    // Without a context, or one without a partial rectangle, nothing runs.
    {
        DustRemovalModel m;
        Recorded rec;
        auto image = Speckled(1);
        lumivex::ImageProcExecuteContext whole;
        // The model refuses with 0 before reaching the operation. Otherwise a replay without a
        // selection would repair the whole image.
        EXPECT_EQ(m.Apply(*image, image.get(), nullptr, 1, 1, rec), 0);
        EXPECT_EQ(m.Apply(*image, image.get(), &whole, 1, 1, rec), 0);
        EXPECT_EQ(rec.calls, 0);
    }
    // With the operation: the replay's pixels are the direct call's, one step.
    for (int planes : {1, 3}) {
        auto replayed = Speckled(planes);
        // Both copies are taken before the replay: one to run the operation on directly, the other
        // as the untouched reference. The shared pointers take ownership of the raw pointers that
        // Clone returns.
        auto direct = std::shared_ptr<CZylImage>(replayed->Clone());
        auto original = std::shared_ptr<CZylImage>(replayed->Clone());
        const auto* row = lumivex::dlg::FindReplayDialog("dustremoval");
        ASSERT_NE(row, nullptr);
        auto host = row->make();
        host->Set(nullptr, replayed, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::string params = " InpaintRadius=2.5 BlurRadius=1 BlurWeight=1 ";
        ASSERT_EQ(host->PreScriptProc(), 1);
        EXPECT_EQ(host->ScriptProc(params), 1);
        EXPECT_EQ(host->AfterScriptProc(), 1);
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&main.barSelection);
        // Uses the same radii, weight, fill and rectangle as the replayed line, so any difference
        // in the pixels comes from the host.
        lumivex::LentImage<CImgStarRemoval>(*direct)->RemoveDusts(2.5, 1.0, 1.0, 1, original.get(), &context, 1);
        int differ = 0, inside = 0, outside = 0;
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x) {
                    const float r = replayed->GetPixelGrayRaw(x, y, p);
                    // Compared exactly, not within a tolerance, since both sides run the same
                    // operation on equal input.
                    differ += r != direct->GetPixelGrayRaw(x, y, p);
                    const bool in = x >= 11 && x < 19 && y >= 7 && y < 15;
                    (in ? inside : outside) += r != original->GetPixelGrayRaw(x, y, p);
                }
        EXPECT_EQ(differ, 0) << planes;
        // The blemish has 36 pixels per plane, so more than 30 changed ones show that the repair
        // really ran; two images left alone would also have no differences.
        EXPECT_GT(inside, 30 * planes);
        EXPECT_EQ(outside, 0);
        // The blemish is gone: the repaired centre is near the sky's level.
        EXPECT_LT(replayed->GetPixelGrayRaw(14, 10, 0), 3000.0f + 40.0f * 14 + 2000.0f);
        const auto head = replayed->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "inpaint");
        EXPECT_EQ(head->params().get("radius").get_float64(), 2.5);
        EXPECT_EQ(head->params().get("blur_weight").get_float64(), 1.0);
        // Counting over the whole history, and not only at its head, catches a step that was
        // recorded twice.
        int steps = 0;
        for (const auto& l : lumivex::history_script_lines(replayed->HistoryNode()))
            steps += l.find("inpaint") != std::string::npos;
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(host->SetCmd(), 1);
        EXPECT_EQ(host->GetScript(), "DustRemoval InpaintRadius=2.5 BlurRadius=1 BlurWeight=1");
        EXPECT_EQ(host->GetCmdText(), "スマート補修 サンプリング半径=2.5 ぼかし半径=1 ぼかし強度=1");
    }
}

TEST(GammaModel, MappingsBothWaysAgainstPython) {
    std::vector<std::string> in;
    std::vector<int> values;
    for (int v = -100; v <= 100; v += 5) values.push_back(v);
    // The neighbour of the end value -100, where the mapping is steepest.
    values.push_back(-99);
    for (int v : values) in.push_back("grey " + std::to_string(v));
    std::vector<int> colours;
    // Steps of 17 land exactly on 255, so both ends are included; 1 is added as the neighbour of
    // 0.
    for (int v = 0; v <= 255; v += 17) colours.push_back(v);
    colours.push_back(1);
    for (int v : colours) in.push_back("colour " + std::to_string(v));
    // Ordinary gammas are mixed with zero, a negative one and extreme sizes, so that the way back
    // is tested where a plain formula would divide by zero or leave the slider's range.
    const std::vector<double> gammas = {0.5, 2.0, 1.0, 0.3, 0.7, 3.9, 1e-9, 0.0, -1.0, 1e9, 1.0 / 3.0};
    for (double g : gammas) in.push_back("greyback " + Real17(g));
    for (double g : gammas) in.push_back("colourback " + Real17(g));
    const auto got = RunOracle("gamma-oracle", in);
    ASSERT_EQ(got.size(), in.size());
    // One index runs through all four groups of answers, so the loops below must keep the order in
    // which the requests were added.
    std::size_t i = 0;
    for (int v : values) {
        const double g = GammaModel::GreyGammaOf(v);
        EXPECT_TRUE(std::isfinite(g)) << v;
        // Exact equality: the model has to produce the same double as the oracle.
        EXPECT_EQ(g, ReadReal(got[i++])) << v;
    }
    for (int v : colours) {
        const double g = GammaModel::ColourGammaOf(v);
        EXPECT_TRUE(std::isfinite(g)) << v;
        EXPECT_EQ(g, ReadReal(got[i++])) << v;
    }
    for (double g : gammas) EXPECT_EQ(GammaModel::GreyValueOf(g), std::stoi(got[i++])) << g;
    for (double g : gammas) EXPECT_EQ(GammaModel::ColourValueOf(g), std::stoi(got[i++])) << g;
}

TEST(GammaModel, InitHandlersAndTheSetAtTheSliderEnds) {
    CGamma set;
    set.SetGamma(2.0);
    set.SetColor(1.0, 1.0, 1.0);
    set.SetBlack(10.4, 20.0, 30.9);
    GammaModel m;
    m.Init(set);
    // A gamma of 2 shows as -50 on a scale from -100 to 100. The slider starts at 0, so its
    // position is the value plus 100.
    EXPECT_EQ(m.gamma, -50);
    EXPECT_EQ(m.SliderPos(GammaModel::kGrey), 50);
    EXPECT_EQ(m.colours, (std::array<int, 3>{128, 128, 128}));  // colour mode
    // Changing the mode reloads the three colour values from the set. Black levels lose their
    // fraction: 10.4 becomes 10 and 30.9 becomes 30.
    m.SetMode(GammaModel::kBlack, set);
    EXPECT_EQ(m.colours, (std::array<int, 3>{10, 20, 30}));
    // Spins: up adds one, the ends hold; sliders and typing are clamped.
    m.SetValue(GammaModel::kGrey, 100);
    // A negative delta means up, so 100 stays at its end here, while the positive one below goes
    // down to 99.
    m.OnSpin(GammaModel::kGrey, -1);
    EXPECT_EQ(m.gamma, 100);
    m.OnSpin(GammaModel::kGrey, 1);
    EXPECT_EQ(m.gamma, 99);
    m.OnSlider(GammaModel::kGrey, 0);
    EXPECT_EQ(m.gamma, -100);
    // Index 0 is not a colour: fields 1 to 3 map to colours[0] to colours[2].
    m.SetValue(2, 300);
    EXPECT_EQ(m.colours[1], 255);
    m.SetValue(3, -4);
    m.OnSpin(3, 1);
    EXPECT_EQ(m.colours[2], 0);
    // The ends give finite gammas in the set: -100 and colour 0.
    m.SetMode(GammaModel::kColour, set);
    m.SetValue(1, 0);
    // Only Calc carries the dialog's values into the set. The grey end gives a gamma of 100 and
    // the colour end 128, large but finite, so the tables computed from them contain no infinity
    // or NaN.
    m.Calc(set);
    double r = 0, g = 0, b = 0;
    set.GetColor(r, g, b);
    EXPECT_EQ(set.GetGamma(), 100.0);
    EXPECT_EQ(r, 128.0);
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) EXPECT_TRUE(std::isfinite(set.GetGammaTbl(c)[v]));
}

TEST(GammaModel, OkSavesAndCancelReloads) {
    (void)lumivex::CRegistry::RemoveRegKey("Gamma");
    CGamma set;
    set.SetState(1);
    GammaModel m;
    m.Init(set);
    m.on = 1;
    m.SetValue(GammaModel::kGrey, 100);  // gamma 0.5
    m.Calc(set);
    // Accept writes the set to the registry, which the reads below check directly.
    m.Accept(set);
    double stored = 0;
    // The preset and the fallbacks of the reads, -1 and 1.0, differ from the expected values, so
    // an entry that was never written cannot pass.
    int on = -1;
    lumivex::CRegistry::Read("Gamma", "Gray", 1.0, &stored);
    lumivex::CRegistry::Read("Gamma", "ON", -1, &on, lumivex::CRegistry::TYPE_BOOL);
    EXPECT_EQ(stored, 0.5);
    EXPECT_EQ(on, 1);
    // Cancel: the saved set comes back over what was shown.
    m.SetValue(GammaModel::kGrey, -50);
    // Changes the set for display only. The registry still holds 0.5, which is what Cancel loads.
    m.Calc(set);
    EXPECT_EQ(set.GetGamma(), 2.0);
    GammaModel::Cancel(set);
    EXPECT_EQ(set.GetGamma(), 0.5);
    // Off at OK: only the flag is saved; the object is reset before the
    // dialog's values go back in.
    m.on = 0;
    m.SetMode(GammaModel::kBlack, set);
    // Has to follow SetMode, which would overwrite these values with those of the set.
    m.colours = {40, 40, 40};  // never computed into the set
    m.SetValue(GammaModel::kGrey, 0);
    m.Accept(set);
    lumivex::CRegistry::Read("Gamma", "Gray", 1.0, &stored);
    lumivex::CRegistry::Read("Gamma", "ON", -1, &on, lumivex::CRegistry::TYPE_BOOL);
    // Still the gamma from the first OK: the 0 on the slider, a gamma of 1, went into the object
    // but not into the registry.
    EXPECT_EQ(stored, 0.5);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(set.GetState(), 0);
    EXPECT_EQ(set.GetGamma(), 1.0);
    double bk = 0, bg = 0, bb = 0;
    set.GetBlack(bk, bg, bb);
    EXPECT_EQ(bk, 40.0);
    (void)lumivex::CRegistry::RemoveRegKey("Gamma");
}

}  // namespace
