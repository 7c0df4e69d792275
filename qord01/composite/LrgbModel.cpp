/*
 * Combines a luminance image l and a colour image rgb into one target, with a shift and rotation
 * for each and one common scale. Positions come from reference points, from measurement or from
 * manual steps. MakeLPlane and MakeAbPlane prepare the planes for the Lab route, so they have to
 * run before Process can take it; otherwise Process composes straight from the two images.
 * LrgbLevelRange separately maps a minimum and maximum onto slider positions.
 */
#include "qord01/LrgbModel.h"

#include "SpinSteps.h"

#include "qord01/ScriptText.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/NumberText.h"
#include "qordcm/PrcStarAlign.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ImgFilterBlur.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgLrgbCmpst.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

namespace lumivex::dlg {

namespace {

constexpr const char* kNoPoints =
    "基準点が設定されていない画像があります。\n位置合わせを行うすべての画像に基準点を設定してください。";
constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";
constexpr const char* kAbCaption = "abチャンネル準備中...";

using steps::Points;
using steps::Signed;
using steps::Step;
using steps::Tiny0;

// Length from reference point 1 to the image's centre point. CalcMagSize compares this length
// between the two images to find their scale.
double CentreDistance(const CZylImage& image) {
    const CfPoint p = image.GetStdPt(1);
    const CfPoint c = image.GetStdCtr();
    return std::hypot(p.fx - c.fx, p.fy - c.fy);
}

void NoMemory() { (void)ShowMessage(kNoMemory, MB_OK | MB_ICONWARNING); }

}  // namespace

LrgbCompose::~LrgbCompose() = default;

void LrgbCompose::Lab(CZylImage* target, const Side& l, const Side& ab, int useCenter, double scale, int interpolation,
                      int levelCut, ImageProcExecuteContext* context, int progress) {
    lumivex::LentImage<CImgLrgbCmpst> lent(target);
    lent->DoLab(lent.Arg(l.image), l.shiftX, l.shiftY, l.rotation, lent.Arg(ab.image), ab.shiftX, ab.shiftY,
                ab.rotation, useCenter, scale, static_cast<CInterp::Method>(interpolation), levelCut, context,
                progress);
}

void LrgbCompose::Lrgb(CZylImage* target, const Side& l, const Side& rgb, int useCenter, double scale,
                       ImageProcExecuteContext* context, int overlay, unsigned kind, int progress) {
    lumivex::LentImage<CImgLrgbCmpst> lent(target);
    lent->DoLrgb(lent.Arg(l.image), l.shiftX, l.shiftY, l.rotation, lent.Arg(rgb.image), rgb.shiftX, rgb.shiftY,
                 rgb.rotation, useCenter, scale, context, overlay, kind, progress);
}

bool LrgbModel::BothHavePoints() const noexcept { return Points(l) > 0 && Points(rgb) > 0; }

// Exactly two points are needed on each side; with any other count CalcMagSize compares the image
// dimensions instead.
bool LrgbModel::AutoSizeEnabled() const noexcept { return Points(l) == 2 && Points(rgb) == 2; }

// With two points each, size is the l distance over the rgb distance: 200 against 100 gives 2.0.
// Otherwise it is the largest scale at which rgb still fits inside l: 1000 x 800 against 500 x 500
// gives min(2.0, 1.6) = 1.6. A missing image keeps the old size.
void LrgbModel::CalcMagSize() {
    if (!l || !rgb) return;
    if (AutoSizeEnabled()) {
        const double d = CentreDistance(*rgb);
        // A second point on the centre gives no length to measure against.
        if (d != 0.0) size = CentreDistance(*l) / d;
        return;
    }
    if (rgb->GetWidth() <= 0 || rgb->GetHeight() <= 0) return;
    size = std::min(double(l->GetWidth()) / rgb->GetWidth(), double(l->GetHeight()) / rgb->GetHeight());
}

void LrgbModel::FixPos() {
    // The scale has to be settled first, because the shifts below are computed from it.
    CalcMagSize();
    if (!l || !rgb) return;
    if (BothHavePoints()) {
        (void)l->GetFitPrm(rgb.get(), rgbShiftX, rgbShiftY, rgbRotation, lShiftX, lShiftY, lRotation);
        return;
    }
    // Without points, rgb is shifted by half of its growth: width 400 at size 1.5 gives 100. At
    // size 1.0 the present shifts stay, and the rotations and the l shifts are not touched on this
    // path.
    if (size != 1.0) {
        rgbShiftX = rgb->GetWidth() * (size - 1.0) * 0.5;
        rgbShiftY = rgb->GetHeight() * (size - 1.0) * 0.5;
    }
}

void LrgbModel::StepRotation(int which, int delta, int modifiers) {
    double& r = which == 0 ? lRotation : rgbRotation;
    // The step is added to the value after a round trip through two decimals, so digits beyond
    // those do not pile up over repeated steps.
    const double v = EditRoundTrip("%.2f", r) + Signed(delta, Step(modifiers, 1, 10, 0.1));
    r = std::clamp(v, -kRotationLimit, kRotationLimit);
}

void LrgbModel::StepSize(int delta) {
    size = std::clamp(EditRoundTrip("%.3f", size) + Signed(delta, 0.1), kSizeMin, kSizeMax);
}

void LrgbModel::Pad(int pad, int code, int modifiers) {
    // A bad pad or code returns before the round trip below, so neither shift changes.
    if (pad < 0 || pad > 1 || code < 0 || code > 3) return;
    double& x = pad == 0 ? lShiftX : rgbShiftX;
    double& y = pad == 0 ? lShiftY : rgbShiftY;
    const double step = Step(modifiers, 1, 10, 0.1);
    // Both axes are rounded to two decimals, even though the code moves just one of them.
    x = EditRoundTrip("%.2f", x);
    y = EditRoundTrip("%.2f", y);
    switch (code) {
        case 0: y -= step; break;
        case 1: y += step; break;
        case 2: x += step; break;
        default: x -= step; break;
    }
}

// Mode 0 places the images by FixPos; modes 1 to 3 measure the offset between l and a scaled copy
// of rgb. The measured values stay in locals until the try block is left, so running out of memory
// keeps the previous position.
void LrgbModel::CalcAlign(CompositeMeasure& measure) {
    if (alignment == 0) {
        FixPos();
        return;
    }
    if (alignment < 1 || alignment > 3 || !l || !rgb) return;
    double dx = 0.0, dy = 0.0, angle = 0.0;
    try {
        // The measurement needs images of like scale and size. rgb is first resized by size, then
        // placed at the top left of a canvas with l's dimensions, the uncovered area being filled
        // with zeros. rgb itself is only read.
        CZylImage scaled, canvas;
        if (!scaled.Create(*rgb) || !canvas.Create(*rgb)) throw std::bad_alloc();
        (void)lumivex::LentImage<CImgResolution>(scaled)->Bilinear(rgb.get(), int(rgb->GetWidth() * size),
                                                                   int(rgb->GetHeight() * size), 1);
        // One fill value per plane, and at least one, so that data() points at a real element.
        const std::vector<float> outside(std::max(scaled.GetPlanes(), 1), 0.0f);
        (void)lumivex::LentImage<CImgResize>(canvas)->Do(l->GetWidth(), l->GetHeight(), CImgResize::LEFT_TOP,
                                                         outside.data(), &scaled, 1);
        const CPrcAlignSetting settings;
        switch (alignment) {
            // The angle is requested only if the settings ask for rotation. Otherwise, and in
            // modes 2 and 3, it stays 0 and rgbRotation ends up without a turn.
            case 1:
                (void)measure.StarAlign(&canvas, l.get(), settings.GetAutoLimit(), 1, &dx, &dy,
                                        settings.IsAutoCalcRotate() ? &angle : nullptr);
                break;
            case 2: (void)canvas.GetFitPrmFromCentroid(l.get(), dx, dy); break;
            default:
                (void)measure.Match(&canvas, l.get(), settings.GetMatchingGap(), settings.IsMatchingCalcSubpixel(), &dx,
                                    &dy);
                break;
        }
    } catch (const std::bad_alloc&) {
        NoMemory();
        return;
    }
    // l becomes the fixed reference and rgb carries the whole correction. The half-growth term is
    // the one from FixPos, less the measured offset: width 500 at size 2.0 with a dx of 3 that
    // Tiny0 leaves alone gives 250 - 3 = 247.
    lShiftX = lShiftY = lRotation = 0.0;
    rgbShiftX = rgb->GetWidth() * (size - 1.0) * 0.5 - Tiny0(dx);
    rgbShiftY = rgb->GetHeight() * (size - 1.0) * 0.5 - Tiny0(dy);
    rgbRotation = Tiny0(-angle);
}

LrgbModel::AlignResult LrgbModel::RunAlignment(CompositeMeasure& measure,
                                               const std::function<void(bool)>& enableWindows) {
    // Mode 0 depends on reference points here, so the run is refused before any window is
    // disabled.
    if (alignment == 0 && !BothHavePoints()) {
        (void)ShowMessage(kNoPoints, MB_OK | MB_ICONINFORMATION);
        return AlignResult::NoPoints;
    }
    // The windows are disabled and the progress pump switched on around the calculation, then both
    // are undone in reverse order. Keep the two halves paired when adding an exit.
    if (enableWindows) enableWindows(false);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_ON, 0);
    CalcAlign(measure);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_OFF, 0);
    if (enableWindows) enableWindows(true);
    // Done means that the run ended. CalcAlign returns nothing, so a memory failure inside it also
    // arrives here, after its own message.
    return AlignResult::Done;
}

bool LrgbModel::MakeLPlane() {
    // The old plane is dropped first, so a failure leaves lPlane empty rather than stale, and
    // Process then no longer picks the Lab route.
    lPlane.reset();
    if (!l) return false;
    try {
        lPlane = l->MakeLPlane();
    } catch (const std::bad_alloc&) {
        lPlane.reset();
    }
    // A null result and a bad_alloc both end here and give the same message.
    if (!lPlane) {
        NoMemory();
        return false;
    }
    return true;
}

bool LrgbModel::MakeAbPlane() {
    abPlane.reset();
    if (!rgb) return false;
    try {
        // A radius of zero skips the blur and its two working copies, and the plane comes directly
        // from rgb.
        if (blurRadius <= 0.0) {
            abPlane = rgb->MakeAbPlane(levelCut);
        } else {
            // The blur works on the colour copy cut to its level range,
            // whatever the level-cut setting says.
            auto cut = std::make_shared<CZylImage>();
            // A copy that reports failure is turned into bad_alloc, so that all failures share the
            // one handler below.
            if (!cut->CopyImage(*rgb, dcm::MainWindow(), kAbCaption)) throw std::bad_alloc();
            cut->CutOutOfLevel();
            // The filter reads cut and writes into this clone, which leaves rgb unchanged.
            auto blurred = rgb->Clone();
            if (!blurred) throw std::bad_alloc();
            {
                lumivex::LentImage<CImgFilterBlur> lent(blurred.get());
                lent->GaussianFilter(blurRadius, lent.Arg(cut.get()), nullptr, 1);
            }
            // The cut copy is no longer needed, and releasing it before the ab plane is made
            // lowers the peak memory use.
            cut.reset();
            abPlane = blurred->MakeAbPlane(levelCut);
        }
    } catch (const std::bad_alloc&) {
        abPlane.reset();
    }
    if (!abPlane) {
        NoMemory();
        return false;
    }
    return true;
}

void LrgbModel::CopyPointsToPlanes() {
    // Process hands the planes to Lab in place of the images, so they need the same points and
    // centre. Each pair is handled on its own, and a missing plane or image is skipped.
    if (lPlane && l) lPlane->CopyStdPtCtr(l.get());
    if (abPlane && rgb) abPlane->CopyStdPtCtr(rgb.get());
}

bool LrgbModel::ApplyLevel(double minimum, double maximum, std::span<const float* const> tables, int count) {
    if (!l) return false;
    try {
        // All changes go to a clone, and l is replaced only once the curve has been applied. A
        // failure before that leaves l as it was, and other owners of the old image do not see the
        // change.
        std::shared_ptr<CZylImage> own(l->Clone());
        if (!own) throw std::bad_alloc();
        // The levels are set on every plane before the second clone is taken, so the curve's
        // source and destination share the same range.
        for (int p = 0; p < own->GetPlanes(); ++p) (void)own->SetLevel(p, minimum, maximum);
        std::unique_ptr<CZylImage> copy = own->Clone();
        if (!copy) throw std::bad_alloc();
        {
            lumivex::LentImage<CImgToneCurve> lent(own.get());
            lent->Do(tables, count, lent.Arg(copy.get()), nullptr, 1, 0);
        }
        // The points must be copied while l still refers to the old image.
        own->CopyStdPtCtr(l.get());
        l = std::move(own);
    } catch (const std::bad_alloc&) {
        NoMemory();
        return false;
    }
    // lPlane was built from the old l and has to be made again. If that fails the result is false,
    // although l already holds the new image.
    return MakeLPlane();
}

void LrgbModel::UpdateRegistry(int save) {
    const char* s = kSection;
    // Nonzero save writes the settings and zero reads them into the same fields. Keep the key
    // names equal in both halves, or a stored setting will not be found again. Switches are
    // written as yes or no text and read as TYPE_BOOL.
    if (save) {
        // A setting that cannot be stored keeps its old value.
        (void)CRegistry::Write(s, "PosFix", std::string(overlay ? "yes" : "no"));
        (void)CRegistry::Write(s, "PosFixType", overlayKind, CRegistry::TYPE_INT);
        (void)CRegistry::Write(s, "PosFixSubAbsInv", std::string(overlayInvert ? "yes" : "no"));
        (void)CRegistry::Write(s, "AutoSize", std::string(autoSize ? "yes" : "no"));
        (void)CRegistry::Write(s, "LevelCut", std::string(levelCut ? "yes" : "no"));
        (void)CRegistry::Write(s, "Gauss", blurRadius);
        (void)CRegistry::Write(s, "Interp", interpolation, CRegistry::TYPE_INT);
        (void)CRegistry::Write(s, "Align", alignment, CRegistry::TYPE_INT);
        return;
    }
    (void)CRegistry::Read(s, "PosFix", 0, &overlay, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(s, "PosFixType", 0, &overlayKind, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, "PosFixSubAbsInv", 0, &overlayInvert, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(s, "AutoSize", 0, &autoSize, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(s, "LevelCut", 1, &levelCut, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(s, "Gauss", 0.0, &blurRadius);
    (void)CRegistry::Read(s, "Interp", 1, &interpolation, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, "Align", 0, &alignment, CRegistry::TYPE_INT);
}

ImageParameters LrgbModel::HistoryParameters() const {
    ImageParameters p;
    p.set("l_shift_x", lShiftX).set("l_shift_y", lShiftY).set("l_rotate", lRotation);
    p.set("rgb_shift_x", rgbShiftX).set("rgb_shift_y", rgbShiftY).set("rgb_rotate", rgbRotation);
    // The centres are recorded only if the composition uses them and both images are there to
    // supply them.
    if (UseCenter() && l && rgb) {
        const CfPoint a = l->GetStdCtr(), b = rgb->GetStdCtr();
        p.set("l_center", std::vector<double>{a.fx, a.fy});
        p.set("rgb_center", std::vector<double>{b.fx, b.fy});
    }
    p.set("scale", Scale());
    // The clamp keeps the recorded method within 0 to 4: a value of 7 is recorded as 4.
    p.set("interpolation", static_cast<CInterp::Method>(std::clamp(interpolation, 0, 4)));
    return p;
}

int LrgbModel::Process(CZylImage* target, ImageProcExecuteContext* context, int final, LrgbCompose& compose) {
    if (!target || !CheckValues()) return 1;
    (void)target->ToColor();
    const int centre = UseCenter() ? 1 : 0;
    std::optional<ImageHistoryCommitter> record;
    // The history entry is prepared before composing, from both inputs and the current parameters,
    // and only for a final run with both images.
    if (final && l && rgb)
        record.emplace(
            make_binary_history_committer(target, kOperation, l.get(), rgb.get(), HistoryParameters(), nullptr));
    // Lab needs both planes and no overlay. If either plane is missing, the Lrgb branch takes over
    // as long as both images exist.
    if (!overlay && lPlane && abPlane) {
        compose.Lab(target, {lPlane.get(), lShiftX, lShiftY, lRotation},
                    {abPlane.get(), rgbShiftX, rgbShiftY, rgbRotation}, centre, Scale(), interpolation, levelCut,
                    context, final);
    } else if (l && rgb) {
        // Inversion matters only for kind 1, which becomes 2. Kind 0 with overlayInvert set stays
        // 0.
        const unsigned kind = overlayKind == 1 && overlayInvert ? 2u : unsigned(overlayKind);
        compose.Lrgb(target, {l.get(), lShiftX, lShiftY, lRotation}, {rgb.get(), rgbShiftX, rgbShiftY, rgbRotation},
                     centre, Scale(), context, overlay, kind, final);
    }
    // Reached only after the composition has returned; an exception from it skips the commit.
    if (record) record->commit();
    return 1;
}

// ---------------------------------------------------------------------------

void LrgbLevelRange::Init(double minimumValue, double maximumValue) {
    minimum = minimumValue;
    maximum = maximumValue;
    // The slider range extends half the span beyond each end: 0 to 100 gives -50 to 150. The step
    // is ten slider units, rounded down to a whole number once above 1, so 2.5 becomes 2 while 0.4
    // stays.
    const double half = (maximum - minimum) * 0.5;
    low = minimum - half;
    high = maximum + half;
    step = (high - low) / kSteps * 10.0;
    if (step > 1.0) step = std::floor(step);
}

int LrgbLevelRange::ValueToPos(double v) const {
    // An empty range would divide by zero, so it maps to position 0. Otherwise low maps to 0 and
    // high to kSteps, with fractions cut off.
    if (high == low) return 0;
    return int((v - low) / (high - low) * kSteps);
}

double LrgbLevelRange::PosToValue(int p) const {
    // One slider unit expressed as a value; it goes to V along with the converted position.
    const double unit = (high - low) / kSteps;
    return CFltPtrCtrl::V(low + double(p) / kSteps * (high - low), unit);
}

void LrgbLevelRange::Recentre() {
    // The range is rebuilt only when an end lies more than one step outside. With low -50 and step
    // 2, a minimum of -51 changes nothing, while -53 does. The step itself is kept.
    if (minimum < low - step || maximum > high + step) {
        const double half = (maximum - minimum) * 0.5;
        low = minimum - half;
        high = maximum + half;
    }
}

// The minimum stays at least one step below the maximum: with maximum 100 and step 2, sliding to
// 99 gives 98. SlideMax mirrors this rule.
void LrgbLevelRange::SlideMin(int position) { minimum = std::min(PosToValue(position), maximum - step); }

void LrgbLevelRange::SlideMax(int position) { maximum = std::max(PosToValue(position), minimum + step); }

void LrgbLevelRange::Spin(int which, int delta, int modifiers) {
    const double s = Signed(delta, Step(modifiers, 1, 10, 0.1));
    (which == 0 ? minimum : maximum) += s;
}

// The radius stays within 0 to 5, and at 0 MakeAbPlane does no blur.
double StepBlurRadius(double radius, int delta) { return std::clamp(radius + Signed(delta, 0.1), 0.0, 5.0); }

}  // namespace lumivex::dlg
