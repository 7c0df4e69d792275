// The LRGB composite without windows: sizes and shifts with and without
// reference points, the steps and their bounds, the composing calls and
// their arguments, the history parameters, the settings, the private copy
// the level result is applied to, and the level sub-dialog's range and
// slider mapping with the blur radius step.
#include "qord01/LrgbModel.h"

#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qordcm/PrcStarAlign.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lumivex::dlg::LrgbCompose;
using lumivex::dlg::LrgbLevelRange;
using lumivex::dlg::LrgbModel;

namespace {

using ImagePtr = LrgbModel::ImagePtr;

// Each pixel is 10x + y + 100p, so a value tells its column, row and plane: x = 3, y = 2 on plane
// 1 holds 132. Later tests recompute this formula to see whether a pixel was touched, and one
// reads back the level maximum of 200, so a change here has to be followed there. The static
// manager is built once and shared by the images of all tests.
ImagePtr Image(int w, int h, int planes = 1) {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy(0));
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float(10 * x + y + 100 * p), p);
    (void)image->SetLevel(0, 0.0, 200.0);
    return image;
}

// Composes nothing and only stores the arguments, so the tests see what the model passes and not
// any pixels. Each override fills only the fields its form has: the lab form leaves overlay and
// overlayKind alone, the LRGB form interpolation and levelCut.
class RecordingCompose : public LrgbCompose {
public:
    std::string kind;
    Side first{}, second{};
    // The starting values are ones the tests never expect, so an argument that was not passed on
    // cannot look like a right one. The same holds for the 99 below, as the kinds expected are 0
    // to 2.
    int centre = -1, interpolation = -1, levelCut = -1, overlay = -1, progress = -1;
    unsigned overlayKind = 99;
    double scale = 0;
    void Lab(CZylImage*, const Side& l, const Side& ab, int c, double s, int interp, int cut,
             lumivex::ImageProcExecuteContext*, int show) override {
        kind = "lab", first = l, second = ab, centre = c, scale = s, interpolation = interp, levelCut = cut;
        progress = show;
    }
    void Lrgb(CZylImage*, const Side& l, const Side& rgb, int c, double s, lumivex::ImageProcExecuteContext*, int on,
              unsigned k, int show) override {
        kind = "lrgb", first = l, second = rgb, centre = c, scale = s, overlay = on, overlayKind = k;
        progress = show;
    }
};

}  // namespace

TEST(Lrgb, SizesAndShiftsWithoutPoints) {
    // Size = the smaller side ratio; the colour shift = its size x (size - 1) / 2.
    const struct {
        int lw, lh, rw, rh;
        // Second row worked out: the width ratio is 16 / 8 = 2 and the height ratio 12 / 8 = 1.5,
        // so the size is 1.5. Both shifts are then 8 x 0.5 / 2 = 2.
        double size, shiftX, shiftY;
    } rows[] = {
        {16, 12, 8, 6, 2.0, 4.0, 3.0},
        {16, 12, 8, 8, 1.5, 2.0, 2.0},
        {8, 6, 16, 12, 0.5, -4.0, -3.0},
        {16, 12, 16, 12, 1.0, 7.0, -5.0},  // size 1 keeps the shifts
    };
    for (const auto& r : rows) {
        LrgbModel m;
        m.l = Image(r.lw, r.lh);
        m.rgb = Image(r.rw, r.rh, 3);
        // The shifts start at values no formula here gives, so the first three rows show them
        // overwritten and the last row shows them kept.
        m.rgbShiftX = 7.0, m.rgbShiftY = -5.0;
        m.FixPos();
        EXPECT_DOUBLE_EQ(m.size, r.size) << r.rw;
        EXPECT_DOUBLE_EQ(m.rgbShiftX, r.shiftX) << r.rw;
        EXPECT_DOUBLE_EQ(m.rgbShiftY, r.shiftY) << r.rw;
        EXPECT_FALSE(m.AutoSizeEnabled());
    }
}

TEST(Lrgb, SizeFromTwoPointsEach) {
    LrgbModel m;
    m.l = Image(16, 12);
    m.rgb = Image(8, 6, 3);
    // The first point also sets the reference centre.
    m.l->SetStdPt(0, CfPoint(2, 2));
    m.l->SetStdPt(1, CfPoint(10, 8));
    m.rgb->SetStdPt(0, CfPoint(1, 1));
    // One colour point is enough for BothHavePoints, but the automatic size needs the second point
    // on both images, since it compares lengths.
    EXPECT_FALSE(m.AutoSizeEnabled());
    EXPECT_TRUE(m.BothHavePoints());
    m.rgb->SetStdPt(1, CfPoint(4, 5));
    EXPECT_TRUE(m.AutoSizeEnabled());
    // The L points are (8, 6) apart, a length of 10, and the colour points (3, 4) apart, a length
    // of 5. The size is the L length over the colour length, 10 / 5 = 2.
    m.CalcMagSize();
    EXPECT_DOUBLE_EQ(m.size, 2.0);
    // A second point on the centre gives no length: the size stays.
    m.size = 1.25;
    m.rgb->SetStdPt(1, CfPoint(1, 1));
    m.CalcMagSize();
    EXPECT_DOUBLE_EQ(m.size, 1.25);
}

TEST(Lrgb, StepsAndTheirBounds) {
    constexpr int S = LrgbModel::kShiftKey, C = LrgbModel::kControlKey;
    const struct {
        double start;
        // A negative delta raises the value, as with a spin control. Shift steps by 10 and Control
        // by 0.1, and Control wins when both are held. 355 + 10 is held at 360, and 1.004 + 1 =
        // 2.004 comes out rounded as 2.
        int delta, keys;
        double want;
    } rotations[] = {
        {0, -1, 0, 1},       {0, 1, 0, -1},     {0, -1, S, 10},       {0, -1, C, 0.1},
        {0, -1, S | C, 0.1}, {355, -1, S, 360}, {-359.5, 1, 0, -360}, {1.004, -1, 0, 2},
    };
    for (const auto& r : rotations) {
        LrgbModel m;
        m.rgbRotation = r.start;
        // The first argument picks the image: 1 turns the colour image, and the L rotation has to
        // stay at 0.
        m.StepRotation(1, r.delta, r.keys);
        EXPECT_NEAR(m.rgbRotation, r.want, 1e-12) << r.start << " " << r.keys;
        EXPECT_EQ(m.lRotation, 0.0);
    }
    const struct {
        double start;
        // The step is 0.1 within 0.1 to 100: 0.15 - 0.1 would be 0.05 and is held at 0.1. The last
        // row shows rounding to three decimals, 1.2346 + 0.1 = 1.3346 giving 1.335.
        int delta;
        double want;
    } sizes[] = {{1.0, -1, 1.1}, {1.0, 1, 0.9}, {0.15, 1, 0.1}, {99.95, -1, 100.0}, {1.2346, -1, 1.335}};
    for (const auto& r : sizes) {
        LrgbModel m;
        m.size = r.start;
        m.StepSize(r.delta);
        EXPECT_NEAR(m.size, r.want, 1e-12) << r.start;
    }
    LrgbModel m;
    // Pad 0 moves L and pad 1 the colour image. Codes 0 and 1 lower and raise y, codes 2 and 3
    // raise and lower x, with the same key steps as the rotation. Each call here moves a different
    // shift, so the four checks below each belong to one call.
    m.Pad(0, 0, 0);
    m.Pad(0, 2, C);
    m.Pad(1, 1, S);
    m.Pad(1, 3, S | C);
    m.Pad(1, 4, 0);  // other codes and pads are ignored
    m.Pad(2, 0, 0);
    EXPECT_NEAR(m.lShiftX, 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(m.lShiftY, -1.0);
    EXPECT_NEAR(m.rgbShiftX, -0.1, 1e-12);
    EXPECT_DOUBLE_EQ(m.rgbShiftY, 10.0);
}

TEST(Lrgb, ComposingCallsAndHistoryParameters) {
    LrgbModel m;
    RecordingCompose rec;
    auto target = Image(16, 12);
    // Nothing is composed without sources or planes.
    EXPECT_FALSE(m.CheckValues());
    // The return value is 1 even though no form was called, so it does not tell whether anything
    // was composed; the empty kind does.
    EXPECT_EQ(m.Process(target.get(), nullptr, 0, rec), 1);
    EXPECT_EQ(rec.kind, "");

    m.l = Image(16, 12);
    m.rgb = Image(16, 12, 3);
    m.size = 0.0;  // a typed size of 0 composes with 1
    m.rgbShiftX = 2.5, m.lRotation = 3.0, m.interpolation = 2, m.levelCut = 0;
    ASSERT_TRUE(m.MakeLPlane());
    ASSERT_TRUE(m.MakeAbPlane());
    EXPECT_EQ(m.abPlane->GetPlanes(), 2);
    EXPECT_EQ(m.Process(target.get(), nullptr, 1, rec), 1);
    // The target began with one plane and the recorder never touches it, so Process itself gives
    // it three planes before it calls the composing form.
    EXPECT_EQ(target->GetPlanes(), 3);
    EXPECT_EQ(rec.kind, "lab");
    // The lab form receives the derived planes, while the LRGB form further down receives the
    // loaded images themselves.
    EXPECT_EQ(rec.first.image, m.lPlane.get());
    EXPECT_EQ(rec.second.image, m.abPlane.get());
    EXPECT_EQ(rec.second.shiftX, 2.5);
    EXPECT_EQ(rec.first.rotation, 3.0);
    EXPECT_EQ(rec.centre, 1);
    EXPECT_EQ(rec.scale, 1.0);
    EXPECT_EQ(rec.interpolation, 2);
    EXPECT_EQ(rec.levelCut, 0);
    EXPECT_EQ(rec.progress, 1);

    // The overlay, or a missing plane, goes to the LRGB form; the inverted
    // difference is kind 2.
    const struct {
        int overlay, kind, invert;
        bool dropPlane;
        // The inversion counts only for kind 1, which becomes 2; kind 0 stays 0 even with the
        // inversion set. The last row has the overlay off and still expects kind 2, because the
        // kind is worked out apart from the overlay switch.
        unsigned want;
    } rows[] = {{1, 0, 1, false, 0}, {1, 1, 0, false, 1}, {1, 1, 1, false, 2}, {0, 1, 1, true, 2}};
    for (const auto& r : rows) {
        m.overlay = r.overlay, m.overlayKind = r.kind, m.overlayInvert = r.invert, m.alignment = 1, m.size = 4.0;
        // The model is shared by all rows and nothing in the loop makes the plane again, so a row
        // added after this one would run without it too.
        if (r.dropPlane) m.abPlane.reset();
        // A fresh recorder keeps the values of an earlier call from passing the checks below.
        rec = RecordingCompose();
        (void)m.Process(target.get(), nullptr, 0, rec);
        EXPECT_EQ(rec.kind, "lrgb");
        EXPECT_EQ(rec.first.image, m.l.get());
        EXPECT_EQ(rec.second.image, m.rgb.get());
        EXPECT_EQ(rec.overlay, r.overlay);
        EXPECT_EQ(rec.overlayKind, r.want);
        EXPECT_EQ(rec.centre, 0);
        // The scale passed on is the reciprocal of the size, 1 / 4 = 0.25.
        EXPECT_EQ(rec.scale, 0.25);
    }

    // The centres travel for every method but the automatic one.
    for (int method = 0; method < 4; ++method) {
        m.alignment = method;
        const lumivex::ImageParameters p = m.HistoryParameters();
        EXPECT_EQ(p.contains("l_center"), method != 1) << method;
        EXPECT_EQ(p.contains("rgb_center"), method != 1) << method;
        for (const char* name : {"l_shift_x", "l_shift_y", "l_rotate", "rgb_shift_x", "rgb_shift_y", "rgb_rotate",
                                 "scale", "interpolation"})
            EXPECT_TRUE(p.contains(name)) << name;
    }
}

TEST(Lrgb, LevelResultGoesToAPrivateCopy) {
    LrgbModel m;
    auto source = Image(6, 4);
    m.l = source;
    m.rgb = Image(6, 4, 3);
    ASSERT_TRUE(m.MakeLPlane());
    // Holding the old plane keeps its address in use, so the new plane cannot land on the same
    // address and look unchanged.
    const auto before = m.lPlane;
    // An inverting table on the range 0 .. 50.
    constexpr int n = 256;
    std::vector<float> table(n);
    // Entry 0 is 1 and entry 255 is 0, a falling line across the table.
    for (int i = 0; i < n; ++i) table[i] = 1.0f - float(i) / (n - 1);
    const float* tables[] = {table.data()};
    ASSERT_TRUE(m.ApplyLevel(0.0, 50.0, tables, n));
    EXPECT_NE(m.l, source);
    EXPECT_NE(m.lPlane, before);
    EXPECT_DOUBLE_EQ(m.l->GetLevelMin(0), 0.0);
    EXPECT_DOUBLE_EQ(m.l->GetLevelMax(0), 50.0);
    // The source keeps its pixels and level; the copy's changed.
    EXPECT_DOUBLE_EQ(source->GetLevelMax(0), 200.0);
    int changed = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(source->GetPixelGrayRaw(x, y, 0), float(10 * x + y));
            // The comparison adds 1 for each pixel that differs. More than half of the 24 pixels
            // must have changed, without tying the test to exact output values.
            changed += m.l->GetPixelGrayRaw(x, y, 0) != float(10 * x + y);
        }
    EXPECT_GT(changed, 12);
}

TEST(Lrgb, SettingsDefaultsAndReadBack) {
    (void)lumivex::CRegistry::RemoveRegKey(LrgbModel::kSection);
    LrgbModel m;
    // These differ from the defaults, so the read with argument 0 has to overwrite them although
    // the key was just removed. Argument 1 writes the settings.
    m.levelCut = 0, m.interpolation = 0, m.blurRadius = 9;
    m.UpdateRegistry(0);
    EXPECT_EQ(m.overlay, 0);
    EXPECT_EQ(m.levelCut, 1);
    EXPECT_EQ(m.interpolation, 1);
    EXPECT_EQ(m.alignment, 0);
    EXPECT_EQ(m.blurRadius, 0.0);
    m.overlay = 1, m.overlayKind = 1, m.overlayInvert = 1, m.levelCut = 0, m.blurRadius = 2.5, m.alignment = 3;
    m.UpdateRegistry(1);
    std::string text;
    (void)lumivex::CRegistry::Read(LrgbModel::kSection, "LevelCut", std::string(), text);
    EXPECT_EQ(text, "no");
    // A new model proves that the values come from the stored settings and not from members still
    // set in the first one.
    LrgbModel back;
    back.UpdateRegistry(0);
    EXPECT_EQ(back.overlay, 1);
    EXPECT_EQ(back.overlayKind, 1);
    EXPECT_EQ(back.overlayInvert, 1);
    EXPECT_EQ(back.levelCut, 0);
    EXPECT_EQ(back.blurRadius, 2.5);
    EXPECT_EQ(back.alignment, 3);
    (void)lumivex::CRegistry::RemoveRegKey(LrgbModel::kSection);
}

TEST(Lrgb, LevelRangeAndSliderMapping) {
    LrgbLevelRange r;
    // The range reaches half the span beyond each end, and the step is a hundredth of the span:
    // 1000 gives -500 to 1500 and a step of 10. One slider position is then worth 1, so the value
    // 0 sits at position 500.
    r.Init(0, 1000);
    EXPECT_DOUBLE_EQ(r.low, -500);
    EXPECT_DOUBLE_EQ(r.high, 1500);
    EXPECT_DOUBLE_EQ(r.step, 10);
    EXPECT_EQ(r.ValueToPos(0), 500);
    EXPECT_EQ(r.ValueToPos(1000), 1500);
    EXPECT_DOUBLE_EQ(r.PosToValue(500), 0);
    // The first thumb past the second stops one step below it.
    r.SlideMin(2000);
    EXPECT_DOUBLE_EQ(r.minimum, 990);
    // Position 0 means -500, which lies below the minimum of 990, so the maximum stops one step
    // above it at 1000. After the next Init the minimum is 0 and the same move stops at 10.
    r.SlideMax(0);
    EXPECT_DOUBLE_EQ(r.maximum, 1000);
    r.Init(0, 1000);
    r.SlideMax(0);
    EXPECT_DOUBLE_EQ(r.maximum, 10);

    // A small range keeps a fractional step and the decimals of one slider step.
    r.Init(0, 1);
    EXPECT_DOUBLE_EQ(r.step, 0.01);
    EXPECT_NEAR(r.PosToValue(1), -0.499, 1e-12);
    EXPECT_EQ(r.ValueToPos(0.5), 1000);

    // Typed values beyond the range by more than a step re-centre it.
    r.Init(0, 1000);
    // -505 is only 5 outside the range, less than the step of 10, so nothing moves. -600 is 100
    // outside: the span becomes 1000 - (-600) = 1600, and half of it on each side gives -1400 to
    // 1800.
    r.minimum = -505;
    r.Recentre();
    EXPECT_DOUBLE_EQ(r.low, -500);
    r.minimum = -600;
    r.Recentre();
    EXPECT_DOUBLE_EQ(r.low, -1400);
    EXPECT_DOUBLE_EQ(r.high, 1800);

    r.Init(0, 1000);
    r.Spin(0, -1, LrgbLevelRange::kShiftKey);
    r.Spin(1, 1, LrgbLevelRange::kControlKey);
    EXPECT_DOUBLE_EQ(r.minimum, 10);
    EXPECT_DOUBLE_EQ(r.maximum, 999.9);

    const struct {
        double start;
        // The radius moves by 0.1 and stays within 0 to 5, so 4.95 + 0.1 ends at 5.
        int delta;
        double want;
    } blurs[] = {{0, -1, 0.1}, {0, 1, 0}, {4.95, -1, 5}, {5, -1, 5}, {1, 1, 0.9}};
    for (const auto& b : blurs) EXPECT_NEAR(lumivex::dlg::StepBlurRadius(b.start, b.delta), b.want, 1e-12);
}

namespace {

// Answers with the offsets the test sets and records the size of the target it was given, which
// shows the canvas the model prepared. No image content is looked at.
class FakeMeasure : public lumivex::dlg::CompositeMeasure {
public:
    double x = 0, y = 0, angle = 0;
    int calls = 0, width = 0, height = 0;
    int StarAlign(CZylImage* target, CZylImage*, int, int, double* ox, double* oy, double* oa) override {
        ++calls, width = target->GetWidth(), height = target->GetHeight();
        *ox = x, *oy = y;
        // The angle pointer may be null, for a caller that wants no rotation.
        if (oa) *oa = angle;
        return 1;
    }
    int Match(CZylImage* target, CZylImage*, int, int, double* ox, double* oy) override {
        ++calls, width = target->GetWidth(), height = target->GetHeight();
        *ox = x, *oy = y;
        return 1;
    }
};

}  // namespace

TEST(Lrgb, MeasuredAlignmentsOnTheScaledCanvas) {
    // The colour image is scaled by the size and put on the L image's
    // canvas before it is measured; the results are negated, the double
    // epsilon taken as 0.
    for (int method : {1, 3}) {
        LrgbModel m;
        m.l = Image(16, 12);
        m.rgb = Image(8, 6, 3);
        m.size = 1.5;
        // The L image starts moved and turned, so the zeros checked below show that CalcAlign
        // resets it.
        m.lShiftX = 4, m.lRotation = 2;
        m.alignment = method;
        FakeMeasure measure;
        measure.x = 2.0, measure.y = 1e-17, measure.angle = 3.0;
        m.CalcAlign(measure);
        EXPECT_EQ(measure.calls, 1);
        EXPECT_EQ(measure.width, 16);
        EXPECT_EQ(measure.height, 12);
        EXPECT_EQ(m.lShiftX, 0.0);
        EXPECT_EQ(m.lRotation, 0.0);
        // The shift from the size comes first, 8 x (1.5 - 1) / 2 = 2, and the measured 2 is taken
        // off, leaving 0. In y the measured part vanishes and 6 x 0.5 / 2 = 1.5 remains.
        EXPECT_DOUBLE_EQ(m.rgbShiftX, 8 * 0.5 * 0.5 - 2.0);
        EXPECT_DOUBLE_EQ(m.rgbShiftY, 6 * 0.5 * 0.5);
        // Matching measures no rotation; the automatic method as its setting says.
        const bool rotates = method == 1 && CPrcAlignSetting().IsAutoCalcRotate();
        EXPECT_EQ(m.rgbRotation, rotates ? -3.0 : 0.0) << method;
    }
    // The reference-point method without points is refused.
    LrgbModel m;
    m.l = Image(16, 12);
    m.rgb = Image(8, 6, 3);
    FakeMeasure measure;
    EXPECT_EQ(m.RunAlignment(measure, {}), LrgbModel::AlignResult::NoPoints);
}

TEST(Lrgb, BlurredColourPlanesLeaveTheSourceAlone) {
    LrgbModel m;
    m.rgb = Image(12, 10, 3);
    m.levelCut = 0;
    ASSERT_TRUE(m.MakeAbPlane());
    // Keeps the first result for comparison. The second MakeAbPlane must build a new image, since
    // overwriting this one would make the two always equal.
    const auto sharp = m.abPlane;
    m.blurRadius = 2.0;
    ASSERT_TRUE(m.MakeAbPlane());
    ASSERT_NE(m.abPlane, sharp);
    EXPECT_EQ(m.abPlane->GetPlanes(), 2);
    int differ = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            differ += m.abPlane->GetPixelGrayRaw(x, y, 0) != sharp->GetPixelGrayRaw(x, y, 0);
            EXPECT_EQ(m.rgb->GetPixelGrayRaw(x, y, 1), float(10 * x + y + 100));
        }
    EXPECT_GT(differ, 0);
}
