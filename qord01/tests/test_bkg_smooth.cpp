// The background smoothing dialog's model and window-less host: the line
// and its display text, and the values a line gives back, against an
// independent Python model; the history parameters in both directions;
// the settings' value names; a replayed line against the operation called
// directly.
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/BkgSmoothModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::BkgSmoothModel;
using Array4 = BkgSmoothModel::Array4;

// Builds a 12 by 10 test image with a display range set on each plane. The seed fixes the pixel
// values. At most three planes may be asked for, because the level tables hold three entries.
std::shared_ptr<CZylImage> LevelledImage(int planes, std::uint32_t seed = 3) {
    auto image =
        helpertest::MakeImage(12, 10, planes, helpertest::RandomValues(12 * 10 * std::size_t(planes), seed, 0, 1100));
    // Plane 0 shows 0..1000, plane 1 100..300, plane 2 50..850.
    const double mins[3] = {0, 100, 50}, maxs[3] = {1000, 300, 850};
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, mins[p], maxs[p]);
    return image;
}

// Writes the input to a file in a temporary directory, runs the Python model on it in the given
// mode and returns the lines of its output file. The caller must check the number of rows before
// indexing into them.
std::vector<std::string> RunOracle(const char* mode, const std::string& input) {
    const auto dir = lumivex::test::MakeTempDir(std::string("bkg-oracle-") + mode);
    {
        // The stream lives in its own block so that it is flushed and closed before the child
        // process opens the file.
        std::ofstream in(dir / "in.txt");
        in << input;
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/bkg_smooth_oracle.py",
                                              mode, (dir / "in.txt").string(), (dir / "out.txt").string()});
    // An EXPECT is used because a fatal assertion cannot leave a function that returns a value.
    // After a failed run the caller's check of the row count is what stops the test.
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> rows;
    for (std::string row; std::getline(out, row);) rows.push_back(row);
    return rows;
}

TEST(BkgSmoothModel, LineAndDisplayTextAgainstPython) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-20, 300);
    std::uniform_int_distribution<int> m4(0, 3);
    std::ostringstream in;
    // The classic locale keeps digit grouping and foreign decimal signs out of the numbers the
    // Python side parses.
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    for (int i = 0; i < 120; ++i) {
        BkgSmoothModel m;
        // Every third model is written for a grey image, the others for three planes. The palette
        // is drawn independently, so both kinds meet palettes 0 to 3.
        const int planes = i % 3 == 0 ? 1 : 3;
        const int palette = m4(rng);
        in << planes << ' ' << palette;
        // Fractions of six and more digits as well as integers.
        for (Array4* a : {&m.maxLevelCh, &m.bufCh, &m.strengthCh})
            for (double& v : *a) {
                // Odd rounds give whole numbers from -20 up to 299, even rounds fractions from
                // about -2.9 to 42.9. Strengths below 0 and above 50 therefore reach ScriptLine as
                // well. The %.17g text gives Python exactly the same double.
                v = i % 2 ? std::trunc(d(rng)) : d(rng) / 7.0;
                in << ' ' << lumivex::dlg::FormatReal("%.17g", v);
            }
        in << '\n';
        const std::string line = m.ScriptLine(planes, palette);
        // The display text is made from the finished line, not from the model, so one row checks
        // both steps.
        rows.push_back(line + "\t" + BkgSmoothModel::ScriptToCmd(line));
    }
    const auto want = RunOracle("line", in.str());
    ASSERT_EQ(want.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], want[i]) << i;
}

TEST(BkgSmoothModel, ReadingLinesAgainstPython) {
    const char* const lines[] = {
        // The worked case: 128 of 0..1000 is 502; the weight is limited.
        " Threshold=128 Margin=10 Weight=70",
        " Threshold=12.5 Margin=3.25 Weight=-2",
        // Above and below the display range.
        " Threshold=400 Margin=0 Weight=50",
        " Threshold=-30 Weight=1.5",
        // Nothing given reads as 0.
        "",
        " Threshold=abc Margin=x",
        // Per channel: a comma anywhere; a margin without one reads 0.
        " Threshold=10,128,300 Margin=5,6,7 Weight=1,2,60",
        " Threshold=100,200,250 Margin=4 Weight=3,4,5",
        " Threshold=255,0 Margin=1,2,3,4 Weight=9",
        " Threshold=-5,20.75,77 Margin=,8,9 Weight=0.5,0.25,80",
    };
    // Each pair is the low bound and the width, not the high bound: {100, 200} becomes the display
    // range 100..300 in SetLevel below.
    const double levels[3][2] = {{0, 1000}, {100, 200}, {50, 800}};
    // Only plane 0 differs from the first table. Its range is -200..3800, so a level has to be
    // converted with a low bound that is neither zero nor positive.
    const double other[3][2] = {{-200, 4000}, {100, 200}, {50, 800}};
    std::ostringstream in;
    in.imbue(std::locale::classic());
    std::vector<std::vector<double>> got;
    for (int planes : {1, 3})
        for (const auto* lv : {levels, other})
            for (const char* line : lines) {
                auto image = LevelledImage(planes);
                for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, lv[p][0], lv[p][0] + lv[p][1]);
                in << planes;
                // All three pairs are written even for a grey image, so the row layout stays
                // fixed. The tab marks where the script line starts, since that line holds spaces
                // itself.
                for (int p = 0; p < 3; ++p) in << ' ' << lv[p][0] << ' ' << lv[p][1];
                in << '\t' << line << '\n';
                BkgSmoothModel m;
                const int channel = m.SetScriptParam(line, *image);
                // A row is 17 numbers: the channel, then four entries each of the maximum, its
                // level, the margin and the strength. The Python output is read back in this same
                // order.
                std::vector<double> row{double(channel)};
                for (const Array4* a : {&m.maxCh, &m.maxLevelCh, &m.bufCh, &m.strengthCh})
                    row.insert(row.end(), a->begin(), a->end());
                got.push_back(row);
                EXPECT_EQ(channel, m.channel);
                // The bounds the histogram returns to are the display
                // levels, whatever the line held.
                for (int c = 0; c < 4; ++c) {
                    // Entry 0 stands for all channels and takes its bounds from plane 0. Entries 1
                    // to 3 belong to planes 0 to 2, so c = 3 gives p = 2. On a grey image all four
                    // entries use plane 0.
                    const int p = planes > 2 && c > 0 ? c - 1 : 0;
                    EXPECT_EQ(m.rangeLowCh[std::size_t(c)], lv[p][0]) << line;
                    EXPECT_EQ(m.rangeHighCh[std::size_t(c)], lv[p][0] + lv[p][1]) << line;
                }
            }
    const auto want = RunOracle("read", in.str());
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::istringstream row(want[i]);
        row.imbue(std::locale::classic());
        for (std::size_t k = 0; k < got[i].size(); ++k) {
            double v = 0;
            row >> v;
            // The comparison is exact, with no tolerance, so the model and Python must agree on
            // the order of rounding and limiting too.
            EXPECT_EQ(got[i][k], v) << "row " << i << " value " << k;
        }
    }
}

TEST(BkgSmoothModel, HistoryParametersBothWays) {
    BkgSmoothModel m;
    m.maxCh = {500, 10, 20, 30};
    m.bufCh = {5, 1, 2, 3};
    // 60 and -1 lie outside the strength limits of 0 to 50 on purpose, to show that
    // HistoryParameters limits what it records.
    m.strengthCh = {7, 60, -1, 4};
    struct Case {
        int channel, planes;
        bool arrays;
    };
    // Arrays are expected only when a single channel is selected on a colour image. The other two
    // cases record plain numbers, one for each value.
    for (const Case& c : {Case{0, 3, false}, Case{2, 3, true}, Case{1, 1, false}}) {
        m.channel = c.channel;
        const ImageParameters p = m.HistoryParameters(c.planes);
        ASSERT_EQ(p.get("max").is_float64_array(), c.arrays) << c.channel << c.planes;
        // A fresh model is filled each time, so that its values come from the parameters and not
        // from the model that wrote them.
        BkgSmoothModel back;
        back.SetImageParameters(p);
        if (c.arrays) {
            EXPECT_EQ(p.get("max").get_float64_array(), (std::vector<double>{10, 20, 30}));
            // The array holds entries 1 to 3 only, with 60 cut to 50 and -1 raised to 0. The
            // all-channel strength 7 is not recorded in this form.
            EXPECT_EQ(p.get("strength").get_float64_array(), (std::vector<double>{50, 0, 4}));
            // Channel 2 was selected when the parameters were written, but the arrays do not say
            // so. Reading arrays selects channel 1, and the all-channel entry comes back as 0.
            EXPECT_EQ(back.channel, 1);
            EXPECT_EQ(back.maxCh, (Array4{0, 10, 20, 30}));
            EXPECT_EQ(back.bufCh, (Array4{0, 1, 2, 3}));
            EXPECT_EQ(back.strengthCh, (Array4{0, 50, 0, 4}));
        } else {
            // A grey image records the all-channel entry even with a
            // channel selected.
            EXPECT_EQ(p.get("max").get_float64(), 500);
            EXPECT_EQ(p.get("buff").get_float64(), 5);
            EXPECT_EQ(p.get("strength").get_float64(), 7);
            EXPECT_EQ(back.channel, 0);
            EXPECT_EQ(back.maxCh, (Array4{500, 0, 0, 0}));
            EXPECT_EQ(back.strengthCh, (Array4{7, 0, 0, 0}));
        }
    }
    // Short arrays and missing parameters read as 0.
    ImageParameters shortp;
    shortp.set("max", std::vector<double>{8});
    // The maximum is an array here but the margin is a plain number. The margin is then not spread
    // over the channels: all its entries read as 0.
    shortp.set("buff", 3.0);
    BkgSmoothModel s;
    s.SetImageParameters(shortp);
    EXPECT_EQ(s.channel, 1);
    EXPECT_EQ(s.maxCh, (Array4{0, 8, 0, 0}));
    EXPECT_EQ(s.bufCh, (Array4{}));
    BkgSmoothModel e;
    e.SetImageParameters(ImageParameters{});
    EXPECT_EQ(e.channel, 0);
    EXPECT_EQ(e.maxCh, (Array4{}));
}

TEST(BkgSmoothModel, SettingsByChannelSuffix) {
    (void)lumivex::CRegistry::RemoveRegKey("Dialog\\BkgSmooth");
    BkgSmoothModel m;
    m.maxLevelCh = {10, 11, 12, 13};
    m.bufCh = {1, 2, 3, 4};
    m.strengthCh = {0.5, 1.5, 2.5, 3.5};
    // Argument 1 stores the values and argument 0 loads them, as the second model does further
    // down.
    m.UpdateRegistry(1);
    // The start value -1 is neither the default 0 nor a stored value, so a read that leaves the
    // variable untouched shows up.
    double v = -1;
    lumivex::CRegistry::UpdateReg("Dialog\\BkgSmooth", "R_R", 0.0, v, 0);
    EXPECT_EQ(v, 1.5);
    lumivex::CRegistry::UpdateReg("Dialog\\BkgSmooth", "Max_RGB", 0.0, v, 0);
    EXPECT_EQ(v, 10);
    lumivex::CRegistry::UpdateReg("Dialog\\BkgSmooth", "Buf_G", 0.0, v, 0);
    EXPECT_EQ(v, 3);
    // This model starts without the values above, so equal arrays prove that all twelve went
    // through the settings.
    BkgSmoothModel back;
    back.UpdateRegistry(0);
    EXPECT_EQ(back.maxLevelCh, m.maxLevelCh);
    EXPECT_EQ(back.bufCh, m.bufCh);
    EXPECT_EQ(back.strengthCh, m.strengthCh);
}

TEST(BkgSmoothHost, ReplayMatchesTheOperationAndRecordsOneStep) {
    struct Case {
        const char* line;
        double max[3], buff[3], strength[3];
        bool arrays;
    };
    // 40 of 0..1000 is 157 (+0.5, cut); per channel floor(t / 255 * 1000)
    // within each plane's display range: 78 rises to 100 on 100..300.
    const Case cases[] = {
        {" Threshold=40 Margin=12 Weight=1.5", {157, 157, 157}, {12, 12, 12}, {1.5, 1.5, 1.5}, false},
        {" Threshold=40,20,200 Margin=0,30,5 Weight=2,0,50", {156, 100, 784}, {0, 30, 5}, {2, 0, 50}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto image = LevelledImage(3);
        // Both copies are taken before anything is smoothed. One is the unchanged source of the
        // direct call and the other receives its result, while the host works on the image itself.
        auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        auto expected = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        lumivex::LentImage<CImgFilterMisc>(*expected)->BkgSmooth(c.max, c.buff, 0, c.strength, 0.0, source.get(),
                                                                 nullptr, 0);

        const auto* row = lumivex::dlg::FindReplayDialog("bgsmooth");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->changesPixels);
        auto host = row->make();
        host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::string params = c.line;
        // The three calls must run in this order, after Set has handed over the image. The pixels
        // and the history are compared only once the last has returned.
        ASSERT_EQ(host->PreScriptProc(), 1);
        EXPECT_EQ(host->ScriptProc(params), 1);
        EXPECT_EQ(host->AfterScriptProc(), 1);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ(image->GetPixel(x, y, p), expected->GetPixel(x, y, p)) << x << ',' << y << ',' << p;

        const auto head = image->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "background_smoothing");
        if (c.arrays) {
            EXPECT_EQ(head->params().get("max").get_float64_array(), std::vector<double>(c.max, c.max + 3));
            EXPECT_EQ(head->params().get("strength").get_float64_array(),
                      std::vector<double>(c.strength, c.strength + 3));
        } else {
            EXPECT_EQ(head->params().get("max").get_float64(), c.max[0]);
            EXPECT_EQ(head->params().get("buff").get_float64(), c.buff[0]);
        }
        // The replay must add a single step, so the node before the head must not be another
        // background smoothing.
        for (const auto& dep : head->depends()) EXPECT_NE(dep->name(), "background_smoothing");

        // The linked line is recorded again as it came; without a document
        // there is no palette to show one channel.
        EXPECT_EQ(static_cast<lumivex::dlg::BkgSmoothHost&>(*host).Model().channel, c.arrays ? 1 : 0);
        if (!c.arrays) {
            EXPECT_EQ(host->SetCmd(), 1);
            EXPECT_EQ(host->GetScript(), std::string("BgSmooth") + c.line);
        }
    }
}

}  // namespace

namespace {

TEST(BkgSmoothModel, WindowValueRules) {
    // A fresh opening with nothing stored on display levels 1000..5000
    // starts at level 0, the maximum 1000.
    auto image = helpertest::MakeImage(20, 10, 1, helpertest::RandomValues(200, 4, 900, 6000));
    (void)image->SetLevel(0, 1000, 5000);
    BkgSmoothModel m;
    // The requested channel 2 is not kept on a grey image: the model falls back to channel 0. The
    // colour image below does keep it.
    m.Initialise(*image, 2);
    m.MeasureData(*image);
    const auto [lo, hi] = image->GetMinMax(0);
    EXPECT_EQ(m.channel, 0);
    EXPECT_EQ(m.max, 1000);
    EXPECT_EQ(m.buf, 0);
    EXPECT_EQ(m.strength, 0);
    EXPECT_EQ(m.dataMin, int(std::trunc(lo)));
    // The lower data bound is cut but the upper one is rounded, so a maximum of 5000.7 would give
    // 5001.
    EXPECT_EQ(m.dataMax, int(std::trunc(hi + 0.5)));

    // The thumb in the middle of 200 bins over 1000..5000: 3000, cut to
    // the decimals of the step 20.
    EXPECT_EQ(m.PosToValue(100, 200), 3000);
    // 33 of 200 bins over a width of 4000 is 660, added to the low bound 1000.
    EXPECT_EQ(m.PosToValue(33, 200), 1660);
    EXPECT_EQ(m.ValueToPos(3000, 200), 100);

    // Above the pixel maximum + 0.5 nothing changes.
    m.max = m.dataMax + 1;
    EXPECT_FALSE(m.TakeMax(*image, 0));
    EXPECT_EQ(m.maxCh[0], 1000);
    // Below the low bound widens the histogram; its level on plane 0.
    m.max = std::max(m.dataMin, 950);
    ASSERT_TRUE(m.TakeMax(*image, 0));
    EXPECT_EQ(m.histLow, m.max);
    EXPECT_EQ(m.histLowCh[0], m.max);
    // With a maximum of 950 the level is (950 - 1000) / 4000 * 255 = -3.1875. Levels below 0 are
    // kept, not limited.
    EXPECT_DOUBLE_EQ(m.maxLevelCh[0], (m.max - 1000) / 4000 * 255);
    // A later maximum above the display minimum brings the bound back.
    m.max = 2000;
    ASSERT_TRUE(m.TakeMax(*image, 0));
    EXPECT_EQ(m.histLow, 1000);
    EXPECT_EQ(m.histHigh, 5000);
    EXPECT_EQ(m.maxCh[0], 2000);
    EXPECT_DOUBLE_EQ(m.maxLevel, 63.75);

    // Strength limited where it enters.
    m.strength = 80;
    m.TakeStrength(0);
    EXPECT_EQ(m.strengthCh[0], 50);

    // A colour opening takes the stored levels per channel within each
    // plane's display range.
    auto colour = LevelledImage(3);
    BkgSmoothModel c;
    c.maxLevelCh = {255, 10, 51, 255};
    c.Initialise(*colour, 2);
    EXPECT_EQ(c.channel, 2);
    // Levels are scaled over 0..1000 and then held within the plane's own range: 10 gives 39.2,
    // cut to 39; 51 gives 200, inside 100..300; 255 gives 1000, limited to 850 on plane 2.
    EXPECT_EQ(c.maxCh, (Array4{1000, 39, 200, 850}));
    EXPECT_EQ(c.max, 200);
    EXPECT_EQ(c.histLow, 100);
    EXPECT_EQ(c.histHigh, 300);
}

}  // namespace
