/*
 * Combines three source images, one for each channel, into one colour picture, giving each its own
 * shift, rotation and size. The same model serves RGB and CMY; a constant set supplies the
 * registry section, the tie rule and the choice of compose call. Placements come from reference
 * points, from measuring against a reference image, or from single steps by hand, and Process then
 * uses them as they stand. A preview can instead show the average or the largest difference of the
 * placed sources, which needs the reference image.
 */
#include "qord01/ThreeChannelModel.h"

#include "SpinSteps.h"

#include "qord01/ScriptText.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/PrcStarAlign.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace lumivex::dlg {

namespace {

constexpr const char* kNoPoints =
    "基準点が設定されていない画像があります。\n位置合わせを行うすべての画像に基準点を設定してください。";
constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord01)";

using steps::Points;
using steps::Signed;
using steps::Step;
using steps::Tiny0;

// `to` := `from` as three planes. A colour image is taken as it is (the
// conversion leaves a colour destination untouched).
bool ColourCopy(CZylImage& to, CZylImage& from) {
    if (from.IsColor()) return to.CopyImage(from, dcm::MainWindow(), nullptr) != 0;
    return to.ToColor(&from, 0) != 0;
}

// The image must hold two points; CalcMagSize checks this before calling. Points at (0, 0) and (3,
// 4) give 5.
double PointDistance(const CZylImage& image) {
    const CfPoint a = image.GetStdPt(0);
    const CfPoint b = image.GetStdPt(1);
    return std::hypot(b.fx - a.fx, b.fy - a.fy);
}

}  // namespace

// Built on the first call and then shared, so the returned reference stays valid for later use.
// The values are matched to fields by position; a new field needs its place in both sets.
const ThreeChannelSet& ThreeChannelSet::Rgb() {
    static const ThreeChannelSet set{
        "Dialog\\RGBCmpst",
        "RGB合成",
        {"赤(&R)：", "緑(&G)：", "青(&B)："},
        {2, 2, 1},
        true,
        true,
        "%s\n\nこの画像は履歴を編集中です。\n現在表示している状態の画像を使用して処理を実行しますか？",
        false,
    };
    return set;
}

// Has its own registry section, so the settings of CMY and RGB do not overwrite each other.
const ThreeChannelSet& ThreeChannelSet::Cmy() {
    static const ThreeChannelSet set{
        "Dialog\\CMYCmpst",
        "CMY合成",
        {"シアン(&C)：", "マゼンタ(&M)：", "イエロー(&Y)："},
        {2, 2, 1},
        false,
        false,
        "%s\n\nこの画像は履歴を編集中です。\n現在表示している状態に対して処理を実行しますか？",
        true,
    };
    return set;
}

ThreeChannelCompose::~ThreeChannelCompose() = default;

// The placements go in channel order: red, green, blue. `changed` may be null, which Process
// passes when the set does not use the flags.
void ThreeChannelCompose::Rgb(CZylImage* destination, const std::array<Placement, 3>& c, int useCenter,
                              int interpolation, ImageProcExecuteContext* context, int* changed, int showProgress) {
    lumivex::LentImage<CImgRgbCmpst> lent(destination);
    lent->Do(lent.Arg(c[0].source), c[0].shiftX, c[0].shiftY, c[0].rotation, c[0].size, lent.Arg(c[1].source),
             c[1].shiftX, c[1].shiftY, c[1].rotation, c[1].size, lent.Arg(c[2].source), c[2].shiftX, c[2].shiftY,
             c[2].rotation, c[2].size, useCenter, static_cast<CInterp::Method>(interpolation), context, changed,
             showProgress, std::string());
}

// Like the RGB call, but this composer is given no changed flags.
void ThreeChannelCompose::Cmy(CZylImage* destination, const std::array<Placement, 3>& c, int useCenter,
                              int interpolation, ImageProcExecuteContext* context, int showProgress) {
    lumivex::LentImage<CImgCmyComposit> lent(destination);
    lent->Do(lent.Arg(c[0].source), c[0].shiftX, c[0].shiftY, c[0].rotation, c[0].size, lent.Arg(c[1].source),
             c[1].shiftX, c[1].shiftY, c[1].rotation, c[1].size, lent.Arg(c[2].source), c[2].shiftX, c[2].shiftY,
             c[2].rotation, c[2].size, useCenter, static_cast<CInterp::Method>(interpolation), context, 0,
             showProgress);
}

// The neutral size is 1, not 0, since it is a scale factor. The changed flags are left alone.
void ThreeChannelModel::ResetPlacements() noexcept {
    shiftX = {0, 0, 0};
    shiftY = {0, 0, 0};
    rotation = {0, 0, 0};
    size = {1, 1, 1};
}

// Process relies on this before it uses the sources without further null checks.
bool ThreeChannelModel::Complete() const noexcept {
    return std::all_of(sources.begin(), sources.end(), [](const ImagePtr& s) { return s != nullptr; });
}

// A missing image counts as having no points, so this also needs all three sources.
bool ThreeChannelModel::AllHavePoints() const noexcept {
    return std::all_of(sources.begin(), sources.end(), [](const ImagePtr& s) { return Points(s) > 0; });
}

// Size is found from the distance between two points, so exactly two are needed in each image; one
// or three will not do.
bool ThreeChannelModel::AutoSizeEnabled() const noexcept {
    return std::all_of(sources.begin(), sources.end(), [](const ImagePtr& s) { return Points(s) == 2; });
}

// Places channel c on one of the other two, the anchor. The anchor's own shift and rotation go
// into the fit, so c follows an anchor that has itself been moved. Without points on either of the
// others, c stays at zero.
void ThreeChannelModel::FixPos(int c) {
    if (c < 0 || c > 2) return;
    shiftX[c] = shiftY[c] = rotation[c] = 0.0;
    const int a = (c + 1) % 3, b = (c + 2) % 3;
    const int pa = Points(sources[a]), pb = Points(sources[b]);
    if (pa == 0 && pb == 0) return;
    // The image with more points wins; a tie goes to the set's table. For channel 0, counts of 2
    // and 1 in channels 1 and 2 choose channel 1, while 2 and 2 choose channel 2.
    const int anchor = pa > pb ? a : pb > pa ? b : set_.anchorOnTie[c];
    if (!sources[c] || !sources[anchor]) return;
    (void)sources[anchor]->GetFitPrm(sources[c].get(), shiftX[c], shiftY[c], rotation[c], shiftX[anchor],
                                     shiftY[anchor], rotation[anchor]);
}

// Channel 0 is the measure for the other two, so its own size is fixed at 1.
void ThreeChannelModel::CalcMagSize() {
    size[0] = 1.0;
    CalcMagSize(1);
    CalcMagSize(2);
}

// The size is this channel's point distance over that of channel 0: 105 against 100 gives 1.05. If
// either image does not have exactly two points, the earlier size stays.
void ThreeChannelModel::CalcMagSize(int c) {
    if (c < 1 || c > 2) return;
    if (Points(sources[c]) != 2 || Points(sources[0]) != 2) return;
    const double first = PointDistance(*sources[0]);
    // Two points on one pixel give no length to measure against.
    if (first == 0.0) return;
    size[c] = PointDistance(*sources[c]) / first;
}

// Only the new source is placed again, but all sizes are worked out, because a new channel 0
// changes the measure for the others.
void ThreeChannelModel::ChooseSource(int c, ImagePtr source) {
    if (c < 0 || c > 2) return;
    sources[c] = std::move(source);
    FixPos(c);
    CalcMagSize();
    changed[c] = 1;
}

// Starts from the two-decimal text of the angle, then stops at the limit without wrapping round.
void ThreeChannelModel::StepRotation(int c, int delta, int modifiers) {
    if (c < 0 || c > 2) return;
    const double v = EditRoundTrip("%.2f", rotation[c]) + Signed(delta, Step(modifiers, 1, 10, 0.1));
    rotation[c] = std::clamp(v, -kRotationLimit, kRotationLimit);
    changed[c] = 1;
}

// Shift and control give finer steps here, 0.01 and 0.0001, unlike rotation, where shift gives the
// larger step of 10. The text form needs four decimals, or the finest step would be lost.
void ThreeChannelModel::StepSize(int c, int delta, int modifiers) {
    if (c < 0 || c > 2) return;
    const double v = EditRoundTrip("%.4f", size[c]) + Signed(delta, Step(modifiers, 1.0, 0.01, 0.0001));
    size[c] = std::clamp(v, kSizeMin, kSizeMax);
    changed[c] = 1;
}

void ThreeChannelModel::Pad(int c, int code, int modifiers) {
    // Codes are checked here, so the default case below can only be code 3, a move to the left.
    if (c < 0 || c > 2 || code < 0 || code > 3) return;
    const double step = Step(modifiers, 1, 10, 0.1);
    const double x = EditRoundTrip("%.2f", shiftX[c]);
    const double y = EditRoundTrip("%.2f", shiftY[c]);
    switch (code) {
        // Both shifts are written back, so the one that does not move is also rounded to two
        // decimals.
        case 0: shiftX[c] = x, shiftY[c] = y - step; break;
        case 1: shiftX[c] = x, shiftY[c] = y + step; break;
        case 2: shiftX[c] = x + step, shiftY[c] = y; break;
        default: shiftX[c] = x - step, shiftY[c] = y; break;
    }
    changed[c] = 1;
}

// Works out all three placements by the chosen method: 0 uses the reference points, 1 to 3 measure
// against the reference image, and other values change nothing. Sizes are not touched.
void ThreeChannelModel::CalcAlign(CompositeMeasure& measure) {
    if (alignment == 0) {
        for (int c = 0; c < 3; ++c) FixPos(c);
        return;
    }
    if (alignment < 1 || alignment > 3) return;
    const CPrcAlignSetting settings;
    for (int c = 0; c < 3; ++c) {
        // Fresh zeros for each channel: a missing source, or one that is the reference itself,
        // ends with no shift or rotation.
        double x = 0.0, y = 0.0, angle = 0.0;
        CZylImage* source = sources[c].get();
        // Without a reference image there is nothing to measure against.
        if (source && reference && source != reference.get()) {
            switch (alignment) {
                // Only this method can measure an angle, and only if the settings ask for it;
                // otherwise the null pointer leaves `angle` at 0.
                case 1:
                    (void)measure.StarAlign(source, reference.get(), settings.GetAutoLimit(), 1, &x, &y,
                                            settings.IsAutoCalcRotate() ? &angle : nullptr);
                    break;
                case 2: (void)source->GetFitPrmFromCentroid(reference.get(), x, y); break;
                default:
                    (void)measure.Match(source, reference.get(), settings.GetMatchingGap(),
                                        settings.IsMatchingCalcSubpixel(), &x, &y);
                    break;
            }
        }
        // The measured offset is undone by its opposite: 3.5 gives a shift of -3.5. Tiny0 also
        // turns the -0.0 that comes from negating 0 into a plain 0.
        shiftX[c] = Tiny0(-x);
        shiftY[c] = Tiny0(-y);
        rotation[c] = Tiny0(-angle);
        changed[c] = 1;
    }
}

// Wraps CalcAlign for use from a window. Done means that the run was carried out, not that each
// measurement found a match, since their results are not looked at.
ThreeChannelModel::AlignResult ThreeChannelModel::RunAlignment(CompositeMeasure& measure,
                                                               const std::function<void(bool)>& enableWindows) {
    // Checked before the windows are disabled, so this early return has nothing to switch back on.
    if (alignment == 0 && !AllHavePoints()) {
        (void)ShowMessage(kNoPoints, MB_OK | MB_ICONINFORMATION);
        return AlignResult::NoPoints;
    }
    // `enableWindows` may be empty. The windows stay disabled while the progress pump is on and
    // return only after it is off.
    if (enableWindows) enableWindows(false);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_ON, 0);
    CalcAlign(measure);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_OFF, 0);
    if (enableWindows) enableWindows(true);
    return AlignResult::Done;
}

// Keeps the choices of method and display under the set's own section. Sources and placements are
// not stored.
void ThreeChannelModel::UpdateRegistry(int save) {
    const char* s = set_.section;
    if (save) {
        // A setting that cannot be stored keeps its old value.
        (void)CRegistry::Write(s, "PosFix", std::string(positionDisplay ? "yes" : "no"));
        (void)CRegistry::Write(s, "PosFixType", displayKind, CRegistry::TYPE_INT);
        (void)CRegistry::Write(s, "Interp", interpolation, CRegistry::TYPE_INT);
        (void)CRegistry::Write(s, "Align", alignment, CRegistry::TYPE_INT);
        return;
    }
    (void)CRegistry::Read(s, "PosFix", 0, &positionDisplay, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(s, "PosFixType", 0, &displayKind, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, "Interp", 1, &interpolation, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, "Align", 0, &alignment, CRegistry::TYPE_INT);
}

// Returns 1 also when there is nothing to draw; 0 can come only from the difference display.
int ThreeChannelModel::Process(CZylImage* document, ImageProcExecuteContext* context, int final,
                               ThreeChannelCompose& compose) {
    if (!document || !Complete()) return 1;
    (void)document->ToColor();
    // A final run composes even when a check display is switched on, so the averages and
    // differences appear only in previews.
    if (final || !positionDisplay) {
        std::array<ThreeChannelCompose::Placement, 3> p{};
        for (int c = 0; c < 3; ++c) p[c] = {sources[c].get(), shiftX[c], shiftY[c], rotation[c], size[c]};
        if (set_.cmy)
            compose.Cmy(document, p, UseCenter() ? 1 : 0, interpolation, context, final);
        else
            compose.Rgb(document, p, UseCenter() ? 1 : 0, interpolation, context,
                        set_.changedFlags ? changed.data() : nullptr, final);
        return 1;
    }
    // The check displays are drawn in the reference image's frame.
    if (!reference) return 1;
    // A display kind other than 1 shows the average.
    return displayKind == 1 ? CheckDifference(document, context) : CheckAverage(document, context);
}

// Adds the three placed sources and divides by 3, so pixels of 90, 120 and 150 give 120. Misplaced
// stars show up as separate, fainter spots.
int ThreeChannelModel::CheckAverage(CZylImage* document, ImageProcExecuteContext* context) {
    try {
        CImgComposit a, b;
        if (!a.Create(*reference) || !b.Create(*reference)) return 1;
        const auto interp = static_cast<CInterp::Method>(interpolation);
        const int centre = UseCenter() ? 1 : 0;
        // Two images take turns as base and destination, so none is read and written in one step.
        // After three rounds the sum is in `a`, which leaves `b` free for the colour copy.
        CImgComposit* work[2] = {&a, &b};
        // A := B + red, B := A + green, A := B + blue.
        for (int c = 0; c < 3; ++c) {
            CImgComposit* dest = work[c % 2];
            CImgComposit* base = work[(c + 1) % 2];
            dest->DoMag(base, sources[c].get(), shiftX[c], shiftY[c], rotation[c], centre, size[c], CImgComposit::ADD,
                        interp, 0.0, 0, 0, 0.0, 0, context, 1, -1);
        }
        if (!ColourCopy(b, a)) return 1;
        lumivex::LentImage<CImgCalculation>(document)->Do(3.0, CImgCalculation::DIV, 0, &b, context, 1);
        // The average lies in the range of one source, so the reference's levels suit it. A
        // reference with fewer planes lends its first plane's levels to the rest.
        for (int p = 0; p < document->GetPlanes(); ++p) {
            const int from = p < reference->GetPlanes() ? p : 0;
            (void)document->SetLevel(p, reference->GetLevelMin(from), reference->GetLevelMax(from));
        }
    } catch (const std::bad_alloc&) {
        // A work image that cannot be had leaves the preview as it stood.
    }
    return 1;
}

// Shows for each pixel the largest difference between any two placed sources: 100, 120 and 90
// differ by 20, 30 and 10, giving 30. Well aligned channels of similar brightness come out dark.
int ThreeChannelModel::CheckDifference(CZylImage* document, ImageProcExecuteContext* context) {
    bool copied = false;
    try {
        const auto interp = static_cast<CInterp::Method>(interpolation);
        const int centre = UseCenter() ? 1 : 0;
        // Each source placed alone in its own frame.
        CImgComposit placed[3], zero[3];
        for (int c = 0; c < 3; ++c) {
            // A failed Create is thrown as bad_alloc, so it ends in the same handler as a real
            // lack of memory.
            if (!zero[c].Create(*sources[c]) || !placed[c].Create(*sources[c])) throw std::bad_alloc();
            placed[c].DoMag(&zero[c], sources[c].get(), shiftX[c], shiftY[c], rotation[c], centre, size[c],
                            CImgComposit::ADD, interp, 0.0, 0, 0, 0.0, 0, context, 1, -1);
        }
        // D1 = |R' - G'|, D2 = |G' - B'|, D3 = |B' - R'|.
        CImgComposit diff[3];
        for (int c = 0; c < 3; ++c) {
            // Wraps round, so channel 2 is compared with channel 0.
            const int n = (c + 1) % 3;
            if (!diff[c].Create(*sources[c])) throw std::bad_alloc();
            diff[c].Do(&placed[c], &placed[n], 0.0, 0.0, 0.0, 1, CImgComposit::ABS_DIFF, interp, 0.0, 0, 0, 0.0, 0,
                       context, 1, -1);
        }
        // The largest of the three, over an all-zero start.
        CImgComposit m[2], start;
        if (!start.Create(*reference) || !m[0].Create(*reference) || !m[1].Create(*reference)) throw std::bad_alloc();
        CZylImage* base = &start;
        // The base runs from `start` to m[0], m[1] and m[0] again, so a destination is never its
        // own base. `base` ends on the image holding the result.
        for (int c = 0; c < 3; ++c) {
            CImgComposit* dest = &m[c % 2];
            dest->Do(base, &diff[c], 0.0, 0.0, 0.0, centre, CImgComposit::BRIGHTER, interp, 0.0, 0, 0, 0.0, 0, context,
                     1, -1);
            base = dest;
        }
        CZylImage colour;
        if (!colour.Create(*base)) throw std::bad_alloc();
        // The document receives the result only in this last step, so a failure further up does
        // not leave it half drawn.
        copied = ColourCopy(colour, *base) && document->CopyImage(colour, dcm::MainWindow(), nullptr) != 0;
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    // Handled after the try block, when the work images have already been released. Unlike the
    // average display, this one reports the failure to the user.
    if (!copied) {
        (void)ShowMessage(kNoMemory, MB_OK | MB_ICONWARNING);
        return 0;
    }
    return 1;
}

}  // namespace lumivex::dlg
