/*
 * Evens out an image with a flat derived from the image itself, steered by a radius in percent and
 * an upper level. Open or SetScriptParam must first measure the levels, since the limits and the
 * fractions given to the filter rest on them. For a preview, MakeFlat builds the flat once and
 * PreviewPiece applies it; Final does the whole work in one go and records it in the history. The
 * remaining methods keep the marker, the visible histogram range and the typed values in step.
 */
#include "qord01/SelfFlatModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/NumberText.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgSelfFlat.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include "platform/CLocaleText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

namespace lumivex::dlg {

namespace {

double Clamp(double v, double lo, double hi) { return v > hi ? hi : v < lo ? lo : v; }

double LevelMax(const CZylImage& image, int plane) { return image.GetLevelMin(plane) + image.GetLevelRange(plane); }

}  // namespace

void SelfFlatModel::HistRange(double min, double max, double& low, double& high) {
    // The upper margin is taken from the lowered low, so it is slightly wider: levels 0 to 100
    // give -12 and 113.44.
    low = min - 0.12 * (max - min);
    high = max + 0.12 * (max - low);
    // Equal levels leave no width: one unit around the value keeps the
    // positions finite.
    if (!(high > low)) {
        const double mid = 0.5 * (min + max);
        low = mid - 0.5;
        high = mid + 0.5;
    }
}

// Finds the lowest and highest level over all planes and their middle. Planes from 100 to 900 and
// from 50 to 1050 give 50, 1050 and a midpoint of 550.
void SelfFlatModel::MeasureOverall(const CZylImage& target) {
    const int planes = std::max(target.GetPlanes(), 1);
    overallMin = target.GetLevelMin(0);
    overallMax = LevelMax(target, 0);
    for (int p = 1; p < planes; ++p) {
        overallMin = std::min(overallMin, target.GetLevelMin(p));
        overallMax = std::max(overallMax, LevelMax(target, p));
    }
    midpoint = overallMin + (overallMax - overallMin) / 2.0;
}

void SelfFlatModel::TakeLevels(const CZylImage& target) {
    if (target.IsColor()) {
        for (int p = 0; p < 3; ++p) {
            const auto c = std::size_t(p) + 1;
            dispMin[c] = target.GetLevelMin(p);
            dispMax[c] = LevelMax(target, p);
            HistRange(dispMin[c], dispMax[c], histLowCh[c], histHighCh[c]);
        }
    }
    // Entry 0 holds plane 0 and is set for colour images as well; entries 1 to 3 hold the three
    // colour planes. The working range starts from entry 0.
    dispMin[0] = target.GetLevelMin(0);
    dispMax[0] = LevelMax(target, 0);
    HistRange(dispMin[0], dispMax[0], histLowCh[0], histHighCh[0]);
    levelLow = dispMin[0];
    histLow = histLowCh[0];
    histHigh = histHighCh[0];
}

void SelfFlatModel::Open(const CZylImage& target, bool interactive) {
    TakeLevels(target);
    MeasureOverall(target);
    // Only an interactive start resets the radius and level, so other callers keep the settings
    // they loaded.
    if (interactive) {
        radius = kRadiusDefault;
        levelHigh = midpoint;
    }
}

// Turns the settings into fractions. With overall levels 100 to 1100, a radius of 50 and a level
// of 600 both give 0.5. An image of one single level has no range to divide by and gives 1.0.
// Either pointer may be null.
void SelfFlatModel::GetParamForImgSelfFlat(double* radiusFraction, double* levelFraction) const {
    if (radiusFraction) *radiusFraction = radius / 100.0;
    if (levelFraction) {
        const double range = std::fabs(overallMax - overallMin);
        *levelFraction = range > 0.0 ? std::fabs(levelHigh - overallMin) / range : 1.0;
    }
}

double SelfFlatModel::PosToValue(int pos) const {
    const int w = std::max(histWidth, 1);
    const double span = histHigh - histLow;
    // The second argument is the level width of one pixel. On a 200 pixel histogram from 0 to
    // 1000, position 50 stands for 250 with a step of 5.
    return CFltPtrCtrl::V(histLow + double(pos) / w * span, span / w);
}

int SelfFlatModel::ValueToPos(double value) const {
    const double span = histHigh - histLow;
    const double x = (value - histLow) / span * histWidth;
    // An empty range divides by zero, so a result that is not finite goes to position 0. The clamp
    // below keeps the cast to int within its range for values far outside the view.
    if (!std::isfinite(x)) return 0;
    return static_cast<int>(Clamp(std::trunc(x), -1e9, 1e9));
}

void SelfFlatModel::TypeRadius(double v) { radius = Clamp(v, 0.0, kRadiusMax); }
void SelfFlatModel::SpinRadius(int delta) { radius = Clamp(radius + (delta < 1 ? 1.0 : -1.0), 0.0, kRadiusMax); }
void SelfFlatModel::TypeLevelHigh(double v) { levelHigh = Clamp(v, 0.0, overallMax); }
void SelfFlatModel::SpinLevelHigh(int delta) {
    levelHigh = Clamp(levelHigh + (delta < 1 ? 0.1 : -0.1), 0.0, overallMax);
}
void SelfFlatModel::SlideRadius(int pos) { radius = Clamp(pos, 0.0, kRadiusMax); }

bool SelfFlatModel::SlideMarker(int code, int pos) {
    // Only the release of the second thumb changes the level; other codes return false and leave
    // it alone.
    if (code != kSecondThumbReleased) return false;
    levelHigh = std::min(PosToValue(pos), overallMax);
    return true;
}

// Moves the edge of the view to a level outside it and then zooms out, so the marker does not sit
// right on the border. With a view of 0 to 100 and a level of 150, the view becomes -30 to 180.
bool SelfFlatModel::FollowLevel() {
    bool widened = false;
    if (histLow > levelHigh) {
        histLow = levelHigh;
        ZoomOut();
        widened = true;
    }
    if (levelHigh > histHigh) {
        histHigh = levelHigh;
        ZoomOut();
        widened = true;
    }
    return widened;
}

void SelfFlatModel::ZoomIn() {
    const double w = histHigh - histLow;
    // Closes in around the upper level but keeps the lower level in view. A view of 0 to 100 with
    // levels 10 and 60 becomes 10 to 85.
    const double low = std::min(levelHigh - w / 4, levelLow);
    const double high = std::max(levelHigh + w / 4, levelHigh);
    // A range that would close up keeps the one before.
    if (high > low) histLow = low, histHigh = high;
}

void SelfFlatModel::ZoomOut() {
    // The width is taken before either edge moves, so both sides grow equally: 0 to 100 becomes
    // -20 to 120.
    const double w = histHigh - histLow;
    histLow -= 0.2 * w;
    histHigh += 0.2 * w;
}

// Formats the brightness and parses the text again, so the level equals the number as displayed.
// Text that cannot be parsed gives 0.
double SelfFlatModel::PickedLevel(double brightness, double plane0Range) {
    CFltPtrCtrl text;
    const std::string& shown = text.Str(brightness, plane0Range / 1024.0 / 10.0);
    double v = 0.0;
    (void)std::from_chars(shown.data(), shown.data() + shown.size(), v);
    return v;
}

std::string SelfFlatModel::ScriptLine() const {
    ScriptLineBuilder b(kCommand);
    b.Text("LevelHigh", FormatReal("%g", levelHigh));
    b.Text("Radius", FormatReal("%g", radius));
    return b.Line(false);
}

std::string SelfFlatModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"SelfFlat", "セルフフラット補正"}, {"LevelHigh", "最大値"}, {"Radius", "半径"}});
}

void SelfFlatModel::SetScriptParam(const std::string& params, const CZylImage& target) {
    // Has to come first: the midpoint is the default for a missing LevelHigh, and the overall
    // levels are its limits.
    MeasureOverall(target);
    radius = Clamp(CScript::Read(params, "Radius", kRadiusDefault), 0.0, kRadiusMax);
    levelHigh = Clamp(CScript::Read(params, "LevelHigh", midpoint), overallMin, overallMax);
}

void SelfFlatModel::SetImageParameters(const ImageParameters& params) {
    if (params.size() == 0) return;
    if (params.contains("radius")) radius = Clamp(params.get("radius").as_float64(), 0.0, kRadiusMax);
    if (params.contains("level_max")) levelHigh = params.get("level_max").as_float64();
}

ImageParameters SelfFlatModel::HistoryParameters() const {
    ImageParameters p;
    p.set("radius", radius);
    p.set("level_max", levelHigh);
    return p;
}

int SelfFlatModel::PreviewAmount(int width, int height) {
    // An image without area gets the minimum amount, which also avoids relying on a zero width
    // below.
    if (width <= 0 || height <= 0) return 128;
    // The products are formed in 64 bits so that large images do not overflow. For 4000 by 3000
    // pixels the amount is 748000 and the whole image is 6000, so 6000 is returned.
    const std::int64_t amount = std::max<std::int64_t>(128, height / 16) * width;
    // Bands of amount x 2000 / width lines: more than the height is one band.
    const std::int64_t whole = std::max<std::int64_t>((std::int64_t(height) * width + 1999) / 2000, 1);
    return int(std::min(amount, whole));
}

int SelfFlatModel::MakeFlat(CZylImage& source) {
    double r = 0.0, l = 0.0;
    GetParamForImgSelfFlat(&r, &l);
    try {
        flat_ = std::make_shared<CZylImage>();
        // A failure here or a lack of memory drops flat_, so a half-made flat is not kept.
        if (!CImgSelfFlat::MakeFlatImage(r, l, &source, flat_)) {
            flat_.reset();
            return 0;
        }
        const int planes = std::min(flat_->GetPlanes(), 3);
        // PreviewPiece needs these averages along with the flat, so both are renewed together. At
        // most three planes are stored.
        for (int p = 0; p < planes; ++p) means_[p] = flat_->GetAvrGrayRaw(p);
        return 1;
    } catch (const std::bad_alloc&) {
        flat_.reset();
        return 0;
    }
}

void SelfFlatModel::PreviewPiece(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context) {
    lumivex::LentImage<CImgSelfFlat> lent(target);
    lent->Do(lent.Arg(&source), flat_, means_, context);
}

int SelfFlatModel::Final(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context) {
    // A source too small is reported before a history entry is begun. An empty source skips this
    // message and is left to the filter call.
    if (!source.IsEmpty() && !CImgSelfFlat::Fits(source.GetWidth(), source.GetHeight())) {
        (void)ShowMessage(text::format_c(kTooSmall, source.GetWidth(), source.GetHeight(), CImgSelfFlat::kBinning),
                          MB_OK | MB_ICONINFORMATION);  // only OK to answer
        return 0;
    }
    double r = 0.0, l = 0.0;
    GetParamForImgSelfFlat(&r, &l);
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, &source, HistoryParameters(), context);
    {
        lumivex::LentImage<CImgSelfFlat> lent(target);
        if (!lent->Do(r, l, lent.Arg(&source), context)) return 0;
    }
    committer.commit();
    return 1;
}

// --- The window-less host ---

CZylImage* SelfFlatHost::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void SelfFlatHost::SetScriptParam(std::string& param) {
    // The limits come from the image, so without one the script is not read at all.
    if (GetImage()) model_.SetScriptParam(param, *GetImage());
}

int SelfFlatHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int SelfFlatHost::ImageProc(Context* context, int final) {
    if (!GetImage() || !Source()) return 0;
    if (!final) {
        // A preview before MakeFlat has produced a flat does nothing and still counts as success.
        if (!model_.HasFlat()) return 1;
        model_.PreviewPiece(*GetImage(), *Source(), context);
        return 1;
    }
    return model_.Final(*GetImage(), *Source(), context);
}

void SelfFlatHost::ScriptToCmd(std::string& script, std::string& display) {
    display = SelfFlatModel::ScriptToCmd(script);
}

int SelfFlatHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
