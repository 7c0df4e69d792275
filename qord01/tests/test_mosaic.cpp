// The mosaic's line, display text and read-back, the pad's bounds, the
// enlarged canvas for shifts beyond each edge and for turns, the outside
// colour by run kind, and a canvas that cannot grow.
#include "qord01/MosaicModel.h"

#include "DialogFakes.h"
#include "ImageTestSupport.h"

#include "qordcm/Script.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

using lumivex::dlg::MosaicDialogHost;
using lumivex::dlg::MosaicModel;

namespace {

class ColourMain : public dcmtest::FakeMain {
public:
    dcmtest::msg::LRESULT on_message(std::uint32_t m, dcmtest::msg::WPARAM w, dcmtest::msg::LPARAM l) override {
        // The colour is handed back through the address carried in w, not as the return value.
        // 0x204060 has red in its low byte, so a swapped byte order would show.
        if (m == MosaicModel::kGetBackColor) *reinterpret_cast<int*>(w) = 0x204060;
        return FakeMain::on_message(m, w, l);
    }
};

}  // namespace

TEST(Mosaic, LinesDisplayTextsAndReadBack) {
    struct Case {
        int method;
        const char* line;
        const char* display;
    };
    // The four rows differ in method alone, so a wrong method word or its Japanese text shows up
    // by itself.
    const Case cases[] = {
        {0, "Mosaic File=\"/d/a b.fts\" Method=Overlay Shift=-100,0.5 Rotate=90 UseLevel=True TransparentColor=1,2,3",
         "モザイク合成 ターゲット画像=\"/d/a b.fts\" 合成方法=重ね合わせ 移動量=-100,0.5 角度=90 "
         "レベル調整した値=使用する 透明色=1,2,3"},
        {1,
         "Mosaic File=\"/d/a b.fts\" Method=Transparent Shift=-100,0.5 Rotate=90 UseLevel=True "
         "TransparentColor=1,2,3",
         "モザイク合成 ターゲット画像=\"/d/a b.fts\" 合成方法=透明色 移動量=-100,0.5 角度=90 "
         "レベル調整した値=使用する 透明色=1,2,3"},
        {2, "Mosaic File=\"/d/a b.fts\" Method=Brighter Shift=-100,0.5 Rotate=90 UseLevel=True TransparentColor=1,2,3",
         "モザイク合成 ターゲット画像=\"/d/a b.fts\" 合成方法=明るい方 移動量=-100,0.5 角度=90 "
         "レベル調整した値=使用する 透明色=1,2,3"},
        {3, "Mosaic File=\"/d/a b.fts\" Method=Dimmer Shift=-100,0.5 Rotate=90 UseLevel=True TransparentColor=1,2,3",
         "モザイク合成 ターゲット画像=\"/d/a b.fts\" 合成方法=暗い方 移動量=-100,0.5 角度=90 "
         "レベル調整した値=使用する 透明色=1,2,3"},
    };
    // Not passed to a model, yet the colour checked after the replay comes from its reply, so it
    // must be alive before SetScriptParam runs.
    ColourMain main;
    for (const Case& c : cases) {
        MosaicModel m;
        m.method = c.method;
        m.shiftX = -100, m.shiftY = 0.5, m.rotation = 90, m.useLevel = 1;
        m.transparent[0] = 1, m.transparent[1] = 2, m.transparent[2] = 3;
        EXPECT_EQ(m.ScriptLine("/d/a b.fts"), c.line);
        EXPECT_EQ(MosaicModel::ScriptToCmd(c.line), c.display);
        std::string cmd, params;
        ASSERT_TRUE(CScript::SplitCmd(c.line, cmd, params));
        MosaicModel back;
        back.SetScriptParam(params);
        // The model does not hold the target's path: ScriptFile takes it from the parameters and
        // ScriptLine gets it as an argument. Writing the line again must give the same text byte
        // for byte.
        EXPECT_EQ(back.ScriptLine(MosaicModel::ScriptFile(params)), c.line);
        // A replay takes the main window's background colour.
        EXPECT_EQ(back.outsideColour, 0x204060u);
    }
    // Fallbacks: unknown method, missing switch, short colour list.
    MosaicModel m;
    // Set beforehand so that the missing third colour is seen to become 0 instead of keeping the
    // 9.
    m.transparent[2] = 9;
    m.SetScriptParam(" Method=Median Shift=3 Rotate=-999 TransparentColor=4,5");
    EXPECT_EQ(m.method, 0);
    EXPECT_EQ(m.useLevel, 0);
    EXPECT_EQ(m.shiftX, 0);  // one value without a comma is no list
    EXPECT_EQ(m.rotation, -360);
    EXPECT_EQ(std::vector<double>(m.transparent, m.transparent + 3), (std::vector<double>{4, 5, 0}));
    // A quote inside the path would end the quoted File value early. Blanks and text that looks
    // like another key do no harm between the quotes.
    EXPECT_FALSE(MosaicModel::PathCarriable("/d/a\"b.fts"));
    EXPECT_TRUE(MosaicModel::PathCarriable("/d/x Method=Dimmer.fts"));
}

TEST(Mosaic, PadStaysWithinTwiceTheLargerExtent) {
    MosaicModel m;
    // The limits here are 2 * max(100, 200) = 400 across and 2 * max(50, 80) = 160 down. A step
    // from 395 would pass 400 and stops there; -159.95 stops at -160 in the same way.
    m.shiftX = 395;
    m.Pad(2, MosaicModel::kShiftKey, 100, 50, 200, 80);
    EXPECT_EQ(m.shiftX, 400);
    m.shiftY = -159.95;
    m.Pad(0, MosaicModel::kControlKey | MosaicModel::kShiftKey, 100, 50, 200, 80);
    EXPECT_EQ(m.shiftY, -160);
    m.Pad(7, 0, 100, 50, 200, 80);
    EXPECT_EQ(m.shiftY, -160);
    // The turn has a limit too: a Shift step from 355 ends at 360 and does not wrap to 0.
    m.rotation = 355;
    m.StepRotation(0, MosaicModel::kShiftKey);
    EXPECT_EQ(m.rotation, 360);
}

TEST(Mosaic, EnlargementGeometry) {
    struct Case {
        double sx, sy, rotation;
        int w, h, offX, offY;
        bool enlarge;
    };
    // Document 100 x 80, target 60 x 40 with its centre at (30, 20).
    const Case cases[] = {
        {-100, 0, 0, 200, 80, 100, 0, true},  // beyond the left edge
        {70, 0, 0, 130, 80, 0, 0, true},      // beyond the right edge
        {0, -5, 0, 100, 85, 0, 5, true},      // above
        {0, 50, 0, 100, 90, 0, 0, true},      // below
        {10, 10, 0, 100, 80, 0, 0, false},    // inside
        {-0.2, 0.2, 0, 101, 80, 1, 0, true},  // edges away from zero
        {0, 0, 90, 100, 90, 0, 10, true},     // turned: 40 x 60 about (30, 20), 10 above
        {-20, 0, 90, 111, 90, 11, 10, true},
    };
    for (const Case& c : cases) {
        MosaicModel m;
        m.shiftX = c.sx, m.shiftY = c.sy, m.rotation = c.rotation;
        // The canvas is the union of the document and the target's rectangle, rounded outwards to
        // whole pixels; the offset is where the old origin lands. For a shift of -0.2 the left
        // edge -0.2 rounds to -1, giving offset 1 and width 101, while the bottom edge 40.2 stays
        // within the 80 rows.
        const auto canvas = MosaicModel::Enlargement(100, 80, m.TargetRect(60, 40, 30, 20));
        EXPECT_EQ(canvas.enlarge, c.enlarge) << c.sx << "," << c.sy << " " << c.rotation;
        EXPECT_EQ(canvas.width, c.w) << c.sx << "," << c.sy << " " << c.rotation;
        EXPECT_EQ(canvas.height, c.h) << c.sx << "," << c.sy << " " << c.rotation;
        EXPECT_EQ(canvas.offsetX, c.offX) << c.sx << "," << c.sy << " " << c.rotation;
        EXPECT_EQ(canvas.offsetY, c.offY) << c.sx << "," << c.sy << " " << c.rotation;
    }
    // Turned by 90 the rectangle is 40 wide and 60 high about (30, 20); the
    // cosine's rounding moves its left edge just below -10 with the shift.
    MosaicModel m;
    m.rotation = 90;
    const auto r = m.TargetRect(60, 40, 30, 20);
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 60);
}

TEST(Mosaic, OutsideColourByImageKind) {
    MosaicModel m;
    m.outsideColour = 0x204060;  // red 0x60, green 0x40, blue 0x20
    float v[3];
    m.OutsideValues(true, v);
    EXPECT_EQ(v[0], 96.0f);
    EXPECT_EQ(v[1], 64.0f);
    EXPECT_EQ(v[2], 32.0f);
    m.OutsideValues(false, v);
    // 28.704 + 37.568 + 3.648 = 69.92. The sum is formed in double and narrowed once, as the exact
    // float comparison needs.
    const float grey = float(0.299 * 96 + 0.587 * 64 + 0.114 * 32);
    EXPECT_EQ(v[0], grey);
    EXPECT_EQ(v[2], grey);
    // Interactive runs start black.
    EXPECT_EQ(MosaicModel{}.outsideColour, 0u);
}

TEST(Mosaic, CanvasThatCannotGrowJoinsNothing) {
    dcmtest::FakeMain main;
    // Static, so the manager outlives the images built on it.
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy(0));
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 1);
    MosaicDialogHost host;
    host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    host.Session().SetTarget(std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 1));
    // A side of 1.5e9 still fits a 32-bit int, but both together ask for about 2.25e18 pixels, so
    // it is the allocation that cannot succeed.
    host.Model().shiftX = 1.5e9;
    host.Model().shiftY = 1.5e9;
    EXPECT_FALSE(host.Session().FitSize());
    // After the refusal the document keeps its size and the model's offset stays 0, so nothing is
    // left half enlarged.
    EXPECT_EQ(image->GetWidth(), 16);
    EXPECT_EQ(image->GetHeight(), 12);
    EXPECT_EQ(host.Model().offsetX, 0);
}
