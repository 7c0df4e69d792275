// The planetary colour-shift correction's model and window-less host: the
// slider, edit and spin rules with their modifiers, the planes' offsets,
// the measurement of direction and shifts from three matchings, the script
// line, display text and read-back forms, and on a synthetic planet whose
// red and blue discs are displaced along one direction: the measurement
// (plane centroids as the matcher) finds the displacement with its signs
// and the replay re-registers the planes.
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/ColorShiftModel.h"
#include "qord01/ReplayDialogs.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using lumivex::ImageParameters;
using lumivex::dlg::ColorShiftHost;
using lumivex::dlg::ColorShiftModel;
using lumivex::dlg::ColorShiftPlanes;
using Field = ColorShiftModel::Field;

// With the disc centre near (32, 30) and a sigma of 6, the nearest border is about 5 sigma away.
// There the disc adds 900 * exp(-12.5), about 0.003, so the frame cuts practically nothing off the
// centroids.
constexpr int kSize = 64;

// A planet: a bright disc on a dark sky in each plane, the red and blue
// ones displaced from the green by (dx, dy).
std::shared_ptr<CZylImage> Planet(int planes, double rdx, double rdy, double bdx, double bdy) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, kSize, kSize, planes, 1.0, 0.0, 1);
    // The arrays are indexed by plane: red, green, blue. Green stays at (32, 30) as the reference.
    // With a single plane only the first entry is used, so the red displacement would move the
    // grey disc.
    const double cx[3] = {32 + rdx, 32, 32 + bdx}, cy[3] = {30 + rdy, 30, 30 + bdy};
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double r2 = (x - cx[p]) * (x - cx[p]) + (y - cy[p]) * (y - cy[p]);
                // The sky is 10 and the peak 910, inside the level range 0 to 1000 set below. The
                // same 10 is subtracted again in Centroid, so the two numbers have to change
                // together.
                image->SetPixelGrayRaw(x, y, float(10 + 900 * std::exp(-r2 / (2 * 6.0 * 6.0))), p);
            }
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 1000.0);
    return image;
}

// The brightness-weighted centre of a plane above its sky.
void Centroid(const CZylImage& image, int plane, double& x, double& y) {
    double s = 0, sx = 0, sy = 0;
    for (int j = 0; j < image.GetHeight(); ++j)
        for (int i = 0; i < image.GetWidth(); ++i) {
            // Left in, the constant sky would pull the mean towards the middle of the frame, away
            // from the disc. The clamp keeps values slightly below the sky from counting as
            // negative weight. The plane needs some pixel above 10, or the sum divided by below is
            // 0.
            const double v = std::max(double(image.GetPixelGrayRaw(i, j, plane)) - 10.0, 0.0);
            s += v, sx += v * i, sy += v * j;
        }
    x = sx / s, y = sy / s;
}

TEST(ColorShiftModel, SliderEditAndSpinRules) {
    struct Pos {
        double v;
        int pos;
    };
    // The positions fit scaling by 100, adding 0.5 and cutting towards zero: 1.5 gives 150.5 and
    // so 150, but -1.5 gives -149.5 and so -149. Negative values can thus land one step nearer to
    // zero.
    for (const Pos c : {Pos{-1.5, -149}, Pos{30, 3000}, Pos{1.5, 150}, Pos{2, 200}, Pos{-0.004, 0}})
        EXPECT_EQ(ColorShiftModel::SliderPos(c.v), c.pos) << c.v;
    ColorShiftModel m;
    m.changed = {0, 0, 0};
    // An edited angle is taken as it is, even beyond the 180 at which the spins and the script
    // text stop. It marks red and blue as changed, since both move along this direction, and
    // leaves green unmarked.
    m.OnEdit(Field::kAngle, 200);
    EXPECT_EQ(m.angle, 200.0);
    EXPECT_EQ(m.changed, (std::array<int, 3>{1, 0, 1}));
    m.changed = {0, 0, 0};
    // A slider position is hundredths of a pixel, so -149 becomes -1.49. A shift marks only its
    // own plane.
    m.OnSlider(Field::kBlue, -149);
    EXPECT_DOUBLE_EQ(m.shift[2], -1.49);
    EXPECT_EQ(m.changed, (std::array<int, 3>{0, 0, 1}));
    struct Spin {
        int delta;
        bool ctrl, shift;
        double after;
    };
    ColorShiftModel s;
    double v = 0;
    // The step is 1, with Ctrl 0.1 and with Shift 10; with both keys Ctrl wins. Only the sign of
    // the delta counts, 0 going up, so a delta of 3 still moves by -1.
    for (const Spin c : {Spin{-1, false, false, 1}, Spin{0, true, false, 0.1}, Spin{1, false, true, -10},
                         Spin{-1, true, true, 0.1}, Spin{3, false, false, -1}}) {
        s.shift[0] = 0;
        EXPECT_TRUE(s.OnSpin(Field::kRed, c.delta, c.ctrl, c.shift));
        v = s.shift[0];
        EXPECT_NEAR(v, c.after, 1e-12) << c.delta << c.ctrl << c.shift;
    }
    // A step up from 179.5 is cut at 180 but still changes the value, so the spin reports true.
    // The next one starts at the limit, changes nothing and reports false.
    s.angle = 179.5;
    EXPECT_TRUE(s.OnSpin(Field::kAngle, -1, false, false));
    EXPECT_EQ(s.angle, 180.0);
    EXPECT_FALSE(s.OnSpin(Field::kAngle, -1, false, true));
    EXPECT_EQ(s.angle, 180.0);
}

TEST(ColorShiftModel, OffsetsAndMeasurementSigns) {
    double x = 0, y = 0;
    // The angle is counted from straight up, clockwise, with y growing downwards: the offset is
    // (shift * sin, -shift * cos). A shift of 2 gives (0, -2) at 0 degrees and (2, 0) at 90.
    ColorShiftModel::PlaneOffset(2, 0, &x, &y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, -2, 1e-12);
    ColorShiftModel::PlaneOffset(2, 90, &x, &y);
    EXPECT_NEAR(x, 2, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    const double t = 30 * std::numbers::pi / 180;
    const double ux = std::sin(t), uy = -std::cos(t);
    // Blue opposite red: red shift negative, blue positive.
    auto a = ColorShiftModel::CalcAlign(3 * ux, 3 * uy, -2 * ux, -2 * uy, 5 * ux, 5 * uy);
    // The arguments are the displacements of red against green, blue against green and red against
    // blue; the last is 3 - (-2) = 5 along the direction. The results are corrections, so their
    // signs are opposite to the displacements: red 3 becomes -3 and blue -2 becomes 2.
    EXPECT_NEAR(a.angle, 30, 1e-9);
    EXPECT_NEAR(a.red, -3, 1e-9);
    EXPECT_NEAR(a.blue, 2, 1e-9);
    // Blue on the side of red: both negative.
    a = ColorShiftModel::CalcAlign(3 * ux, 3 * uy, 2 * ux, 2 * uy, ux, uy);
    EXPECT_NEAR(a.angle, 30, 1e-9);
    EXPECT_NEAR(a.red, -3, 1e-9);
    EXPECT_NEAR(a.blue, -2, 1e-9);
    // Failed matches count as no displacement: every direction is 90.
    a = ColorShiftModel::CalcAlign(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(a.a1, 90.0);
    EXPECT_EQ(a.angle, 90.0);
    EXPECT_EQ(a.red, 0.0);
    const double dx[3] = {1, 2, 3}, dy[3] = {4, 5, 6};
    const std::string text = ColorShiftModel::DetailsText(a, dx, dy);
    // Plane 1, green, is the reference and the other two are its targets. The compared head is 48
    // characters long, blank line included.
    EXPECT_EQ(text.substr(0, 48), "RefPlane : 1\nTargetPlane1 : 0\nTargetPlane2 : 2\n\n");
    EXPECT_NE(text.find("TargetPlane2(Ref diff) : (2.000000, 5.000000) 90.000000\n"), std::string::npos);
    const std::string tail = "PA : 90.000000, SC1 : 0.000000, SC2 : 0.000000";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(ColorShiftModel, ScriptLineDisplayTextAndReadBack) {
    ColorShiftModel m;
    // The nearest double to 2.005 lies slightly below it, so two decimals print 2.00 and not 2.01.
    m.angle = 30, m.shift[0] = -1.5, m.shift[2] = 2.005;
    EXPECT_EQ(m.ScriptLine(), "ColorScroll PositionAngle=30.00 Scroll1=-1.50 Scroll2=2.00");
    EXPECT_EQ(ColorShiftModel::ScriptToCmd(m.ScriptLine()),
              "惑星色ずれ補正 方向=30.00 ずれ量(赤)=-1.50 ずれ量(青)=2.00");
    ColorShiftModel s;
    // Reading a script line limits the angle, 200 becoming 180, unlike the edit handler, which
    // keeps 200.
    s.SetScriptParam(" positionangle=200 SCROLL1=-25 scroll2=40");
    EXPECT_EQ(s.angle, 180.0);
    EXPECT_EQ(s.shift[0], -25.0);
    EXPECT_EQ(s.shift[2], 40.0);
    // Items missing from the text go back to 0; the 180 and -25 of the previous read do not
    // survive.
    s.SetScriptParam(" Scroll2=1");
    EXPECT_EQ(s.angle, 0.0);
    EXPECT_EQ(s.shift[0], 0.0);
    ImageParameters p;
    // An angle from a history step is limited, not wrapped: -300 becomes -180 and not 60. The blue
    // value is missing in this step and reads as 0.
    p.set("up_angle", -300.0);
    p.set("red", 1.5);
    ColorShiftModel h;
    h.SetImageParameters(p);
    EXPECT_EQ(h.angle, -180.0);
    EXPECT_EQ(h.shift[0], 1.5);
    EXPECT_EQ(h.shift[2], 0.0);
}

TEST(ColorShiftHost, MeasuredShiftsReRegisterTheSyntheticPlanet) {
    const double t = 30 * std::numbers::pi / 180;
    const double ux = std::sin(t), uy = -std::cos(t);
    auto image = Planet(3, 3 * ux, 3 * uy, -2 * ux, -2 * uy);
    ColorShiftPlanes planes;
    ASSERT_TRUE(planes.Copy(*image));
    // Stands in for the image matching: it gives the centroid of the first picture minus that of
    // the second. The order decides the sign of the measured shifts. Plane 0 is read in both.
    const ColorShiftPlanes::Matcher centroids = [](CZylImage& a, CZylImage& b, double& x, double& y) {
        double ax, ay, bx, by;
        Centroid(a, 0, ax, ay);
        Centroid(b, 0, bx, by);
        x = ax - bx, y = ay - by;
        return true;
    };
    double dx[3], dy[3];
    const auto a = planes.Measure(centroids, dx, dy);
    EXPECT_NEAR(a.angle, 30, 0.5);
    EXPECT_NEAR(a.red, -3, 0.05);
    EXPECT_NEAR(a.blue, 2, 0.05);

    ColorShiftHost host;
    host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    host.Model().angle = a.angle, host.Model().shift[0] = a.red, host.Model().shift[2] = a.blue;
    ASSERT_EQ(host.SetCmd(), 1);
    std::string line = host.GetScript();
    // The command word is cut off and the leading space kept, so ScriptProc gets only the items.
    // The values in the line have two decimals, so the replay works with shifts rounded by up to
    // 0.005 pixel.
    std::string params = line.substr(line.find(' '));
    ASSERT_EQ(host.PreScriptProc(), 1);
    EXPECT_EQ(host.ScriptProc(params), 1);
    EXPECT_EQ(host.AfterScriptProc(), 1);
    double gx, gy;
    Centroid(*image, 1, gx, gy);
    // Green is the reference and is not displaced, so after the replay the red and blue centres
    // must lie on its centre to within a tenth of a pixel.
    for (int p : {0, 2}) {
        double x, y;
        Centroid(*image, p, x, y);
        EXPECT_NEAR(x, gx, 0.1) << p;
        EXPECT_NEAR(y, gy, 0.1) << p;
    }
    EXPECT_FALSE(image->IsShowColorScrollGauge());
    // The correction has to appear as one step of its own, without an additional step for putting
    // the planes together.
    int steps = 0, composites = 0;
    for (const auto& l : lumivex::history_script_lines(image->HistoryNode())) {
        steps += l.find("color_shift") != std::string::npos;
        composites += l.find("rgb_composite") != std::string::npos;
    }
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(composites, 0);
    // The dialog row is looked up by the name of the recorded step. From the step's parameters it
    // must rebuild exactly the line that was replayed, so editing a step starts from the same
    // values.
    const auto* row = lumivex::dlg::FindEditDialog("color_shift");
    ASSERT_TRUE(row && row->edit);
    EXPECT_EQ(row->edit(*image, image->HistoryNode()->params()), line);

    // A grey picture keeps its pixels and records nothing.
    auto grey = Planet(1, 0, 0, 0, 0);
    // The pixel lies on the flank of the disc, 12 and 10 pixels from the centre, where the value
    // is about 40 and falls off steeply. A shift by 4 would change it visibly.
    const float before = grey->GetPixelGrayRaw(20, 20, 0);
    ColorShiftHost g;
    g.Set(nullptr, grey, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string shift = " PositionAngle=10 Scroll1=4";
    ASSERT_EQ(g.PreScriptProc(), 1);
    // For a grey picture the call still reports success; that nothing was done shows only in the
    // pixels and the history.
    EXPECT_EQ(g.ScriptProc(shift), 1);
    EXPECT_EQ(grey->GetPixelGrayRaw(20, 20, 0), before);
    EXPECT_FALSE(grey->HistoryNode() && grey->HistoryNode()->name() == "color_shift");
}

}  // namespace
