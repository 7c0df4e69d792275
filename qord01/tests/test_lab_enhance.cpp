// The Lab colour adjustment dialogs' model and window-less host: the value
// rules, script line, display text and read-back forms, the chroma
// histograms' geometry against a numpy model (the empty and the flat cases
// included), and the replay against the operation called directly on the
// Lab image, with the refusal of a grey target.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/LabEnhanceModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::LabEnhanceHost;
using lumivex::dlg::LabEnhanceModel;
using F = LabEnhanceModel::Factor;

// Equal arguments give equal pixels, because the generator is seeded anew on each call; the replay
// test uses this to get two matching images. The manager is static and shared by all of them.
std::shared_ptr<CZylImage> Image(int planes, unsigned seed) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 20, 14, planes, 1.0, 0.0, 1);
    std::mt19937 rng(seed);
    // Values from 50 to 900 stay inside the level range of 0 to 1000 set below, so no sample sits
    // at or beyond a level.
    std::uniform_real_distribution<double> d(50.0, 900.0);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 20; ++x) image->SetPixelGrayRaw(x, y, float(d(rng)), p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 1000.0);
    return image;
}

TEST(LabEnhanceModel, ValueRulesScriptLineAndReadBack) {
    LabEnhanceModel m;
    // Typed factors are held to 0 to 2, and the slider counts hundredths, so the limit of 2 stands
    // at position 200.
    m.OnEdit(F::kRed, 2.5);
    EXPECT_EQ(m.factor[F::kRed], 2.0);
    EXPECT_EQ(LabEnhanceModel::SliderPos(m.factor[F::kRed]), 200);
    m.OnEdit(F::kGreen, 0.02);
    // One step is 0.05, so going down from 0.02 would give -0.03 without the lower limit. A delta
    // of 0 steps up, as the next call shows.
    m.OnSpin(F::kGreen, 1);  // down, held at 0
    EXPECT_EQ(m.factor[F::kGreen], 0.0);
    m.OnSpin(F::kGreen, 0);
    EXPECT_DOUBLE_EQ(m.factor[F::kGreen], 0.05);
    // The slider position is cut, not rounded: 99.9 becomes 99.
    EXPECT_EQ(LabEnhanceModel::SliderPos(0.999), 99);
    m.OnSlider(F::kYellow, 37);
    EXPECT_DOUBLE_EQ(m.factor[F::kYellow], 0.37);
    m.OnSlider(F::kBlue, 150);
    EXPECT_EQ(m.ScriptLine(), "Lab R=2 G=0.05 B=1.5 Y=0.37");
    EXPECT_EQ(LabEnhanceModel::ScriptToCmd("Lab R=0.5 G=1 B=1 Y=1"), "Lab色彩調整 赤=0.5 緑=1 青=1 黄=1");

    LabEnhanceModel s;
    // Factors missing from the line become 1, and keys are matched in any case.
    s.SetScriptParam(" r=0.5");
    EXPECT_EQ(s.ScriptLine(), "Lab R=0.5 G=1 B=1 Y=1");
    // Script values are held to 0 to 2, so 3 becomes 2 and -1 becomes 0. The hue dialog's script
    // form, by contrast, takes values as they come.
    s.SetScriptParam(" R=3 G=-1 B=0.25 y=1.75");
    EXPECT_EQ(s.ScriptLine(), "Lab R=2 G=0 B=0.25 Y=1.75");

    ImageParameters p;
    p.set("ap", 2.5);
    p.set("am", 0.5);
    p.set("bp", -1.0);
    p.set("bm", std::int32_t(1));  // another type reads as 0
    LabEnhanceModel h;
    // Recorded values are not limited: 2.5 and -1 pass through. The keys ap, am, bp and bm come
    // out as R, G, Y and B, so the last two are in the opposite order to the script line.
    h.SetImageParameters(p);
    EXPECT_EQ(h.ScriptLine(), "Lab R=2.5 G=0.5 B=0 Y=-1");
}

TEST(LabEnhanceModel, HistogramGeometryAgainstNumpy) {
    struct Case {
        double factor;
        int w, h;
        std::vector<int> bins;
    };
    std::vector<Case> cases;
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> count(0, 5000);
    std::uniform_int_distribution<int> small(0, 2);
    for (int i = 0; i < 40; ++i) {
        // Factor, width and height all grow with the index, the factor from 0.2 to 2.15, so the
        // cases also go a little past the dialog's limit of 2.
        Case c{0.2 + 0.05 * i, 150 + 7 * i, 40 + i, std::vector<int>(LabEnhanceModel::kBins)};
        // Every ninth case uses counts of 0 to 2 only; the others set about a third of the bins to
        // zero, which puts gaps between filled bins.
        for (int& b : c.bins) b = i % 9 == 0 ? small(rng) : (count(rng) % 3 == 0 ? 0 : count(rng));
        cases.push_back(std::move(c));
    }
    // These two cases have to stay last, because the closing checks find them by their distance
    // from the end.
    cases.push_back({1.0, 250, 60, std::vector<int>(LabEnhanceModel::kBins, 0)});  // empty
    cases.push_back({2.0, 60, 60, std::vector<int>(LabEnhanceModel::kBins, 1)});   // narrower than the grid
    const auto dir = lumivex::test::MakeTempDir("lab-histogram-oracle");
    std::ofstream in(dir / "in.txt");
    // A stream starts with the global locale, which may group digits and write 5000 as 5,000; the
    // classic locale keeps the numbers readable for the Python side.
    in.imbue(std::locale::classic());
    std::vector<std::string> mine;
    for (const Case& c : cases) {
        in << lumivex::dlg::FormatReal("%.17g", c.factor) << ' ' << c.w << ' ' << c.h;
        for (int b : c.bins) in << ' ' << b;
        in << '\n';
        const auto d = LabEnhanceModel::DrawHistogram(c.bins.data(), int(c.bins.size()), c.factor, c.w, c.h);
        std::ostringstream text;
        // Grid and runs are flattened into one line of text, so a single string comparison covers
        // the grid columns, the number of runs and the order of their points.
        text << "grid";
        for (int x : d.grid) text << ' ' << x;
        for (const auto& run : d.runs) {
            text << " | run";
            for (const auto& p : run) text << ' ' << p.x << ',' << p.y;
        }
        mine.push_back(text.str());
    }
    // Closing flushes the buffer; the child process would otherwise read an incomplete file.
    in.close();
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/lab_histogram_oracle.py",
                                 (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, mine[i]) << i;
    }
    // The flat cases draw their grid only.
    EXPECT_EQ(mine[mine.size() - 2], "grid 75 150 225");
    // The grid lines stand 75 apart, so a width of 250 holds three and a width of 60 holds none.
    EXPECT_EQ(mine.back(), "grid");
}

TEST(LabEnhanceHost, ReplayEqualsTheOperationOnTheLabImage) {
    auto image = Image(3, 9);
    auto direct = Image(3, 9);
    LabEnhanceHost host;
    host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " R=1.5 G=0.5 B=2 Y=0.25";
    ASSERT_EQ(host.PreScriptProc(), 1);
    EXPECT_EQ(host.ScriptProc(params), 1);
    EXPECT_EQ(host.AfterScriptProc(), 1);
    // The Lab image is taken from the untouched pixels, before the operation writes its result
    // into the same picture.
    auto lab = direct->MakeLabPlane();
    ASSERT_TRUE(lab);
    // The operation takes its factors as red, green, yellow, blue, while the script line has blue
    // before yellow. That is why 0.25 precedes 2.0 here; swapping them would break the comparison
    // below.
    lumivex::LentImage<CImgLabColorEnhance>(*direct)->Do(lab.get(), 1.5, 0.5, 0.25, 2.0, nullptr, 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(image->GetPixelGrayRaw(x, y, p), direct->GetPixelGrayRaw(x, y, p)) << p << x << y;
    int steps = 0;
    for (const auto& l : lumivex::history_script_lines(image->HistoryNode()))
        steps += l.find("lab_color_adjustment") != std::string::npos;
    EXPECT_EQ(steps, 1);
    const ImageParameters& recorded = image->HistoryNode()->params();
    EXPECT_EQ(recorded.get("ap").get_float64(), 1.5);
    EXPECT_EQ(recorded.get("bp").get_float64(), 0.25);
    EXPECT_EQ(recorded.get("bm").get_float64(), 2.0);
    const auto* row = lumivex::dlg::FindEditDialog("lab_color_adjustment");
    ASSERT_TRUE(row && row->edit);
    // The line rebuilt from the recorded parameters puts blue and yellow back in script order.
    EXPECT_EQ(row->edit(*image, recorded), "Lab R=1.5 G=0.5 B=2 Y=0.25");

    // A grey target is refused without a step.
    auto grey = Image(1, 2);
    LabEnhanceHost refuse;
    refuse.Set(nullptr, grey, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string line = " R=0.5";
    // The preparation still succeeds for a grey picture; the refusal comes from ScriptProc, which
    // returns 0.
    ASSERT_EQ(refuse.PreScriptProc(), 1);
    EXPECT_EQ(refuse.ScriptProc(line), 0);
    // The image may have no history node at all, so the pointer is tested before its name is read.
    EXPECT_FALSE(grey->HistoryNode() && grey->HistoryNode()->name() == "lab_color_adjustment");
}

}  // namespace
