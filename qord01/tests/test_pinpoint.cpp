// The pinpoint tone-curve dialog's model and window-less host: the line,
// its display text and the read-back defaults, the history parameters, the
// accepted ranges under edits, spins, track bars and thumbs, the slider's
// mapping onto the level scale, the eyedropper slots in their order, and a
// replayed line against the operation called directly.
#include "HelperTestSupport.h"
#include "TestSupport.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/PinpointModel.h"
#include "qord01/ReplayDialogs.h"
#include "qordcm/NumberText.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lumivex::dlg::PinpointModel;
using Field = PinpointModel::Field;

PinpointModel Opened(double lo, double hi, int columns = 300) {
    PinpointModel m;
    m.levelMin = lo;
    m.levelMax = hi;
    m.columns = columns;
    m.StartFromLevels();
    return m;
}

TEST(PinpointModel, LineDisplayTextAndReadBack) {
    const PinpointModel fresh = Opened(0, 65535);
    EXPECT_EQ(fresh.ScriptLine(),
              "PinpointToneCurve PinpointD=0 PinpointB=0 PinpointSP=32767.5 PinpointLP=0 PinpointHP=65535");
    EXPECT_EQ(PinpointModel::ScriptToCmd(fresh.ScriptLine()),
              "ピンポイント・トーンカーブ調整 ストレッチ強度=0 ローカルコントラスト=0 ストレッチポイント=32767.5 "
              "シャドウ復元=0 ハイライト復元=65535");
    struct Case {
        const char* params;
        double d, b, sp, lp, hp;
    };
    const Case cases[] = {
        {" PinpointD=2", 2, 0, 0.5, 0, 1},
        {"", 0, 0, 0.5, 0, 1},
        {" pinpointd=1.5 PINPOINTB=-3 PinpointSP=120 PinpointLP=7 PinpointHP=900", 1.5, -3, 120, 7, 900},
        // Values from a line are not clamped.
        {" PinpointD=25 PinpointB=40 PinpointSP=-1 PinpointLP=5 PinpointHP=2", 25, 40, -1, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        PinpointModel m = Opened(0, 255);
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.strength, c.d);
        EXPECT_EQ(m.localContrast, c.b);
        EXPECT_EQ(m.stretchPoint, c.sp);
        EXPECT_EQ(m.shadow, c.lp);
        EXPECT_EQ(m.highlight, c.hp);
    }

    lumivex::ImageParameters params;
    params.set("stretch_point", 0.25);
    params.set("shadow", 0.125);
    params.set("strength", 4.0);
    params.set("highlight", std::int32_t(3));  // not float64: read as 0
    PinpointModel h = Opened(0, 1);
    h.SetImageParameters(params);
    EXPECT_EQ(h.stretchPoint, 0.25);
    EXPECT_EQ(h.shadow, 0.125);
    EXPECT_EQ(h.highlight, 0.0);
    EXPECT_EQ(h.strength, 4.0);
    EXPECT_EQ(h.localContrast, 0.0);
}

TEST(PinpointModel, RangesUnderEditsSpinsAndThumbs) {
    PinpointModel m = Opened(0, 1000, 500);
    // Spins: delta below 1 steps up; clamped to the range.
    m.strength = 10.0;
    EXPECT_TRUE(m.OnSpin(Field::Strength, -1));
    EXPECT_EQ(m.strength, 10.0);
    m.localContrast = -5.0;
    EXPECT_TRUE(m.OnSpin(Field::LocalContrast, 1));
    EXPECT_EQ(m.localContrast, -5.0);
    EXPECT_TRUE(m.OnSpin(Field::LocalContrast, 0));
    EXPECT_DOUBLE_EQ(m.localContrast, -4.99);
    EXPECT_TRUE(m.OnSpin(Field::Shadow, 0));
    EXPECT_DOUBLE_EQ(m.shadow, 0.1);
    // A typed value outside its range stays as typed and is refused.
    EXPECT_FALSE(m.OnEdit(Field::Strength, 12.5));
    EXPECT_EQ(m.strength, 12.5);
    EXPECT_FALSE(m.OnEdit(Field::StretchPoint, 1200));
    EXPECT_EQ(m.stretchPoint, 1200);
    EXPECT_TRUE(m.OnEdit(Field::StretchPoint, 400));
    // Track bars: position / 1000.
    EXPECT_TRUE(m.OnTrack(Field::Strength, 2345));
    EXPECT_DOUBLE_EQ(m.strength, 2.345);
    EXPECT_EQ(PinpointModel::TrackPos(2.3456), 2345);
    EXPECT_EQ(PinpointModel::TrackPos(-1.5), -1500);
    // Thumb 3 beyond thumb 2 stops at the highlight.
    m.highlight = 600;
    EXPECT_TRUE(m.OnThumb(Field::StretchPoint, 450));
    EXPECT_EQ(m.stretchPoint, 600);
    EXPECT_TRUE(m.OnThumb(Field::Shadow, 499));
    EXPECT_EQ(m.shadow, 600);  // 998 clamped to the stretch point
    EXPECT_TRUE(m.OnThumb(Field::Highlight, 10));
    EXPECT_EQ(m.highlight, 600);
}

TEST(PinpointModel, SliderMappingCutsToTheStepsDecimals) {
    struct Case {
        double lo, hi;
        int columns, pos;
        double value;
    };
    const Case cases[] = {
        {0, 65535, 300, 150, 32767},                       // step 218.45: no decimals, cut down
        {0, 65535, 300, 1, 218},     {0, 1, 300, 1, 0.0},  // step 1/300: 2 decimals
        {0, 1, 300, 299, 0.99},      {0, 1, 50, 7, 0.1},   // step 0.02: 1 decimal
        {-10, 10, 200, 5, -9.5},     {100, 356, 256, 77, 177},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " @" << c.pos);
        PinpointModel m = Opened(c.lo, c.hi, c.columns);
        const double raw = c.lo + double(c.pos) / c.columns * (c.hi - c.lo);
        EXPECT_DOUBLE_EQ(m.PosToValue(c.pos), CFltPtrCtrl::V(raw, (c.hi - c.lo) / c.columns));
        EXPECT_NEAR(m.PosToValue(c.pos), c.value, 1e-12);
    }
    const PinpointModel m = Opened(0, 65535, 300);
    EXPECT_EQ(m.ValueToPos(32767.5), 150);
    EXPECT_EQ(m.ValueToPos(65535), 300);
    EXPECT_EQ(m.ValueToPos(218.4), 0);
    EXPECT_EQ(m.ValueToPos(218.5), 1);
}

TEST(PinpointModel, EyedropperSlotsInOrderAgainstTheValuesAsTheyStand) {
    struct Case {
        double sp, lp, hp;  // before
        double b9, b7, b8;  // samples of slots 9, 7, 8 (NaN: slot empty)
        double wsp, wlp, whp;
        std::vector<int> messages;
    };
    const double none = std::nan("");
    const Case cases[] = {
        {500, 0, 1000, 300, none, none, 300, 0, 1000, {}},
        {500, 100, 800, 900, none, none, 500, 100, 800, {PinpointModel::kMessageStretchPoint}},
        // The stretch point taken first moves the shadow's upper end.
        {500, 0, 1000, 200, 250, none, 200, 0, 1000, {PinpointModel::kMessageShadow}},
        {500, 0, 1000, 200, 150, 600, 200, 150, 600, {}},
        {500, 0, 1000, none, none, 400, 500, 0, 1000, {PinpointModel::kMessageHighlight}},
        {500, 0, 1000, none, -1, 1001, 500, 0, 1000, {PinpointModel::kMessageShadow, PinpointModel::kMessageHighlight}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        PinpointModel m = Opened(0, 1000);
        m.stretchPoint = c.sp, m.shadow = c.lp, m.highlight = c.hp;
        std::vector<int> messages;
        const std::pair<int, double> slots[] = {{PinpointModel::kSlotStretchPoint, c.b9},
                                                {PinpointModel::kSlotShadow, c.b7},
                                                {PinpointModel::kSlotHighlight, c.b8}};
        for (const auto& [slot, b] : slots)
            if (!std::isnan(b))
                if (int id = m.TakeSample(slot, b)) messages.push_back(id);
        EXPECT_EQ(m.stretchPoint, c.wsp);
        EXPECT_EQ(m.shadow, c.wlp);
        EXPECT_EQ(m.highlight, c.whp);
        EXPECT_EQ(messages, c.messages);
    }
    EXPECT_STREQ(PinpointModel::MessageText(PinpointModel::kMessageStretchPoint),
                 "ストレッチポイントには、シャドウ復元とハイライト復元の値の範囲に収まる値を指定してください。");
}

TEST(PinpointHost, ReplayedLineEqualsTheOperationCalledDirectly) {
    struct Case {
        const char* line;
        double d, b, sp, lp, hp;
    };
    const Case cases[] = {
        {" PinpointD=3 PinpointB=1 PinpointSP=300 PinpointLP=40 PinpointHP=900", 3, 1, 300, 40, 900},
        {" PinpointD=2", 2, 0, 0.5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto image = helpertest::MakeImage(12, 9, 3, helpertest::RandomValues(12 * 9 * 3, 4, 0, 1000));
        for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0.0, 1000.0);
        auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        auto expected = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        lumivex::LentImage<CImgPinpointToneCurve>(*expected)->Do(c.d, c.b, c.sp, c.lp, c.hp, source.get(), nullptr, 0);

        const auto* row = lumivex::dlg::FindReplayDialog("pinpointtonecurve");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->changesPixels);
        auto host = row->make();
        host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        std::string params = c.line;
        ASSERT_EQ(host->PreScriptProc(), 1);
        EXPECT_EQ(host->ScriptProc(params), 1);
        EXPECT_EQ(host->AfterScriptProc(), 1);
        bool changed = false;
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 12; ++x) {
                    ASSERT_EQ(image->GetPixel(x, y, p), expected->GetPixel(x, y, p)) << x << ',' << y << ',' << p;
                    changed |= image->GetPixel(x, y, p) != source->GetPixel(x, y, p);
                }
        const auto head = image->HistoryNode();
        ASSERT_TRUE(head);
        EXPECT_EQ(head->name(), "pinpoint_tone_curve_adjustment");
        EXPECT_EQ(head->params().get("strength").get_float64(), c.d);
        for (const auto& dep : head->depends()) EXPECT_NE(dep->name(), "pinpoint_tone_curve_adjustment");
        if (c.sp == 300) EXPECT_TRUE(changed);
        EXPECT_EQ(host->SetCmd(), 1);
        EXPECT_EQ(host->GetScript().rfind("PinpointToneCurve PinpointD=", 0), 0u);
    }
}

}  // namespace
