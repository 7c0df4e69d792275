// The auto stretch dialog's model and its window-less host: the texts and
// the measurement and stretch against an independent numpy model, the
// value rules, the read-back forms, the refused replays and the offset of a
// recorded step.
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcst/Services.h"
#include "qord01/AutoStretchModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::AutoStretchModel;
using Check = AutoStretchModel::Check;

// Seventeen significant digits bring a double back unchanged, so the Python side works on exactly
// the value the model holds.
std::string Real17(double v) { return lumivex::dlg::FormatReal("%.17g", v); }

// Width and height differ so that a mix-up of the two changes the results. The height also sets
// where a crop becomes too large: 15 from each side uses up the 30 rows.
constexpr int kW = 40, kH = 30;

// Three colours of known noise over skies of different levels; a star in
// the middle keeps the crop area's statistics apart from the sky's.
std::shared_ptr<CZylImage> Field(int planes, const std::array<double, 3>& noise) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, kW, kH, planes, 1.0, 0.0, 1);
    // The generator starts from the same seed on each call, so two fields made with the same
    // arguments hold the same pixels.
    std::mt19937 rng(17);
    for (int p = 0; p < planes; ++p) {
        std::normal_distribution<double> n(0.0, noise[static_cast<std::size_t>(p)]);
        for (int y = 0; y < kH; ++y) {
            auto* row = reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr));
            for (int x = 0; x < kW; ++x) {
                // The star covers columns 23 to 27 and rows 16 to 20, clear of the 1,1,14,12
                // rectangle the tests measure. A plane with zero noise gets no star and stays
                // flat.
                const bool star =
                    noise[static_cast<std::size_t>(p)] > 0 && std::abs(x - 25) < 3 && std::abs(y - 18) < 3;
                // The skies lie at 100, 130 and 160, and the star adds 400 to its pixels.
                row[x] = float(100.0 + 30.0 * p + n(rng) + (star ? 400.0 : 0.0));
            }
        }
        (void)image->SetLevel(p, 0.0, 1000.0);
    }
    return image;
}

// The order is plane, then row, then column, so pixel (x, y) of plane p sits at p * kW * kH + y *
// kW + x. The raw file for the Python script and the index arithmetic in the tests rely on it.
std::vector<double> Pixels(const CZylImage& image) {
    std::vector<double> v;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) v.push_back(image.GetPixel(x, y, p));
    return v;
}

struct Replayed {
    int done;
    std::vector<std::string> messages;
};

// Runs one recorded step the way a replay does: look the dialog up by name, bind it to the image,
// then call the three script procedures in order. Message texts are collected in r, and the
// handler answers each with 1.
Replayed Replay(const std::shared_ptr<CZylImage>& image, std::string params) {
    Replayed r{0, {}};
    lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
        r.messages.push_back(text);
        return 1;
    });
    const auto* row = lumivex::dlg::FindReplayDialog("autostretch");
    // This has to be an EXPECT with a return of its own below, since gtest's ASSERT macros can be
    // used just in functions that return void.
    EXPECT_TRUE(row);
    if (!row) return r;
    auto host = row->make();
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    if (host->PreScriptProc()) {
        const int done = host->ScriptProc(params);
        // AfterScriptProc stands on the left of the && so that it runs even when ScriptProc has
        // returned 0. After a refusal by PreScriptProc neither is called and done stays 0.
        r.done = host->AfterScriptProc() && done;
    }
    lumivex::SetMessageHandler({});
    return r;
}

TEST(AutoStretchModel, ScriptAndDisplayTextAgainstPython) {
    std::mt19937 rng(3);
    // The ranges run past the model's limits on both sides, 0 to 2.8 for a filter and 0 to 100 for
    // the offset, so clamped values also reach the text.
    std::uniform_real_distribution<double> f(-0.5, 3.2), o(-10, 120);
    std::uniform_int_distribution<int> c(-50, 500);
    const auto dir = lumivex::test::MakeTempDir("stretch-oracle");
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    for (int i = 0; i < 100; ++i) {
        AutoStretchModel m;
        for (int k = 0; k < 3; ++k) {
            // Every third model is set by spins: the remainder keeps the sign of the draw, which
            // gives deltas from -6 to 6. Among the others, each fourth index divides by 1e5, so
            // the texts also have to show very small numbers.
            if (i % 3 == 0)
                m.OnFilterSpin(k, c(rng) % 7);
            else
                m.SetFilter(k, i % 4 == 0 ? f(rng) / 1e5 : f(rng));
        }
        m.SetCrop(c(rng));
        m.SetOffset(i % 5 == 0 ? o(rng) / 1e4 : o(rng));
        m.SetBackground(c(rng), c(rng), c(rng), c(rng));
        // The rectangle is read back from the model because SetBackground raises negative values
        // to 0. The script thus gets clamped numbers, and the comparison is about the text alone.
        const auto b = m.Background();
        in << Real17(m.Filter(0)) << ' ' << Real17(m.Filter(1)) << ' ' << Real17(m.Filter(2));
        for (int v : b) in << ' ' << v;
        in << ' ' << m.Crop() << ' ' << Real17(m.Offset()) << '\n';
        const std::string line = m.ScriptLine();
        rows.push_back(line + "\t" + AutoStretchModel::ScriptToCmd(line));
    }
    // The file must be closed before the child starts, or the last rows could still be in the
    // stream's buffer.
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/auto_stretch_oracle.py",
                                              "text", (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    // Both texts of a row, joined by a tab, are compared as one line. A missing output line stops
    // the test at once.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(row, rows[i]) << i;
    }
}

TEST(AutoStretchModel, ValueRulesAndReadBack) {
    AutoStretchModel m;
    m.SetFilter(0, 3);
    EXPECT_EQ(m.Filter(0), 2.8);
    m.SetFilter(1, -1);
    EXPECT_EQ(m.Filter(1), 0.0);
    // value - delta x step, clamped.
    m.OnFilterSpin(1, -2);
    // The filter step is 0.01, so 0 - (-2) * 0.01 gives 0.02.
    EXPECT_DOUBLE_EQ(m.Filter(1), 0.02);
    m.OnCropSpin(-5);
    // The crop moves by whole pixels: 0 + 5 = 5. The spin of 1000 below would lead to -995 and
    // stops at 0.
    EXPECT_EQ(m.Crop(), 5);
    m.OnCropSpin(1000);
    EXPECT_EQ(m.Crop(), 0);
    m.OnOffsetSpin(-150);
    EXPECT_EQ(m.Offset(), 100.0);
    // Slider positions are cut off, not rounded: 1.239 * 100 = 123.9 gives 123, and 49.9 gives 49.
    EXPECT_EQ(AutoStretchModel::FilterSliderPos(1.239), 123);
    EXPECT_EQ(AutoStretchModel::OffsetSliderPos(49.9), 49);
    m.SetBackground(-3, 2, 10, -1);
    EXPECT_EQ(m.Background(), (std::array<int, 4>{0, 2, 10, 0}));

    const struct {
        const char* params;
        std::array<double, 3> filter;
        std::array<int, 4> bkg;
        int crop;
        double offset;
    } lines[] = {
        {" Filter=1.1,0.9,1.2 Background=1,2,30,20 Crop=4 Offset=25 ", {1.1, 0.9, 1.2}, {1, 2, 30, 20}, 4, 25},
        // A short list leaves 0; keys without case; clamps.
        {" filter=1.5,2 background=5,6 crop=900 offset=-3 ", {1.5, 2, 0}, {5, 6, 0, 0}, 400, 0},
        // No comma: no list at all.
        {" Filter=1.5 Crop=2.9 Offset=150 ", {0, 0, 0}, {0, 0, 0, 0}, 2, 100},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.params);
        // A fresh model holds 1.0 in its filters, as the last check of this test shows. A 0
        // expected below therefore means that the read-back overwrote the default.
        AutoStretchModel s;
        s.SetScriptParam(l.params);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s.Filter(k), l.filter[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(s.Background(), l.bkg);
        // Crop is cut to a whole number and then limited to 0 to 400: 2.9 gives 2 and 900 gives
        // 400. The offset is limited the same way, -3 to 0 and 150 to 100.
        EXPECT_EQ(s.Crop(), l.crop);
        EXPECT_EQ(s.Offset(), l.offset);
    }

    ImageParameters p;
    p.set("background", std::vector<std::int32_t>{1, 2, 3});  // not exactly four: ignored
    p.set("filter_r", 1.25);
    p.set("filter_g", std::int32_t{2});  // another type reads as 0
    p.set("filter_b", 0.5);
    p.set("crop", std::int32_t{7});
    AutoStretchModel h;
    h.SetImageParameters(p);
    EXPECT_EQ(h.Background(), (std::array<int, 4>{}));
    EXPECT_EQ(h.Filter(0), 1.25);
    EXPECT_EQ(h.Filter(1), 0.0);
    EXPECT_EQ(h.Filter(2), 0.5);
    EXPECT_EQ(h.Crop(), 7);

    // The operation's other form sets the values handed to it directly; a
    // short array sets what it holds.
    ImageParameters direct;
    direct.set("filter", std::vector<double>{0.5, 0.6, 0.7});
    direct.set("bg_mean", std::vector<double>{10, 20});
    direct.set("sigma", std::vector<double>{3, 4, 5, 6});
    direct.set("offset", std::vector<double>{1, 2, 3});
    AutoStretchModel d;
    d.SetImageParameters(direct);
    EXPECT_EQ(d.FilterVal(), (std::array<double, 3>{0.5, 0.6, 0.7}));
    // The two values given fill the first two places and the third stays 0, while the fourth value
    // of sigma is dropped.
    EXPECT_EQ(d.BkgMean(), (std::array<double, 3>{10, 20, 0}));
    EXPECT_EQ(d.Sigma(), (std::array<double, 3>{3, 4, 5}));
    EXPECT_EQ(d.OffsetVal(), (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(d.Filter(0), 1.0);  // the fields keep their values
}

TEST(AutoStretchHost, ReplayMeasuresAndStretchesAsNumpy) {
    const std::array<double, 3> noise{4.0, 8.0, 2.0};
    auto image = Field(3, noise);
    const auto dir = lumivex::test::MakeTempDir("stretch-field");
    {
        // The raw file is plain 32-bit floats without a header, so the sizes go to the script as
        // arguments. The inner block closes the stream before the child reads the file.
        std::ofstream raw(dir / "in.raw", std::ios::binary);
        for (double v : Pixels(*image)) {
            const float f = float(v);
            raw.write(reinterpret_cast<const char*>(&f), sizeof f);
        }
    }
    // The rectangle 1,1,14,12, the filters 1.1, 0.9, 1.2 and the offset 30 have to agree with the
    // script line replayed below, or the two sides compute different stretches.
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/auto_stretch_oracle.py", "stretch",
                                 (dir / "in.raw").string(), std::to_string(kW), std::to_string(kH), "3", "1", "1", "14",
                                 "12", "1.1", "0.9", "1.2", "30", (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    out.imbue(std::locale::classic());
    std::vector<double> expect;
    for (double v; out >> v;) expect.push_back(v);
    // Eight numbers come first, of which the test uses the red deviation at 0 and the display
    // levels at 6 and 7. The 3 * 40 * 30 = 3600 pixels follow, so pixel i is expect[8 + i].
    ASSERT_EQ(expect.size(), 8u + 3u * kW * kH);

    const Replayed r = Replay(image, " Filter=1.1,0.9,1.2 Background=1,1,14,12 Crop=3 Offset=30 ");
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(r.messages.empty());
    // A single pair of levels is expected for the three planes; the minimum is checked on the
    // first and the maximum on the last. The extra 1e-9 keeps the tolerance above zero should the
    // expected minimum be near 0.
    EXPECT_NEAR(image->GetLevelMin(0), expect[6], 1e-6 * std::abs(expect[6]) + 1e-9);
    EXPECT_NEAR(image->GetLevelMax(2), expect[7], 1e-6 * std::abs(expect[7]));
    const std::vector<double> got = Pixels(*image);
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], expect[8 + i], 2e-5 * std::abs(expect[8 + i]) + 1e-4) << i;
    // The replay's rectangle is not left on the image.
    EXPECT_FALSE(image->IsValidBkgRect(0));

    const auto head = image->HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "auto_stretch");
    EXPECT_EQ(head->params().get("background").get_int32_array(), (std::vector<std::int32_t>{1, 1, 14, 12}));
    EXPECT_EQ(head->params().get("crop").get_int32(), 3);
    EXPECT_EQ(head->params().get("filter_g").get_float64(), 0.9);
    const std::vector<double> offset = head->params().get("offset").get_float64_array();
    ASSERT_EQ(offset.size(), 3u);
    // 30 % of twice the red deviation, the same for the three colours.
    EXPECT_NEAR(offset[0], 2 * expect[0] * 0.3, 1e-9);
    EXPECT_EQ(offset[2], offset[0]);
}

TEST(AutoStretchHost, ZeroDeviationGivesTheNeutralStretch) {
    // A flat green plane (no star either): gain 1 and no offset, every colour moved onto the
    // red sky level.
    auto image = Field(3, {4.0, 0.0, 2.0});
    // The replay writes into this same image, so the pixels have to be copied first.
    const std::vector<double> before = Pixels(*image);
    const Replayed r = Replay(image, " Filter=2,2,2 Background=1,1,14,12 Crop=0 Offset=50 ");
    ASSERT_TRUE(r.done);
    const std::vector<double> after = Pixels(*image);
    const std::size_t plane = std::size_t(kW) * kH;
    // One green pixel, the sixth of the first row, gives the shift for the whole plane. With gain
    // 1 the loop below must find the same shift everywhere, even though the script line asks for
    // filter 2 and offset 50.
    const double shiftG = after[plane + 5] - before[plane + 5];
    EXPECT_NEAR(shiftG, -30.0, 6.0);  // red sky about 100, green 130
    for (std::size_t i = plane; i < 2 * plane; ++i) ASSERT_NEAR(after[i] - before[i], shiftG, 1e-3) << i;
    // Red is the reference the other colours are moved to, so it must come out as it went in.
    for (std::size_t i = 0; i < plane; ++i) ASSERT_NEAR(after[i], before[i], 1e-3) << i;
    // A gain divided by the zero deviation would show up here as an infinite or NaN level.
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(std::isfinite(image->GetLevelMin(p)) && std::isfinite(image->GetLevelMax(p)));
    const std::vector<double> offset = image->HistoryNode()->params().get("offset").get_float64_array();
    EXPECT_EQ(offset, (std::vector<double>{0, 0, 0}));
}

TEST(AutoStretchHost, RefusedReplaysChangeNothing) {
    // A null message stands for a refusal that says nothing. In the last row the crop would leave
    // 40 - 30 = 10 columns but 30 - 30 = 0 rows.
    const struct {
        int planes;
        const char* params;
        const char* message;
    } cases[] = {
        {1, " Filter=1,1,1 Background=1,1,14,12 ", nullptr},
        {2, " Filter=1,1,1 Background=1,1,14,12 ", nullptr},
        // No σ measured: no rectangle, one inside the cropped border, a crop
        // leaving nothing.
        {3, " Filter=1,1,1 Background=0,0,0,0 ", AutoStretchModel::kNoBackground},
        {3, " Filter=1,1,1 Background=0,0,4,4 Crop=5 ", nullptr},
        {3, " Filter=1,1,1 Background=1,1,14,12 Crop=15 ", AutoStretchModel::kCropTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        SCOPED_TRACE(c.planes);
        auto image = Field(c.planes, {4.0, 8.0, 2.0});
        // The node pointer is kept and compared afterwards, so a step added to the history shows
        // even if the pixels are unchanged.
        const auto head = image->HistoryNode();
        const std::vector<double> pixels = Pixels(*image);
        const Replayed r = Replay(image, c.params);
        EXPECT_FALSE(r.done);
        EXPECT_EQ(Pixels(*image), pixels);
        EXPECT_EQ(image->HistoryNode(), head);
        for (int p = 0; p < c.planes; ++p) {
            // 0 and 1000 are the levels Field sets, so a refused replay must not have rescaled the
            // display either.
            EXPECT_EQ(image->GetLevelMin(p), 0.0);
            EXPECT_EQ(image->GetLevelMax(p), 1000.0);
        }
        if (c.message) {
            // The count is asserted first because the next line reads the first message.
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_EQ(r.messages[0], c.message);
        } else {
            EXPECT_TRUE(r.messages.empty());
        }
    }
}

TEST(AutoStretchModel, ChecksBeforePreviewAndOk) {
    auto grey = Field(1, {4.0, 0, 0});
    auto colour = Field(3, {4.0, 8.0, 2.0});
    AutoStretchModel m;
    // The last argument is true for a preview and false for OK. A one-plane image is turned down
    // before the missing rectangle matters.
    EXPECT_EQ(m.CheckValues(*grey, nullptr, true), Check::NotColour);
    // A preview without a rectangle measures nothing and is not refused
    // with a message; OK is.
    EXPECT_EQ(m.CheckValues(*colour, nullptr, true), Check::NoSky);
    EXPECT_EQ(m.CheckValues(*colour, nullptr, false), Check::NoBackground);
    colour->SetBkgRect(0, CRect{1, 1, 14, 12});
    // The rectangle now exists, so the crop alone is at fault; setting it back to 0 makes the same
    // image pass.
    m.SetCrop(15);
    EXPECT_EQ(m.CheckValues(*colour, nullptr, false), Check::CropTooLarge);
    m.SetCrop(0);
    EXPECT_EQ(m.CheckValues(*colour, nullptr, true), Check::Ok);
    EXPECT_TRUE(m.Measured());
}

TEST(AutoStretchModel, RecordedStepReopensWithItsOffsetPercentage) {
    auto image = Field(3, {4.0, 8.0, 2.0});
    image->SetBkgRect(0, CRect{1, 1, 14, 12});
    // The probe measures the red deviation over the same rectangle, so the offsets recorded below
    // can be built from the very number the model will find.
    AutoStretchModel probe;
    ASSERT_EQ(probe.CheckValues(*image, nullptr, false), Check::Ok);
    const double sigmaR = probe.Sigma()[0];
    for (const double pct : {37.5, 0.0, 250.0}) {
        SCOPED_TRACE(pct);
        ImageParameters p;
        p.set("background", std::vector<std::int32_t>{1, 1, 14, 12});
        p.set("filter_r", 1.0);
        p.set("filter_g", 1.0);
        p.set("filter_b", 1.0);
        p.set("crop", std::int32_t{0});
        // This turns the percentage into the recorded form. With a deviation of 4, 37.5 percent
        // becomes 2 * 4 * 37.5 / 100 = 3.
        const double abs = 2 * sigmaR * pct / 100;
        p.set("offset", std::vector<double>{abs, abs, abs});
        AutoStretchModel m;
        m.SetImageParameters(p);
        ASSERT_EQ(m.CheckValues(*image, nullptr, false), Check::Ok);
        // The percentage can be worked out just after the deviation is measured, so it is read
        // after CheckValues: 3 / (2 * 4) is 37.5 percent again. The 250 case comes back as 100,
        // and the absolute offset is reduced with it.
        EXPECT_NEAR(m.Offset(), std::min(pct, 100.0), 1e-9);
        EXPECT_NEAR(m.OffsetVal()[0], 2 * sigmaR * std::min(pct, 100.0) / 100, 1e-9);
    }
}

}  // namespace
