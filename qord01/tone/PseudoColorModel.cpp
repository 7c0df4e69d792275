/*
 * Maps the interval from min to max of an image to a false-colour palette, and keeps the
 * arithmetic of the dialog's histogram with its two handles. Open sets the visible range and the
 * histogram width, on which the position, slide and zoom methods depend; whatever changes the
 * range calls UpdateGap, so that the handles keep their least distance. The values can also come
 * from a script line or history parameters, and Apply then colours the target from a source image.
 * PseudoColorHost runs this without a window, asking the main window about mask users before a
 * replay and telling it of the changed colour mode afterwards.
 */
#include "qord01/PseudoColorModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcst/MessageBoxModel.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/NumberText.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumivex::dlg {

namespace {

// These three numbers are messages sent to the main window; it has to know them by the same
// values.
constexpr std::uint32_t kAskReleaseMaskUsers = 1166;
constexpr std::uint32_t kReleaseMaskUsers = 1167;
constexpr std::uint32_t kColourModeChanged = 1155;

// Words and texts share one index, which Apply also casts to CImgFalseColor::Palette. The order of
// both tables must therefore follow that enum.
constexpr const char* kWords[PseudoColorModel::kPalettes] = {"Rainbow1",  "Rainbow2", "BlueWhite",
                                                             "CyanWhite", "RedWhite", "BlackBody"};
constexpr const char* kTexts[PseudoColorModel::kPalettes] = {"レインボー1", "レインボー2", "青-白",
                                                             "シアン-白",   "赤-白",       "黒体輻射"};

int ValidPalette(int index) { return index >= 0 && index < PseudoColorModel::kPalettes ? index : 0; }

}  // namespace

const char* PseudoColorModel::PaletteWord(int index) { return kWords[index >= 1 && index <= 5 ? index : 0]; }

const char* PseudoColorModel::PaletteText(int index) { return kTexts[ValidPalette(index)]; }

// An unknown or missing word gives 0, the same result as Rainbow1, so a faulty line still has a
// usable palette.
int PseudoColorModel::PaletteOfWord(const std::string& word) {
    for (int i = 0; i < kPalettes; ++i)
        if (CScript::Same(word, kWords[i])) return i;
    return 0;
}

std::string PseudoColorModel::ScriptLine() const {
    ScriptLineBuilder b(kCommand);
    b.Text("Min", FormatReal("%g", min));
    b.Text("Max", FormatReal("%g", max));
    b.Text("Palette", PaletteWord(palette));
    b.Int("Repeat", repeat);
    return b.Line(false);
}

std::string PseudoColorModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"PseudoColor", "疑似カラー"},
                                   {"Min", "最小値"},
                                   {"Max", "最大値"},
                                   {"Palette", "パレット"},
                                   {"Rainbow1", "レインボー1"},
                                   {"Rainbow2", "レインボー2"},
                                   {"BlueWhite", "青-白"},
                                   {"CyanWhite", "シアン-白"},
                                   {"RedWhite", "赤-白"},
                                   {"BlackBody", "黒体輻射"},
                                   {"Repeat", "繰り返し"}});
}

void PseudoColorModel::SetScriptParam(const std::string& params, const CZylImage& target) {
    // The defaults are the target's own levels, so a line without Min and Max covers the whole
    // level range of plane 0.
    min = CScript::Read(params, "Min", target.GetLevelMin(0));
    max = CScript::Read(params, "Max", target.GetLevelMax(0));
    palette = PaletteOfWord(CScript::Read(params, "Palette"));
    repeat = CScript::Read(params, "Repeat", 1, 0);
    if (repeat < 2) repeat = 1;
}

void PseudoColorModel::SetImageParameters(const ImageParameters& params) {
    min = params.get("min").get_float64();
    max = params.get("max").get_float64();
    const auto p = params.get("palette").get_enum<CImgFalseColor::Palette>();
    palette = p ? ValidPalette(static_cast<int>(*p)) : 0;
    // A missing count reads 0, which OK refuses until the user enters one.
    repeat = params.get("repeat").get_int32();
}

// Returns 0 when the values can be used. The repeat count is tested first, so it is the one
// reported when both tests fail. Equal ends are refused too, since the interval would be empty.
int PseudoColorModel::CheckValues() const {
    if (repeat < 1) return kRepeatTooSmall;
    if (min >= max) return kMinNotBelowMax;
    return 0;
}

void PseudoColorModel::Open(const CZylImage& target, bool fresh, int width) {
    // The width is a divisor in UpdateGap and PosToValue, so it is held to at least 1.
    histWidth = std::max(width, 1);
    rangeMin = target.GetLevelMin(0);
    rangeMax = target.GetLevelMax(0);
    if (fresh) {
        min = rangeMin;
        max = rangeMax;
        repeat = 1;
        palette = 0;
    }
    // A dialog opened neither fresh nor from a line still shows a palette.
    palette = ValidPalette(palette);
    // Comes last because the gap depends on the range and width set above.
    UpdateGap();
}

// Stretches the visible range to take in typed values that lie outside it. It does not shrink the
// range, and it returns whether an end moved.
bool PseudoColorModel::Widen() {
    bool changed = false;
    if (min < rangeMin) rangeMin = min, changed = true;
    if (max > rangeMax) rangeMax = max, changed = true;
    UpdateGap();
    return changed;
}

void PseudoColorModel::UpdateGap() {
    // The least distance between the handles is ten histogram columns in levels. A range of 4095
    // over 256 columns gives 159.96, cut to 159; a range of 1 gives about 0.039, which stays a
    // fraction because cutting it would leave no gap at all.
    minGap = (rangeMax - rangeMin) / histWidth * 10.0;
    if (minGap > 1.0) minGap = std::trunc(minGap);
}

int PseudoColorModel::ValueToPos(double v) const {
    const double w = rangeMax - rangeMin;
    if (!(w != 0.0)) return 0;
    const double pos = std::trunc((v - rangeMin) / w * histWidth);
    // The position is clamped before the cast, since converting a double that does not fit an int
    // is undefined. Positions left of 0 or beyond the histogram are kept: they belong to values
    // outside the visible range.
    return std::isfinite(pos) ? static_cast<int>(std::clamp(pos, -1e9, 1e9)) : 0;
}

double PseudoColorModel::PosToValue(int pos) const {
    const double w = rangeMax - rangeMin;
    return CFltPtrCtrl::V(double(pos) / histWidth * w + rangeMin, w / histWidth);
}

// The handle stops minGap short of the other one. With max at 1000 and a gap of 159, min goes no
// higher than 841; SlideMax mirrors this from below.
void PseudoColorModel::SlideMin(int pos) { min = std::min(PosToValue(pos), max - minGap); }

void PseudoColorModel::SlideMax(int pos) { max = std::max(PosToValue(pos), min + minGap); }

// A delta of zero or less counts upwards. The step is one level whatever the range, and the gap to
// max is kept, but min may pass below rangeMin until Widen stretches the range.
void PseudoColorModel::SpinMin(int delta) {
    min += delta <= 0 ? 1.0 : -1.0;
    min = std::min(min, max - minGap);
}

void PseudoColorModel::SpinMax(int delta) {
    max += delta <= 0 ? 1.0 : -1.0;
    max = std::max(max, min + minGap);
}

int PseudoColorModel::SpinRepeat(int value, int delta) {
    value += delta <= 0 ? 1 : -1;
    return value < 2 ? 1 : value;
}

// Halves the range around the middle of the interval without cutting into the interval itself.
// Range 0 to 1000 with min 400 and max 500 has its centre at 450 and becomes 200 to 700.
void PseudoColorModel::ZoomIn() {
    const double r = rangeMax - rangeMin, c = (min + max) / 2.0;
    rangeMin = std::min(c - r / 4.0, min);
    rangeMax = std::max(c + r / 4.0, max);
    UpdateGap();
}

// Adds a fifth of the range at either end, so 0 to 1000 becomes -200 to 1200. The factor is 1.4,
// so this does not undo a ZoomIn step exactly.
void PseudoColorModel::ZoomOut() {
    const double d = 0.2 * (rangeMax - rangeMin);
    rangeMin -= d;
    rangeMax += d;
    UpdateGap();
}

bool PseudoColorModel::CanZoomIn() const { return rangeMax - rangeMin > max - min; }

// True while the handles stand more than ten columns apart, the same distance that UpdateGap works
// with.
bool PseudoColorModel::CanZoomOut() const { return ValueToPos(min) + 10 < ValueToPos(max); }

// The level is turned into its display text and read back, so that the value taken equals the
// number the user sees. Text that does not parse leaves 0.
double PseudoColorModel::PickedLevel(double value, const CZylImage& target) {
    CFltPtrCtrl text;
    const std::string& shown = text.Str(value, target.GetLevelRange(0) / 1024.0 / 10.0);
    double picked = 0.0;
    (void)std::from_chars(shown.data(), shown.data() + shown.size(), picked);
    return picked;
}

void PseudoColorModel::Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context,
                             int progress) const {
    if (min >= max) {
        // Nothing is mapped: the rectangle shows the untouched pixels again, so a
        // preview of an empty interval is the original image and not the
        // last pass.
        if (&target == &source) return;
        const CRect* part = context ? context->partial_rect() : nullptr;
        const CRect r = part ? *part : CRect{0, 0, target.GetWidth(), target.GetHeight()};
        // The copy is cut to the rectangle and to both images, so a source of another size is not
        // read past its edge.
        const int right = std::min({r.right, target.GetWidth(), source.GetWidth()});
        const int bottom = std::min({r.bottom, target.GetHeight(), source.GetHeight()});
        const int planes = target.GetPlanes();
        for (int p = 0; p < planes; ++p) {
            // The target may have become three planes in an earlier pass while the source is still
            // grey. Planes the source lacks are then filled from plane 0, which shows as grey
            // again.
            const int from = source.GetPlanes() > p ? p : 0;
            for (int y = std::max(r.top, 0); y < bottom; ++y)
                for (int x = std::max(r.left, 0); x < right; ++x)
                    target.SetPixelGrayRaw(x, y, source.GetPixelGrayRaw(x, y, from), p);
        }
        return;
    }
    // A grey target becomes three planes; a colour one is left as it is.
    if (!target.IsColor() && !target.ToColor()) return;
    lumivex::LentImage<CImgFalseColor> lent(target);
    // A repeat count of 0, which history parameters can leave, is raised to 1 here because this
    // path does not go through CheckValues.
    lent->Do(min, max, static_cast<CImgFalseColor::Palette>(ValidPalette(palette)), std::max(repeat, 1),
             lent.Arg(&source), context, progress);
}

// --- The mask questions of a replay ---

int AskMaskUsers(CLumivexDocInterface* doc, const char* operation) {
    // No stops the operation with 0. Yes releases the mask users first and goes on; another answer
    // goes on without releasing them.
    const msg::LRESULT answer = dcm::SendToMain(kAskReleaseMaskUsers, reinterpret_cast<msg::WPARAM>(doc),
                                                reinterpret_cast<msg::LPARAM>(operation));
    if (answer == IDNO) return 0;
    if (answer == IDYES) (void)dcm::SendToMain(kReleaseMaskUsers, reinterpret_cast<msg::WPARAM>(doc), 0);
    return 1;
}

void NotifyColourChanged(CLumivexDocInterface* doc) {
    (void)dcm::SendToMain(kColourModeChanged, reinterpret_cast<msg::WPARAM>(doc), 0);
}

// --- The window-less host ---

CZylImage* PseudoColorHost::Source() const {
    // The undo image is preferred so that repeated passes start from the unmapped pixels. The
    // result can be null when there is no image either.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void PseudoColorHost::SetScriptParam(std::string& param) {
    // Without an image the line is ignored, because its defaults come from the image's levels.
    if (GetImage()) model_.SetScriptParam(param, *GetImage());
}

int PseudoColorHost::PreScriptProc() { return AskMaskUsers(GetDoc(), PseudoColorModel::kTitle); }

int PseudoColorHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int PseudoColorHost::AfterScriptProc() {
    const int ok = ImageDialogCore::AfterScriptProc();
    // The notice goes out whatever the base class returned, and that result is passed on
    // unchanged.
    NotifyColourChanged(GetDoc());
    return ok;
}

int PseudoColorHost::ImageProc(Context* context, int final) {
    if (!GetImage() || !Source()) return 0;
    model_.Apply(*GetImage(), *Source(), context, final);
    return 1;
}

void PseudoColorHost::ScriptToCmd(std::string& script, std::string& display) {
    display = PseudoColorModel::ScriptToCmd(script);
}

int PseudoColorHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
