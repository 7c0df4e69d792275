/*
 * Shifts the red and blue planes against green along one common direction to undo a colour
 * displacement. ColorShiftPlanes keeps float copies of the planes, made before the first run, and
 * each Apply composes the target from these copies, so shifts do not add up. Measure compares the
 * copies in pairs and CalcAlign turns the displacements into an angle and two signed amounts. The
 * host therefore has to copy the planes in PreScriptProc before ScriptProc replays anything.
 */
#include "qord01/ColorShiftModel.h"

#include "qord01/HueBarLayout.h"
#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/PrcMatching.h"
#include "qordcm/PrcStarAlign.h"
#include "qordcm/Script.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumivex::dlg {

namespace {

double ClampAngle(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -180.0, 180.0); }

// Entry 0 is red and entry 2 is blue. Entry 1, green, is the fixed plane that no field reaches.
double& Ref(ColorShiftModel& m, ColorShiftModel::Field f) {
    return f == ColorShiftModel::kAngle ? m.angle : f == ColorShiftModel::kRed ? m.shift[0] : m.shift[2];
}

void Flag(ColorShiftModel& m, ColorShiftModel::Field f) {
    // The angle moves both planes and so marks both; red or blue marks only its own entry. Apply
    // hands these marks to the composer.
    if (f != ColorShiftModel::kBlue) m.changed[0] = 1;
    if (f != ColorShiftModel::kRed) m.changed[2] = 1;
}

// Half of a difference of directions, taken as a line direction.
double HalfLine(double d) {
    // Directions more than 90 degrees apart are treated as the same line run backwards. 60 gives
    // 30, but 170 is only 10 degrees short of opposite and gives -5.
    if (std::fabs(d) <= 90.0) return d / 2.0;
    return -(d > 0 ? 1.0 : -1.0) * (180.0 - std::fabs(d)) / 2.0;
}

// Turned by 90 degrees to match PlaneOffset, which adds 270: a displacement of (1, 0) has
// direction 90.
double Direction(double dx, double dy) { return degmal180(std::atan2(dy, dx) * 180.0 / std::numbers::pi + 90.0); }

}  // namespace

int ColorShiftModel::SliderPos(double value) {
    const double t = std::trunc(value * 100.0 + 0.5);
    // Converting a double outside int's range is undefined, so such values give 0. NaN fails both
    // comparisons and also gives 0.
    return t > -1e9 && t < 1e9 ? static_cast<int>(t) : 0;
}

void ColorShiftModel::OnEdit(Field f, double value) {
    Ref(*this, f) = std::isnan(value) ? 0.0 : value;
    Flag(*this, f);
}

void ColorShiftModel::OnSlider(Field f, int pos) { OnEdit(f, static_cast<double>(pos) / 100.0); }

// False tells the caller that nothing moved, which happens only for an angle already at its limit:
// 180 plus 1 is cut back to 180. Ctrl wins over Shift, and the shift amounts have no limit.
bool ColorShiftModel::OnSpin(Field f, int delta, bool ctrl, bool shiftKey) {
    const double step = ctrl ? 0.1 : shiftKey ? 10.0 : 1.0;
    double& v = Ref(*this, f);
    const double before = v;
    v = delta <= 0 ? v + step : v - step;
    if (f == kAngle) v = ClampAngle(v);
    Flag(*this, f);
    return f != kAngle || v != before;
}

// Turns an amount and a direction into x and y. An amount of 2 at 90 degrees moves by 2 along x
// and practically 0 along y. Either output pointer may be null.
void ColorShiftModel::PlaneOffset(double s, double angleDeg, double* x, double* y) {
    const double t = lumivex::degmal(angleDeg + 270.0) * std::numbers::pi / 180.0;
    if (x) *x = s * std::cos(t);
    if (y) *y = s * std::sin(t);
}

// Takes the displacements red to green, blue to green and red to blue. Red (3, 4) and blue (-3,
// -4), with (6, 8) between them, give about 143.13 degrees, red -5 and blue 5; PlaneOffset turns
// these into (-3, -4) and (3, 4), which cancel the measured displacements.
ColorShiftModel::Align ColorShiftModel::CalcAlign(double dx1, double dy1, double dx2, double dy2, double dx3,
                                                  double dy3) {
    Align a;
    a.a1 = Direction(dx1, dy1);
    a.a2 = Direction(dx2, dy2);
    a.a3 = Direction(dx3, dy3);
    a.d = degmal180(a.a2 - a.a1);
    a.h = HalfLine(a.d);
    a.d2 = degmal180(a.a3 - a.a1);
    a.h2 = HalfLine(a.d2);
    // Starts at red's direction and adds the mean of the two half differences, so both comparisons
    // weigh equally.
    a.angle = a.a1 + (a.h + a.h2) / 2.0;
    // No displacement reads 0, not -0.
    a.red = -std::sqrt(dx1 * dx1 + dy1 * dy1) + 0.0;
    const double blue = std::sqrt(dx2 * dx2 + dy2 * dy2);
    // One angle serves both planes. When blue lies on the other side of green, its amount gets the
    // opposite sign to red's.
    a.blue = (std::fabs(a.d) > 90.0 ? blue : -blue) + 0.0;
    return a;
}

std::string ColorShiftModel::DetailsText(const Align& a, const double dx[3], const double dy[3]) {
    // Numbers in the C locale whatever the user's.
    const auto f = [](double v) { return FormatReal("%f", v); };
    return "RefPlane : 1\nTargetPlane1 : 0\nTargetPlane2 : 2\n\nTargetPlane1(Ref diff) : (" + f(dx[0]) + ", " +
           f(dy[0]) + ") " + f(a.a1) + "\nTargetPlane2(Ref diff) : (" + f(dx[1]) + ", " + f(dy[1]) + ") " + f(a.a2) +
           "\nTargetPlane1(TargetPlane2 diff) : (" + f(dx[2]) + ", " + f(dy[2]) + ") " + f(a.a3) +
           "\n\nTargetPlane2-TargetPlane1(Ref) : d(" + f(a.d) + ") fH(" + f(a.h) +
           ")\nTargetPlane2-TargetPlane1(TargetPlane2) : d(" + f(a.d2) + ") fH(" + f(a.h2) + ")\n\nPA : " + f(a.angle) +
           ", SC1 : " + f(a.red) + ", SC2 : " + f(a.blue);
}

std::string ColorShiftModel::ScriptLine() const {
    // Angle and amounts are written with two decimals, the resolution of the slider.
    return std::string(kCommand) + " PositionAngle=" + FormatReal("%.2f", angle) +
           " Scroll1=" + FormatReal("%.2f", shift[0]) + " Scroll2=" + FormatReal("%.2f", shift[2]);
}

std::string ColorShiftModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(
        script, {{kCommand, kTitle}, {"PositionAngle", "方向"}, {"Scroll1", "ずれ量(赤)"}, {"Scroll2", "ずれ量(青)"}});
}

void ColorShiftModel::SetScriptParam(const std::string& params) {
    angle = ClampAngle(CScript::Read(params, "PositionAngle", 0.0));
    shift[0] = CScript::Read(params, "Scroll1", 0.0);
    shift[2] = CScript::Read(params, "Scroll2", 0.0);
}

void ColorShiftModel::SetImageParameters(const ImageParameters& params) {
    const auto read = [&params](const char* name) {
        const ImageParameterValue v = params.get(name);
        // A missing value or one of another type counts as 0.
        return v.is_float64() ? v.get_float64() : 0.0;
    };
    angle = ClampAngle(read("up_angle"));
    shift[0] = read("red");
    shift[2] = read("blue");
}

// Either a full set of planes remains or none at all, as failures clear what was already copied.
// Planes beyond the third are ignored.
bool ColorShiftPlanes::Copy(const CZylImage& target) {
    Clear();
    const int w = target.GetWidth(), h = target.GetHeight();
    for (int i = 0; i < target.GetPlanes() && i < 3; ++i) {
        std::shared_ptr<CZylImage> plane;
        try {
            plane = std::make_shared<CZylImage>(target.VmManager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
        } catch (const std::exception&) {
            Clear();
            return false;
        }
        const std::vector<float> values = target.CopyPlaneToVector(i);
        // The loop below indexes without checks, so a short vector has to be caught here. The
        // casts keep the product from overflowing int.
        if (values.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
            Clear();
            return false;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) plane->SetPixelGrayRaw(x, y, values[static_cast<std::size_t>(y) * w + x], 0);
        (void)plane->SetLevel(0, target.GetLevelMin(i), target.GetLevelMin(i) + target.GetLevelRange(i),
                              target.GetLevelGamma(i));
        // Stored only once pixels and levels are filled in.
        planes_[static_cast<std::size_t>(i)] = std::move(plane);
    }
    return Complete(target);
}

void ColorShiftPlanes::Clear() {
    for (auto& p : planes_) p.reset();
}

// The number needed depends on the image: one plane is enough for a single-plane image. An image
// without planes is never complete.
bool ColorShiftPlanes::Complete(const CZylImage& target) const {
    const int n = std::min(target.GetPlanes(), 3);
    if (n <= 0) return false;
    for (int i = 0; i < n; ++i)
        if (!planes_[static_cast<std::size_t>(i)]) return false;
    return true;
}

ColorShiftModel::Align ColorShiftPlanes::Measure(const Matcher& matcher, double dx[3], double dy[3]) const {
    for (int i = 0; i < 3; ++i) dx[i] = dy[i] = 0.0;
    if (!planes_[0] || !planes_[1] || !planes_[2]) return ColorShiftModel::CalcAlign(0, 0, 0, 0, 0, 0);
    // The parameter is const, so the default matcher is put into a copy.
    Matcher match = matcher;
    if (!match) {
        match = [](CZylImage& image, CZylImage& reference, double& x, double& y) {
            CPrcAlignSetting settings;
            CPrcMatching m;
            m.SetGap(settings.GetMatchingGap());
            m.SetSubPixel(settings.IsMatchingCalcSubpixel());
            return m.Calc(&image, &reference, &x, &y, 1) != 0;
        };
    }
    // Red against green, blue against green, red against blue; a failed
    // match counts as no displacement.
    const int pairs[3][2] = {{0, 1}, {2, 1}, {0, 2}};
    for (int k = 0; k < 3; ++k) {
        // Fresh for each pair, and reset after a failure because the matcher may have written
        // partial results.
        double x = 0.0, y = 0.0;
        if (!match(*planes_[static_cast<std::size_t>(pairs[k][0])], *planes_[static_cast<std::size_t>(pairs[k][1])], x,
                   y))
            x = y = 0.0;
        dx[k] = x;
        dy[k] = y;
    }
    return ColorShiftModel::CalcAlign(dx[0], dy[0], dx[1], dy[1], dx[2], dy[2]);
}

int ColorShiftPlanes::Apply(const ColorShiftModel& model, CZylImage& target, CZylImage* source,
                            ImageProcExecuteContext* context, int progress) const {
    // Without a complete set the target is left alone, yet 1 is returned.
    if (!Complete(target)) return 1;
    // With fewer than three colour components there is nothing to shift against, so the first copy
    // goes back unshifted.
    if (target.GetDimension() < 3) return target.CopyImage(*planes_[0], CZylImage::ProgressTarget{}, nullptr) ? 1 : 0;
    if (!planes_[1] || !planes_[2]) return 1;
    ImageParameters params;
    params.set("up_angle", model.angle);
    params.set("red", model.shift[0]);
    params.set("blue", model.shift[2]);
    auto record =
        make_unary_history_committer(&target, ColorShiftModel::kOperation, source ? source : &target, params, context);
    double x[3], y[3];
    for (int k = 0; k < 3; ++k)
        ColorShiftModel::PlaneOffset(model.shift[static_cast<std::size_t>(k)], model.angle, &x[k], &y[k]);
    // ImageProc passes its final flag as progress, so the gauge can appear only in runs where that
    // is 0.
    target.ShowColorScrollGauge(progress == 0 && model.displayGauge ? 1 : 0);
    target.SetColorScrollGauge(model.angle, x, y);
    // The composer takes a pointer it may write through, so it gets a copy and the model's marks
    // stay as they are.
    std::array<int, 3> flags = model.changed;
    lumivex::LentImage<CImgRgbCmpst>(target)->Do(planes_[0].get(), x[0], y[0], 0.0, planes_[1].get(), x[1], y[1], 0.0,
                                                 planes_[2].get(), x[2], y[2], 0.0, 1, CInterp::BICUBIC, context,
                                                 flags.data(), progress, "惑星色ずれ補正中...");
    // Reached only if the composer did not throw.
    record.commit();
    return 1;
}

int ColorShiftHost::PreScriptProc() {
    if (!ImageDialogCore::PreScriptProc()) return 0;
    // A failed copy stops the script here, since Apply could otherwise report 1 with no planes to
    // work on.
    return GetImage() && planes_.Copy(*GetImage()) ? 1 : 0;
}

int ColorShiftHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int ColorShiftHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    return planes_.Apply(model_, *GetImage(), source, context, final);
}

void ColorShiftHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ColorShiftModel::ScriptToCmd(script);
}

int ColorShiftHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
