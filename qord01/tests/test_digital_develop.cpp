// The digital development dialog's model and window-less host: the line
// and its display text against an independent Python model, the read-back
// rules of lines and history steps, and a replayed line against the
// operation's calls made directly.
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/DigitalDevelopModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::DigitalDevelopHost;
using lumivex::dlg::DigitalDevelopModel;
using Array4 = DigitalDevelopModel::Array4;

std::shared_ptr<CZylImage> LevelledImage(int planes) {
    auto image = helpertest::MakeImage(12, 10, planes, helpertest::RandomValues(12 * 10 * std::size_t(planes), 3));
    // Plane 0 shows 0..1000, plane 1 100..300, plane 2 50..850.
    const double mins[3] = {0, 100, 50}, maxs[3] = {1000, 300, 850};
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, mins[p], maxs[p]);
    return image;
}

TEST(DigitalDevelopModel, LineAndDisplayTextAgainstPython) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-50, 5000);
    std::uniform_int_distribution<int> bit(0, 1), m4(0, 3);
    const auto dir = lumivex::test::MakeTempDir("ddp-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    for (int i = 0; i < 160; ++i) {
        DigitalDevelopModel m;
        const int planes = i % 3 == 0 ? 1 : 3;
        const int palette = m4(rng);
        m.develop = bit(rng);
        m.gammaOn = bit(rng);
        m.gammaAfterDDP = bit(rng);
        m.maskR = m4(rng);
        m.maskG = m4(rng);
        m.maskB = m4(rng);
        // Fractions of six and more digits as well as integers.
        m.highLightVal = i % 2 ? std::trunc(d(rng)) : d(rng) / 7.0;
        for (Array4* a : {&m.levelMinCh, &m.levelMaxCh, &m.edgeCh, &m.gammaCh})
            for (double& v : *a) v = i % 4 ? d(rng) / 3.0 : std::trunc(d(rng));
        in << planes << ' ' << palette << ' ' << m.develop << ' ' << m.gammaOn << ' ' << m.gammaAfterDDP << ' '
           << m.maskR << ' ' << m.maskG << ' ' << m.maskB << ' ' << lumivex::dlg::FormatReal("%.17g", m.highLightVal);
        for (const Array4* a : {&m.levelMinCh, &m.levelMaxCh, &m.edgeCh, &m.gammaCh})
            for (double v : *a) in << ' ' << lumivex::dlg::FormatReal("%.17g", v);
        in << '\n';
        const std::string line = m.ScriptLine(planes, palette);
        rows.push_back(line + "\t" + DigitalDevelopModel::ScriptToCmd(line));
    }
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/ddp_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, rows[i]) << i;
    }
}

TEST(DigitalDevelopModel, ReadingLines) {
    struct Case {
        const char* params;
        int planes;
        int channel;
        Array4 mins, maxs;
        int develop;
        double high;
        Array4 edges;
        std::array<int, 3> mask;
        int gammaOn;
        Array4 gammas;
        int after;
    };
    const Array4 g1{1, 1, 1, 1};
    const Case cases[] = {
        // Linked: the colour entries take the target's display levels.
        {" LevelMin=120 LevelMax=3500 HighLight=900 Edge=2.5 RMask=b GMask=s BMask=x Gamma=12 GammaAfterDDP=false",
         3,
         0,
         {120, 0, 100, 50},
         {3500, 1000, 300, 850},
         1,
         900,
         {2.5, 0, 0, 0},
         {2, 3, 2},
         1,
         {10, 1, 1, 1},
         0},
        // One comma makes the line per channel: single levels read as 0,
        // the single highlight is kept, the linked levels are plane 0's.
        {" LevelMin=5 LevelMax=6 HighLight=700 Edge=1,2,3 Gamma=0.01,2,3 GammaAfterDDP=0",
         3,
         1,
         {0, 0, 0, 0},
         {1000, 0, 0, 0},
         1,
         700,
         {0, 1, 2, 3},
         {0, 1, 2},
         1,
         {1, 0.1, 2, 3},
         1},
        // No highlight: development off and the mask back to r, g, b; the
        // "after" switch keeps its value when no gamma is given.
        {" LevelMin=1 LevelMax=2 RMask=s",
         3,
         0,
         {1, 0, 100, 50},
         {2, 1000, 300, 850},
         0,
         0,
         {0, 0, 0, 0},
         {0, 1, 2},
         0,
         g1,
         1},
        // A grey image ignores the mask and reads a list's first number
        // into the linked entry; the others take plane 0's levels.
        {" LevelMin=3,4,5 HighLight=10 Edge=4 RMask=s Gamma=2",
         1,
         1,
         {3, 0, 0, 0},
         {1000, 1000, 1000, 1000},
         1,
         10,
         {4, 0, 0, 0},
         {0, 1, 2},
         1,
         {2, 1, 1, 1},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        auto image = LevelledImage(c.planes);
        DigitalDevelopModel m;
        EXPECT_EQ(m.SetScriptParam(c.params, *image), c.channel);
        EXPECT_EQ(m.channel, c.channel);
        EXPECT_EQ(m.levelMinCh, c.mins);
        EXPECT_EQ(m.levelMaxCh, c.maxs);
        EXPECT_EQ(m.restoreMinCh, c.mins);
        EXPECT_EQ(m.develop, c.develop);
        EXPECT_EQ(m.highLightVal, c.high);
        EXPECT_EQ(m.edgeCh, c.edges);
        EXPECT_EQ(m.mask, c.mask);
        EXPECT_EQ((std::array<int, 3>{m.maskR, m.maskG, m.maskB}), c.mask);
        EXPECT_EQ(m.gammaOn, c.gammaOn);
        EXPECT_EQ(m.gammaCh, c.gammas);
        EXPECT_EQ(m.gammaAfterDDP, c.after);
    }
    EXPECT_EQ(DigitalDevelopModel::GetMask("S", 7), 3);
    EXPECT_EQ(DigitalDevelopModel::GetMask("rg", 7), 7);
}

TEST(DigitalDevelopModel, HistoryParametersBothWays) {
    auto image = LevelledImage(3);
    for (int perChannel : {0, 1})
        for (int develop : {0, 1})
            for (int gammaOn : {0, 1}) {
                SCOPED_TRACE(testing::Message() << perChannel << develop << gammaOn);
                DigitalDevelopModel m;
                m.channel = perChannel ? 2 : 0;
                m.develop = develop;
                m.gammaOn = gammaOn;
                m.gammaAfterDDP = 1;
                m.levelMinCh = {10, 11, 12, 13};
                m.levelMaxCh = {900, 901, 902, 903};
                m.edgeCh = {1.5, 2, 3, 4};
                m.gammaCh = {1.25, 0.5, 0.75, 2};
                m.highLightVal = 950;
                m.maskR = 3, m.maskG = 0, m.maskB = 1;
                const ImageParameters p = m.HistoryParameters();
                EXPECT_EQ(p.get("channel_mask").get_int32_array(), (std::vector<std::int32_t>{3, 0, 1}));
                EXPECT_EQ(p.get("level_min").is_float64_array(), perChannel == 1);
                EXPECT_EQ(p.contains("highlight"), develop == 1);
                EXPECT_EQ(p.contains("edge"), develop == 1);
                EXPECT_EQ(p.contains("post_gamma"), gammaOn == 1);
                EXPECT_EQ(p.contains("gamma"), gammaOn == 1);
                if (perChannel && gammaOn)
                    EXPECT_EQ(p.get("gamma").get_float64_array(), (std::vector<double>{0.5, 0.75, 2}));

                DigitalDevelopModel back;
                // A step with development or gamma off still reads as per
                // channel: its missing parameters are no single values.
                const bool split = perChannel || !develop || !gammaOn;
                EXPECT_EQ(back.SetImageParameters(p, *image), split ? 1 : 0);
                EXPECT_EQ(back.develop, develop);
                EXPECT_EQ(back.gammaOn, gammaOn);
                EXPECT_EQ(back.gammaAfterDDP, gammaOn);
                EXPECT_EQ(back.mask, (std::array<int, 3>{3, 0, 1}));
                if (perChannel) {
                    EXPECT_EQ(back.levelMinCh, (Array4{11, 11, 12, 13}));
                } else {
                    // Green and blue carried through the display levels:
                    // 10 of 0..1000 is 102 of 100..300 and 58 of 50..850.
                    EXPECT_DOUBLE_EQ(back.levelMinCh[2], 102.0);
                    EXPECT_DOUBLE_EQ(back.levelMinCh[3], 58.0);
                }
                EXPECT_EQ(back.highLightVal, develop ? 950 : 0);
                // The histogram range reaches the levels and the highlight.
                EXPECT_EQ(back.histMinCh[1], 0.0);
                EXPECT_EQ(back.histMaxCh[1], develop ? 950.0 : back.levelMaxCh[1]);
            }

    // A two-element level array changes nothing, but marks the step.
    DigitalDevelopModel m;
    m.levelMinCh = {7, 7, 7, 7};
    ImageParameters p;
    p.set("level_min", std::vector<double>{1, 2});
    p.set("level_max", 5.0);
    p.set("highlight", 5.0);
    p.set("edge", 5.0);
    p.set("gamma", 5.0);
    EXPECT_EQ(m.SetImageParameters(p, *image), 1);
    EXPECT_EQ(m.levelMinCh, (Array4{7, 7, 7, 7}));
    EXPECT_EQ(m.gammaAfterDDP, 0);
}

// The operation's sequence for a linked line on a colour image, written out
// from the calls' contracts.
void DirectDevelopment(CZylImage& target, CZylImage& source, double lmin, double lmax, double high, double edge,
                       double gamma, bool after) {
    lumivex::LentImage<CImgFilterSpecial> lent(target);
    auto& op = *lent;
    source.CalcMinMax();
    for (int i = 0; i < 3; ++i) (void)op.SetLevel(i, source.GetLevelMin(i), source.GetLevelMax(i));
    double gammas[3] = {gamma, gamma, gamma};
    double mins[3] = {lmin, 0, 0}, maxs[3] = {lmax, 0, 0}, edges[3] = {edge, edge, edge};
    for (int p = 1; p < 3; ++p) {
        mins[p] = DigitalDevelopModel::Carry(op, lmin, p);
        maxs[p] = DigitalDevelopModel::Carry(op, lmax, p);
    }
    if (!after) op.DigitalDvlpGetLevel(gammas, 1, &source, mins, maxs);
    for (int i = 0; i < 3; ++i) (void)op.SetLevel(i, mins[i], maxs[i]);
    double prep[3] = {gamma, gamma, gamma};
    if (after) prep[0] = prep[1] = prep[2] = 1.0;
    float dmin[3], drange[3], a, mul[3];
    op.DigitalDvlp1(high, 0, edges, 0.0, prep, 1, &source, dmin, drange, a, mul, after ? 1 : 0);
    const int mask[3] = {0, 1, 3};
    if (after)
        op.DigitalDvlpGmAftrDdp(1, gammas, &source, mask, dmin, drange, a, mul, nullptr, 0);
    else
        op.DigitalDvlp2(1, gammas, &source, mask, dmin, drange, a, mul, nullptr, 0);
}

TEST(DigitalDevelopHost, ReplayMatchesTheOperationAndRecordsOneStep) {
    for (bool after : {false, true}) {
        SCOPED_TRACE(after);
        const std::string line = std::string(
                                     " LevelMin=40 LevelMax=700 HighLight=300 Edge=2 RMask=R GMask=G BMask=s "
                                     "Gamma=1.6 GammaAfterDDP=") +
                                 (after ? "True" : "False");
        auto image = LevelledImage(3);
        auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        auto expected = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        DirectDevelopment(*expected, *source, 40, 700, 300, 2, 1.6, after);

        const auto* row = lumivex::dlg::FindReplayDialog("ddp");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->changesPixels);
        auto host = row->make();
        host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::string params = line;
        ASSERT_EQ(host->PreScriptProc(), 1);
        EXPECT_EQ(host->ScriptProc(params), 1);
        EXPECT_EQ(host->AfterScriptProc(), 1);

        for (int p = 0; p < 3; ++p) {
            EXPECT_DOUBLE_EQ(image->GetLevelMin(p), expected->GetLevelMin(p)) << p;
            EXPECT_DOUBLE_EQ(image->GetLevelMax(p), expected->GetLevelMax(p)) << p;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ(image->GetPixel(x, y, p), expected->GetPixel(x, y, p)) << x << ',' << y << ',' << p;
        }
        const auto head = image->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "digital_development_misc");
        EXPECT_EQ(head->params().get("level_min").get_float64(), 40.0);
        EXPECT_EQ(head->params().get("gamma").get_float64(), 1.6);
        EXPECT_EQ(head->params().get("post_gamma").get_bool(), after);
        EXPECT_EQ(head->params().get("channel_mask").get_int32_array(), (std::vector<std::int32_t>{0, 1, 3}));
        // One step: the node before it is the image's origin.
        for (const auto& dep : head->depends()) EXPECT_NE(dep->name(), "digital_development_misc");

        // Editing that step gives the line back.
        const auto* edit = lumivex::dlg::FindEditDialog("digital_development_misc");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->edit(*image, head->params()), "DDP" + line.substr(0, line.size()));
    }
}

}  // namespace

namespace {

TEST(DigitalDevelopModel, WindowValueRules) {
    auto image = LevelledImage(3);
    DigitalDevelopModel m;
    m.OpenInteractive(*image, 0);
    EXPECT_EQ(m.develop, 1);
    EXPECT_EQ(m.histMaxCh, (Array4{2000, 2000, 500, 1650}));
    EXPECT_EQ(m.highLightVal, 1000);

    // Linked level minimum 100: R 100, G 120 of 100..300; without the
    // seamless carry only the linked entry changes.
    m.levelMin = 100;
    m.StoreShown(*image, DigitalDevelopModel::Linked::LevelMin, true);
    EXPECT_EQ(m.levelMinCh[1], 100);
    EXPECT_DOUBLE_EQ(m.levelMinCh[2], 120);
    m.edge = 2.5;
    m.StoreShown(*image, DigitalDevelopModel::Linked::Edge, true);
    EXPECT_EQ(m.edgeCh, (Array4{2.5, 2.5, 2.5, 2.5}));
    m.levelMin = 300;
    m.StoreShown(*image, DigitalDevelopModel::Linked::LevelMin, false);
    EXPECT_EQ(m.levelMinCh[0], 300);
    EXPECT_EQ(m.levelMinCh[1], 100);
    // The gamma switched off puts 1.0 in force for the channel.
    m.gamma = 2.0;
    m.gammaOn = 0;
    m.StoreShown(*image, DigitalDevelopModel::Linked::Gamma, false);
    EXPECT_EQ(m.gammaCh[0], 1.0);

    // Zoom around levels 200..400 in 0..1000, then out from 0..1000.
    m.histMin = 0, m.histMax = 1000, m.levelMin = 200, m.levelMax = 400, m.highLight = 300;
    EXPECT_TRUE(m.CanZoomIn());
    m.ZoomIn();
    EXPECT_EQ(m.histMin, 50);
    EXPECT_EQ(m.histMax, 550);
    EXPECT_EQ(m.histMinCh[0], 50);
    m.histMin = 0, m.histMax = 1000;
    m.ZoomOut();
    EXPECT_EQ(m.histMin, -200);
    EXPECT_EQ(m.histMax, 1200);
    // A highlight beyond the levels keeps the zoom-in open longer.
    m.histMin = 0, m.histMax = 500, m.levelMin = 0, m.levelMax = 400, m.highLight = 600;
    EXPECT_FALSE(m.CanZoomIn());
    EXPECT_TRUE(m.CanZoomOut(256));
    m.levelMax = 10;
    EXPECT_FALSE(m.CanZoomOut(256));

    // The gamma slider of the two modes; the after-development ends read
    // exactly 0.8 and 2.5.
    struct Slide {
        int pos;
        bool after;
        double gamma;
    };
    for (const Slide& s : {Slide{1500, true, 2.5}, Slide{-1500, true, 0.8}, Slide{750, true, 1.75}, Slide{0, true, 1.0},
                           Slide{1000, false, 10.0}, Slide{-1000, false, 0.1}, Slide{301, false, 1.999}}) {
        EXPECT_DOUBLE_EQ(DigitalDevelopModel::GammaFromSlider(s.pos, s.after), s.gamma) << s.pos << s.after;
    }
    EXPECT_EQ(DigitalDevelopModel::GammaSliderPos(2.5, true), 1500);
    EXPECT_EQ(DigitalDevelopModel::GammaSliderPos(0.8, true), -1500);
    EXPECT_EQ(DigitalDevelopModel::GammaSliderPos(10.0, false), 1000);

    // The spins: a delta below 1 raises; the after-development steps stop
    // at 1.0 from either side.
    EXPECT_DOUBLE_EQ(DigitalDevelopModel::GammaSpin(0.995, 0, true), 1.0);
    EXPECT_DOUBLE_EQ(DigitalDevelopModel::GammaSpin(1.0, -1, true), 1.1);
    EXPECT_DOUBLE_EQ(DigitalDevelopModel::GammaSpin(1.05, 1, true), 1.0);
    EXPECT_DOUBLE_EQ(DigitalDevelopModel::GammaSpin(1.0, 1, true), 0.99);
    EXPECT_DOUBLE_EQ(DigitalDevelopModel::GammaSpin(10.0, 0, false), 10.0);
    EXPECT_DOUBLE_EQ(DigitalDevelopModel::GammaSpin(0.1, 2, true), 0.1);

    // OK's checks in their order.
    m.levelMin = 5, m.levelMax = 5, m.gamma = 20, m.edge = 40;
    EXPECT_EQ(m.CheckValues(), DigitalDevelopModel::kLevelsCrossed);
    m.levelMax = 6;
    EXPECT_EQ(m.CheckValues(), DigitalDevelopModel::kGammaOutOfRange);
    m.gamma = 10;
    EXPECT_EQ(m.CheckValues(), DigitalDevelopModel::kEdgeOutOfRange);
    m.edge = 30;
    EXPECT_EQ(m.CheckValues(), 0);

    // A grey image stays on the linked channel.
    auto grey = LevelledImage(1);
    DigitalDevelopModel g;
    g.OpenInteractive(*grey, 2);
    EXPECT_EQ(g.channel, 0);
}

}  // namespace
