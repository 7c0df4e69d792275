/*
 * Resamples an image to a new size given in pixels or percent, keeping both forms in step. An edit
 * or spin changes one side, the aspect mode derives the other, and SyncVal then recomputes the
 * unit that is not in use. Open must supply the image size before script or history values are
 * loaded, since fallbacks and conversions rest on it. Run takes the pixel size in either unit and
 * records the step in the image history.
 */
#include "qord01/ResolutionModel.h"

#include "qord01/ResizeModel.h"
#include "qord01/ScriptText.h"

#include "qorcim/EnumManager.h"
#include "qordcm/Script.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {
namespace {

// The index is the value of mode: ScriptLine writes the name by index and SetScriptParam stores
// the matching index, so the order must agree with the mode constants.
constexpr const char* kAspectNames[4] = {"Fix", "Free", "ST6", "D1X"};

bool Usable(int method) noexcept { return method >= CInterp::BILINEAR && method <= CInterp::NEAREST; }

// Rounds to one decimal with halves going up: 31.25 becomes 312.5 + 0.5 = 313, hence 31.3.
double OneDecimal(double v) { return std::floor(10.0 * v + 0.5) / 10.0; }

// A size from a replayed line or history (file contents): cut to what an
// int holds, NaN as 0, so that no cast is undefined.
int Pixels(double v) {
    // Written as a negation because comparisons with NaN are false; negative values end here as 0
    // as well. Other values lose their fraction, so 213.9 gives 213.
    if (!(v >= 0.0)) return 0;
    return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v);
}

// The edit's own text read back.
double Shown(double v) { return EditRoundTrip("%f", v); }

// The step records its unit by name: registered while the library loads,
// so that every saved history can name it. A definition made elsewhere
// first (the operation catalogue) keeps its place.
__attribute__((constructor(200))) void QorD01RegisterResolutionUnit() {
    EnumManager::define<ResolutionUnit>("ResolutionUnit")
        ->add("PIXEL", ResolutionUnit::PIXEL)
        .add("PERCENT", ResolutionUnit::PERCENT);
}

}  // namespace

void ResolutionModel::Open(int w, int h) {
    // A size of at least 1 keeps the later divisions by imageWidth, imageHeight and aspect away
    // from zero. For 640 by 480 the aspect is 0.75, height over width. Unit, mode and method keep
    // their values.
    imageWidth = w > 0 ? w : 1;
    imageHeight = h > 0 ? h : 1;
    width = imageWidth;
    height = imageHeight;
    percentWidth = percentHeight = 100.0;
    aspect = static_cast<double>(height) / width;
}

void ResolutionModel::SyncVal() {
    // The active unit is the source and the other one is overwritten. With a width of 640, 33.3
    // percent gives 213.12 and so 213 pixels; in pixel mode 200 gives 31.25 and is kept as 31.3
    // percent.
    if (unit == kPercent) {
        width = Pixels(imageWidth * percentWidth / 100.0);
        height = Pixels(imageHeight * percentHeight / 100.0);
    } else {
        percentWidth = OneDecimal(static_cast<double>(width) / imageWidth * 100.0);
        percentHeight = OneDecimal(static_cast<double>(height) / imageHeight * 100.0);
    }
}

void ResolutionModel::UpdateWidth() {
    // Width leads here and height follows the mode; kFree matches none of the tests and leaves
    // height alone. Percentages need no aspect because each refers to its own side. For a 640 by
    // 480 image a width of 320 gives a height of 240 with kFix and 480 with kD1x.
    if (unit == kPercent) {
        if (percentWidth < 0) percentWidth = 0;
        if (mode == kFix) percentHeight = percentWidth;
        if (mode == kSt6Mode) percentHeight = percentWidth * kSt6;
        if (mode == kD1x) percentHeight = percentWidth * 2;
    } else {
        if (width < 0) width = 0;
        if (mode == kFix) height = Pixels(width * aspect);
        if (mode == kSt6Mode) height = Pixels(width * aspect * kSt6);
        if (mode == kD1x) height = Pixels(width * aspect * 2);
    }
    // Comes last so that it converts both sides after the mode has been applied.
    SyncVal();
}

void ResolutionModel::UpdateHeight() {
    // The inverse of UpdateWidth, with height leading: for 640 by 480, a height of 240 gives a
    // width of 240 / 0.75 = 320 with kFix and 160 with kD1x. Zero is accepted from an edit, while
    // the spin methods stop earlier.
    if (unit == kPercent) {
        if (percentHeight < 0) percentHeight = 0;
        if (mode == kFix) percentWidth = percentHeight;
        if (mode == kSt6Mode) percentWidth = percentHeight / kSt6;
        if (mode == kD1x) percentWidth = percentHeight * 0.5;
    } else {
        if (height < 0) height = 0;
        if (mode == kFix) width = Pixels(height / aspect);
        if (mode == kSt6Mode) width = Pixels(height / aspect / kSt6);
        if (mode == kD1x) width = Pixels(height / aspect * 0.5);
    }
    SyncVal();
}

double ResolutionModel::SpinPercent(double value, int delta) {
    // Steps from the number as the edit shows it, not from hidden digits. Steps are 0.1 near the
    // bottom and 1 above: 1.0 goes up to 2.0 but down to 0.9, and the result does not fall below
    // 0.1.
    double v = Shown(value);
    if (delta <= 0)
        v += v < 1.0 ? 0.1 : 1.0;
    else
        v -= v <= 1.0 ? 0.1 : 1.0;
    // The control shows the new value and gives it back.
    return Shown(v <= 0.1 ? 0.1 : v);
}

void ResolutionModel::SpinWidth(int delta) {
    // A delta of zero or less counts up. Only the active unit is stepped; UpdateWidth then carries
    // the change to the height and to the other unit.
    if (unit == kPercent) {
        percentWidth = SpinPercent(percentWidth, delta);
    } else {
        width += delta <= 0 ? 1 : -1;
        if (width < 1) width = 1;
    }
    UpdateWidth();
}

void ResolutionModel::SpinHeight(int delta) {
    // Mirrors SpinWidth, with UpdateHeight deriving the width.
    if (unit == kPercent) {
        percentHeight = SpinPercent(percentHeight, delta);
    } else {
        height += delta <= 0 ? 1 : -1;
        if (height < 1) height = 1;
    }
    UpdateHeight();
}

std::string ResolutionModel::ScriptLine() const {
    std::string line = std::string(kCommand);
    // Writes the numbers of the active unit only, since SetScriptParam can recompute the others
    // from the image size. A pixel line reads Width=320 Height=240 Unit=Pixel AspectRatio=Fix,
    // followed by the method.
    if (unit == kPercent)
        line += " Width=" + RealText(percentWidth) + " Height=" + RealText(percentHeight) + " Unit=%";
    else
        line += " Width=" + std::to_string(width) + " Height=" + std::to_string(height) + " Unit=Pixel";
    // A mode outside the table is written as Fix, the same choice SetScriptParam makes for an
    // unknown name.
    line += std::string(" AspectRatio=") + (mode >= 0 && mode < 4 ? kAspectNames[mode] : "Fix");
    line += " Method=" + CInterp::GetEngString(static_cast<CInterp::Method>(method));
    return line;
}

std::string ResolutionModel::ScriptToCmd(const std::string& script) {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"Resolution", "画像解像度"}, {"Width", "幅"}, {"Height", "高さ"}, {"Unit", "単位"},   {"Pixel", "ピクセル"},
        {"AspectRatio", "縦横比"},    {"Fix", "固定"}, {"Free", "自由"},   {"Method", "方法"},
    };
    // The method names come from CInterp, the same source ScriptLine uses, so the display pairs
    // follow the enum between BILINEAR and NEAREST.
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        pairs.emplace_back(CInterp::GetEngString(static_cast<CInterp::Method>(m)),
                           CInterp::GetString(static_cast<CInterp::Method>(m)));
    return ReplaceInOrder(script, pairs);
}

void ResolutionModel::SetScriptParam(const std::string& param) {
    // A missing unit, or one other than the percent sign, is read as pixels.
    unit = CScript::Read(param, "Unit") == "%" ? kPercent : kPixel;
    if (unit == kPercent) {
        percentWidth = CScript::Read(param, "Width", 100.0);
        percentHeight = CScript::Read(param, "Height", 100.0);
        // Script percentages start at 1, whereas history values and the spin go down to 0.1.
        if (percentWidth <= 1.0) percentWidth = 1.0;
        if (percentHeight <= 1.0) percentHeight = 1.0;
    } else {
        // A missing side falls back to the size given to Open.
        width = CScript::Read(param, "Width", imageWidth, 0);
        height = CScript::Read(param, "Height", imageHeight, 0);
        if (width < 1) width = 1;
        if (height < 1) height = 1;
    }
    // Runs before the mode is read: width and height are both taken as written, and the aspect
    // mode does not correct them.
    SyncVal();
    const std::string aspectName = CScript::Read(param, "AspectRatio");
    mode = kFix;
    for (int i = 0; i < 4; ++i)
        if (CScript::Same(aspectName, kAspectNames[i])) mode = i;
    method = CInterp::GetMethod(CScript::Read(param, "Method"));
    // A line without a usable method would resample with none.
    if (!Usable(method)) method = CInterp::BICUBIC;
}

void ResolutionModel::SetImageParameters(const ImageParameters& params) {
    // Run records a unit for percent steps only, so a history without one holds whole pixel
    // numbers.
    if (params.contains("unit")) {
        const auto u = params.get("unit").get_enum<ResolutionUnit>();
        const ImageParameterValue w = params.get("width"), h = params.get("height");
        // The number may be stored as a real or as an integer; both are brought to double before
        // the unit decides their meaning.
        const double wv = w.is_float64() ? w.get_float64() : w.get_int32();
        const double hv = h.is_float64() ? h.get_float64() : h.get_int32();
        if (u && *u == ResolutionUnit::PERCENT) {
            unit = kPercent;
            percentWidth = !(wv >= 0.1) ? 0.1 : wv;  // NaN too
            percentHeight = !(hv >= 0.1) ? 0.1 : hv;
        } else {
            unit = kPixel;
            // Pixels cuts the value to the int range first, then the size is raised to at least 1.
            width = std::max(1, Pixels(wv));
            height = std::max(1, Pixels(hv));
        }
    } else {
        unit = kPixel;
        width = std::max(1, static_cast<int>(params.get("width").get_int32()));
        height = std::max(1, static_cast<int>(params.get("height").get_int32()));
    }
    SyncVal();
    const auto m = params.get("method").get_enum<CInterp::Method>();
    method = m && Usable(*m) ? static_cast<int>(*m) : CInterp::BICUBIC;
    // History has no aspect mode, so it is inferred from the final pixel sizes, which is why
    // SyncVal runs earlier. 640 by 480 to 320 by 240 has equal ratios and gives kFix; 321 by 240
    // gives kFree.
    mode = static_cast<double>(imageWidth) / imageHeight != static_cast<double>(width) / height ? kFree : kFix;
}

int ResolutionModel::Run(CZylImage* image, CZylImage* undo, ImageProcExecuteContext* context, int progress) const {
    if (!image || !undo) return 0;
    ImageParameters params;
    // Percent steps store reals with a unit, pixel steps store integers without one;
    // SetImageParameters tells them apart by that key.
    if (unit == kPercent) {
        params.set("width", percentWidth).set("height", percentHeight).set("unit", ResolutionUnit::PERCENT);
    } else {
        params.set("width", std::int32_t{width}).set("height", std::int32_t{height});
    }
    params.set("method", static_cast<CInterp::Method>(method));
    // The history step is prepared before the image is changed and committed only once DoChange
    // succeeds; the early return leaves it uncommitted. DoChange receives pixels even for a
    // percent step, so width and height must already be in step.
    auto step = make_unary_history_committer(image, kOperation, undo, params, context);
    if (!lumivex::LentImage<CImgResolution>(image)->DoChange(undo, width, height, static_cast<CInterp::Method>(method),
                                                             progress))
        return 0;
    step.commit();
    image->InitStdPtCtr();
    return 1;
}

void ResolutionDialogHost::SetScriptParam(std::string& param) {
    const CZylImage* image = GetImage().get();
    // The image size has to be in the model before the line is read, or fallbacks and percentages
    // would refer to the previous size.
    if (image) model_.Open(image->GetWidth(), image->GetHeight());
    model_.SetScriptParam(param);
}

int ResolutionDialogHost::PreScriptProc() { return AskGeometryReplay(*this, ResolutionModel::kQuestion); }

int ResolutionDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

int ResolutionDialogHost::AfterScriptProc() {
    // The size message goes out after the base class has finished, whatever its result, which is
    // then returned.
    const int ok = ImageDialogCore::AfterScriptProc();
    NotifySizeChanged(GetDoc());
    return ok;
}

int ResolutionDialogHost::ImageProc(Context* context, int final) {
    // The context is passed on because Run needs it for the history step.
    return model_.Run(GetImage().get(), GetUndoImage().get(), context, final);
}

void ResolutionDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ResolutionModel::ScriptToCmd(script);
}

int ResolutionDialogHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
