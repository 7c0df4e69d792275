// The self-flat dialog's model and window-less host: the range, zoom and
// fraction rules, the script and history read-back, the eyedropper level,
// a constant and a very large image, a replayed line against the operation
// called directly, the history step only on success, and images too small
// to bin.
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcst/Services.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/SelfFlatModel.h"
#include "qorimg/ImgSelfFlat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::SelfFlatModel;

// A vignetted sky: brighter in the middle, with a few stars.
std::shared_ptr<CZylImage> Vignetted(int w, int h, int planes, double lo, double hi) {
    std::vector<float> v;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double u = (x - w / 2.0) / w, t = (y - h / 2.0) / h;
                double s = 1000.0 * (1.0 - 0.6 * (u * u + t * t)) + 30 * p;
                if ((x * 7 + y * 13) % 97 == 0) s += 3000;
                v.push_back(float(s));
            }
    auto image = helpertest::MakeImage(w, h, planes, v);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, lo + 10 * p, hi - 5 * p);
    return image;
}

std::vector<float> Values(const CZylImage& image) {
    std::vector<float> v;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) v.push_back(image.GetPixelGrayRaw(x, y, p));
    return v;
}

TEST(SelfFlatModel, OpeningRangesAndFractions) {
    struct Row {
        double lo, hi;
        double histLow, histHigh, midpoint, levelFraction;
    };
    // low = min - 0.12 (max - min); high = max + 0.12 (max - low).
    const Row rows[] = {
        {0, 1000, -120, 1134.4, 500, 0.5},
        {100, 300, 76, 326.88, 200, 0.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lo);
        auto image = Vignetted(20, 16, 1, r.lo, r.hi);
        (void)image->SetLevel(0, r.lo, r.hi);
        SelfFlatModel m;
        m.radius = 55;
        m.Open(*image, true);
        EXPECT_NEAR(m.histLow, r.histLow, 1e-9);
        EXPECT_NEAR(m.histHigh, r.histHigh, 1e-9);
        EXPECT_DOUBLE_EQ(m.midpoint, r.midpoint);
        EXPECT_EQ(m.levelHigh, r.midpoint);
        EXPECT_EQ(m.radius, 20);
        double rf = -1, lf = -1;
        m.GetParamForImgSelfFlat(&rf, &lf);
        EXPECT_DOUBLE_EQ(rf, 0.2);
        EXPECT_DOUBLE_EQ(lf, r.levelFraction);
        m.histWidth = 256;
        for (int pos : {0, 17, 128, 256}) {
            const double v = m.PosToValue(pos);
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_NEAR(m.ValueToPos(v), pos, 1) << pos;
        }
        // A script opening keeps the script's values.
        SelfFlatModel s;
        s.radius = 33;
        s.levelHigh = 42;
        s.Open(*image, false);
        EXPECT_EQ(s.radius, 33);
        EXPECT_EQ(s.levelHigh, 42);
    }
}

TEST(SelfFlatModel, EqualLevelsStayFinite) {
    // The image keeps a unit range for equal levels; the rules hold without
    // it as well: one unit around the value, fraction 1.
    double lo = 0, hi = 0;
    SelfFlatModel::HistRange(700, 700, lo, hi);
    EXPECT_EQ(lo, 699.5);
    EXPECT_EQ(hi, 700.5);
    SelfFlatModel m;
    m.overallMin = m.overallMax = m.levelHigh = 700;
    double lf = 0;
    m.GetParamForImgSelfFlat(nullptr, &lf);
    EXPECT_EQ(lf, 1.0);
}

TEST(SelfFlatModel, ColourChannelsAndPlane) {
    auto image = Vignetted(20, 16, 3, 0, 1000);
    SelfFlatModel m;
    m.Open(*image, true);
    // Planes at 0..1000, 10..995, 20..990: the overall bounds span them.
    EXPECT_EQ(m.overallMin, 0);
    EXPECT_EQ(m.overallMax, 1000);
    EXPECT_EQ(m.dispMin[2], 10);
    EXPECT_EQ(m.dispMax[3], 990);
    EXPECT_EQ(m.GetPlane(true), -1);
    EXPECT_EQ(m.GetPlane(false), 0);
}

TEST(SelfFlatModel, ValueRulesAndZoom) {
    auto image = Vignetted(20, 16, 1, 0, 1000);
    SelfFlatModel m;
    m.Open(*image, true);
    m.histWidth = 256;
    m.TypeRadius(150);
    EXPECT_EQ(m.radius, 100);
    m.radius = 0;
    m.SpinRadius(1);  // the down arrow
    EXPECT_EQ(m.radius, 0);
    m.SpinRadius(-1);
    EXPECT_EQ(m.radius, 1);
    m.TypeLevelHigh(5000);
    EXPECT_EQ(m.levelHigh, 1000);
    m.TypeLevelHigh(-5);
    EXPECT_EQ(m.levelHigh, 0);
    m.levelHigh = 500;
    m.SpinLevelHigh(-1);
    EXPECT_DOUBLE_EQ(m.levelHigh, 500.1);
    // Only the release of the second thumb moves the level; the right end
    // of a histogram reaching above the maximum gives the maximum.
    EXPECT_FALSE(m.SlideMarker(3, 256));
    EXPECT_DOUBLE_EQ(m.levelHigh, 500.1);
    EXPECT_TRUE(m.SlideMarker(4, 256));
    EXPECT_EQ(m.levelHigh, 1000);
    // Zoom in about LevelHigh 500 over -120..1134.4 (w = 1254.4).
    m.levelHigh = 500;
    m.ZoomIn();
    EXPECT_DOUBLE_EQ(m.histLow, std::min(500 - 1254.4 / 4, 0.0));
    EXPECT_DOUBLE_EQ(m.histHigh, 500 + 1254.4 / 4);
    const double w = m.histHigh - m.histLow, lo = m.histLow, hi = m.histHigh;
    m.ZoomOut();
    EXPECT_DOUBLE_EQ(m.histLow, lo - 0.2 * w);
    EXPECT_DOUBLE_EQ(m.histHigh, hi + 0.2 * w);
    // A level above the range widens it.
    m.levelHigh = 5000;
    EXPECT_TRUE(m.FollowLevel());
    EXPECT_GT(m.histHigh, 5000);
    EXPECT_FALSE(m.FollowLevel());
}

TEST(SelfFlatModel, ScriptLineAndReadBack) {
    SelfFlatModel m;
    m.levelHigh = 100;
    m.radius = 20;
    EXPECT_EQ(m.ScriptLine(), "SelfFlat LevelHigh=100 Radius=20");
    EXPECT_EQ(SelfFlatModel::ScriptToCmd(m.ScriptLine()), "セルフフラット補正 最大値=100 半径=20");
    m.levelHigh = 1234.5678;
    m.radius = 7.25;
    EXPECT_EQ(m.ScriptLine(), "SelfFlat LevelHigh=1234.57 Radius=7.25");

    auto image = Vignetted(20, 16, 1, 100, 900);
    struct Row {
        const char* params;
        double radius, levelHigh;
    };
    const Row rows[] = {
        {"", 20, 500},
        {" LevelHigh=50 Radius=30", 30, 100},
        {" levelhigh=2000 radius=250", 100, 900},
        {" Radius=-3 LevelHigh=640.5", 0, 640.5},
    };
    for (const Row& r : rows) {
        SelfFlatModel s;
        s.SetScriptParam(r.params, *image);
        EXPECT_EQ(s.radius, r.radius) << r.params;
        EXPECT_EQ(s.levelHigh, r.levelHigh) << r.params;
    }

    struct Hist {
        double radius, levelMax;
        double wantRadius, wantLevel;
    };
    const Hist hist[] = {{250, 5000, 100, 5000}, {-1, -20, 0, -20}, {42.5, 321, 42.5, 321}};
    for (const Hist& h : hist) {
        ImageParameters p;
        p.set("radius", h.radius);
        p.set("level_max", h.levelMax);
        SelfFlatModel s;
        s.SetImageParameters(p);
        EXPECT_EQ(s.radius, h.wantRadius);
        EXPECT_EQ(s.levelHigh, h.wantLevel);
        const auto back = s.HistoryParameters();
        EXPECT_EQ(back.get("radius").get_float64(), h.wantRadius);
        EXPECT_EQ(back.get("level_max").get_float64(), h.wantLevel);
    }
}

TEST(SelfFlatModel, EyedropperLevelAndPreviewAmount) {
    // Step 1000 / 10240 ~ 0.098: one decimal.
    EXPECT_EQ(SelfFlatModel::PickedLevel(812.3456, 1000), 812.3);
    // Step 65535 / 10240 ~ 6.4: none.
    EXPECT_EQ(SelfFlatModel::PickedLevel(812.7, 65535), 813);
    // Step 1 / 10240: four decimals.
    EXPECT_EQ(SelfFlatModel::PickedLevel(0.123456, 1), 0.1235);

    // The amount's band (amount x 2000 / width lines) covers the height.
    struct Row {
        int w, h;
    };
    for (const Row r : {Row{1, 1}, Row{640, 480}, Row{6000, 4000}, Row{60000, 60000}, Row{100000, 3}}) {
        const int amount = SelfFlatModel::PreviewAmount(r.w, r.h);
        EXPECT_GT(amount, 0) << r.w;
        EXPECT_GE(std::int64_t(amount) * 2000 / r.w, std::min<std::int64_t>(r.h, 1)) << r.w;
        const std::int64_t formula = std::max<std::int64_t>(128, r.h / 16) * r.w;
        EXPECT_LE(amount, formula) << r.w;
    }
}

TEST(SelfFlatHost, ReplayEqualsTheOperationAndRecordsOneStep) {
    auto image = Vignetted(64, 48, 1, 0, 1500);
    auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    auto expected = std::make_shared<CImgSelfFlat>();
    ASSERT_TRUE(expected->Create(*image));
    // LevelHigh 900 on 0..1500, Radius 30.
    ASSERT_EQ(expected->Do(0.3, 900.0 / 1500.0, source.get(), nullptr), 1);

    const auto* row = lumivex::dlg::FindReplayDialog("selfflat");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->changesPixels);
    auto host = row->make();
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " LevelHigh=900 Radius=30";
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(image->GetPixel(x, y, 0), expected->GetPixel(x, y, 0)) << x << ',' << y;
    const auto head = image->HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "self_flat");
    EXPECT_EQ(head->params().get("radius").get_float64(), 30);
    EXPECT_EQ(head->params().get("level_max").get_float64(), 900);
    for (const auto& dep : head->depends()) EXPECT_NE(dep->name(), "self_flat");
    EXPECT_EQ(host->SetCmd(), 1);
    EXPECT_EQ(host->GetScript(), "SelfFlat LevelHigh=900 Radius=30");
}

TEST(SelfFlatModel, FailedRunLeavesNoStep) {
    auto image = Vignetted(16, 12, 1, 0, 1000);
    const auto before = image->HistoryNode();
    CZylImage empty;
    SelfFlatModel m;
    m.Open(*image, true);
    EXPECT_EQ(m.Final(*image, empty, nullptr), 0);
    EXPECT_EQ(image->HistoryNode(), before);
    EXPECT_EQ(m.MakeFlat(empty), 0);
    EXPECT_FALSE(m.HasFlat());
}

TEST(SelfFlatModel, ConstantAndLargeImages) {
    // A constant image with equal display levels: finite fractions and a
    // working flat.
    auto flat = helpertest::MakeImage(40, 30, 1, std::vector<float>(1200, 700.f));
    (void)flat->SetLevel(0, 700, 700);
    SelfFlatModel m;
    m.Open(*flat, true);
    double rf = 0, lf = 0;
    m.GetParamForImgSelfFlat(&rf, &lf);
    EXPECT_TRUE(std::isfinite(lf));
    EXPECT_GT(m.histHigh, m.histLow);
    EXPECT_EQ(m.MakeFlat(*flat), 1);
    EXPECT_TRUE(std::isfinite(m.FlatMeans()[0]));

    // A large frame: the preview amount stays positive and within its cap.
    auto big = Vignetted(3000, 2000, 1, 0, 4000);
    m.Open(*big, true);
    EXPECT_EQ(m.MakeFlat(*big), 1);
    EXPECT_GT(SelfFlatModel::PreviewAmount(big->GetWidth(), big->GetHeight()), 0);
    auto target = std::make_shared<CZylImage>(*big, CZylImage::ProgressPtr{});
    EXPECT_EQ(m.Final(*target, *big, nullptr), 1);
    ASSERT_TRUE(target->HistoryNode());
    EXPECT_EQ(target->HistoryNode()->name(), "self_flat");
}

// Images smaller than the binning in either direction: OK ends with one
// message that names the size, never the memory message, and the image is
// as it was; the smallest image that bins is flattened.
TEST(SelfFlatHost, ImagesSmallerThanTheBinningSaySo) {
    struct Case {
        int w, h;
    };
    for (const Case& c : {Case{1, 1}, Case{64, 1}, Case{1, 64}, Case{9, 40}, Case{10, 10}}) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        std::vector<std::string> texts;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            texts.push_back(text);
            return 1;
        });
        auto image = Vignetted(c.w, c.h, 1, 0, 1500);
        const std::vector<float> before = Values(*image);
        const auto* row = lumivex::dlg::FindReplayDialog("selfflat");
        ASSERT_NE(row, nullptr);
        auto host = row->make();
        host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        host->OnOK();
        lumivex::SetMessageHandler({});
        if (c.w >= 10 && c.h >= 10) {
            EXPECT_TRUE(texts.empty()) << what << ": " << (texts.empty() ? "" : texts[0]);
            EXPECT_EQ(host->GetError(), 0) << what;
            continue;
        }
        char want[512];
        std::snprintf(want, sizeof want, SelfFlatModel::kTooSmall, c.w, c.h, 10);
        EXPECT_EQ(texts, std::vector<std::string>{want}) << what;
        EXPECT_EQ(host->GetError(), 1) << what;
        EXPECT_EQ(Values(*image), before) << what;
    }
}

}  // namespace
