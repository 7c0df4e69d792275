/*
 * Feeds four colour factors to the Lab enhancement and lays out histogram curves stretched by such
 * a factor. The factors arrive from controls, a script line or history parameters and go to
 * CImgLabColorEnhance through Apply. LabEnhanceHost first builds the Lab work image from the undo
 * copy or the image, and ImageProc returns 0 while lab_ is empty.
 */
#include "qord01/LabEnhanceModel.h"

#include "qord01/ChannelRules.h"
#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

double Clamp(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 2.0); }

}  // namespace

// The range test precedes the cast because SetImageParameters stores factors unclamped; NaN fails
// it too and gives 0.
int LabEnhanceModel::SliderPos(double value) {
    const double t = std::trunc(value * 100.0);
    return t > -1e9 && t < 1e9 ? static_cast<int>(t) : 0;
}

void LabEnhanceModel::OnEdit(Factor f, double value) { factor.at(static_cast<std::size_t>(f)) = Clamp(value); }

void LabEnhanceModel::OnSpin(Factor f, int delta) {
    OnEdit(f, SpinStep(SpinRule::kUpAtOrBelowZero, factor.at(static_cast<std::size_t>(f)), delta, 0.05));
}

void LabEnhanceModel::OnSlider(Factor f, int pos) { OnEdit(f, static_cast<double>(pos) / 100.0); }

std::string LabEnhanceModel::ScriptLine() const {
    return std::string(kCommand) + " R=" + FormatReal("%g", factor[kRed]) + " G=" + FormatReal("%g", factor[kGreen]) +
           " B=" + FormatReal("%g", factor[kBlue]) + " Y=" + FormatReal("%g", factor[kYellow]);
}

std::string LabEnhanceModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{kCommand, kTitle}, {"R", "赤"}, {"G", "緑"}, {"B", "青"}, {"Y", "黄"}});
}

void LabEnhanceModel::SetScriptParam(const std::string& params) {
    factor[kRed] = Clamp(CScript::Read(params, "R", 1.0));
    factor[kGreen] = Clamp(CScript::Read(params, "G", 1.0));
    factor[kBlue] = Clamp(CScript::Read(params, "B", 1.0));
    factor[kYellow] = Clamp(CScript::Read(params, "Y", 1.0));
}

void LabEnhanceModel::SetImageParameters(const ImageParameters& params) {
    // Names are matched to factor slots by position, so this order has to follow the numeric order
    // of Factor.
    const char* names[] = {"ap", "am", "bp", "bm"};
    for (std::size_t i = 0; i < 4; ++i) {
        const ImageParameterValue v = params.get(names[i]);
        factor[i] = v.is_float64() ? v.get_float64() : 0.0;
    }
}

void LabEnhanceModel::Apply(CZylImage& target, CZylImage& lab, ImageProcExecuteContext* context, int progress) const {
    lumivex::LentImage<CImgLabColorEnhance> lent(target);
    // Yellow goes before blue here, unlike in the script line.
    lent->Do(lent.Arg(&lab), factor[kRed], factor[kGreen], factor[kYellow], factor[kBlue], context, progress);
}

std::shared_ptr<CZylImage> LabEnhanceModel::MakeWorkImage(CZylImage& target, CZylImage* source) {
    // A null or empty source falls back to the target. A null result means the image is not colour
    // or gave fewer than three Lab planes.
    CZylImage& from = source && source->GetPlanes() > 0 ? *source : target;
    if (!from.IsColor()) return nullptr;
    auto lab = from.MakeLabPlane();
    if (!lab || lab->GetPlanes() < 3) return nullptr;
    return lab;
}

LabEnhanceModel::HistogramDrawing LabEnhanceModel::DrawHistogram(const int* bins, int count, double factor, int w,
                                                                 int h) {
    HistogramDrawing d;
    for (int x : {75, 150, 225}) {
        if (x > w) break;
        d.grid.push_back(x);
    }
    if (!bins || count <= 0 || h <= 0) return d;
    // top becomes the largest whole natural logarithm of a count: 20 gives 2, as its logarithm is
    // about 2.996.
    int top = 0;
    for (int i = 0; i < count; ++i)
        if (bins[i] > 0) top = std::max(top, static_cast<int>(std::floor(std::log(static_cast<double>(bins[i])))));
    // Nothing above two counts: no height to scale the curve to.
    if (top <= 0) return d;
    const double s = static_cast<double>(h) / top;
    bool bottom = true;
    for (int i = 0; i < count; ++i) {
        // Bin 100 at factor 1 lands on x 150, and the first position past w ends the curve.
        const double fx = std::floor(i * factor * 1.5);
        if (!(fx <= w)) break;
        const int x = static_cast<int>(fx);
        const double value = bins[i] > 0 ? std::log(static_cast<double>(bins[i])) : 0.0;
        // The scale uses the floored top, so a peak can overshoot: with h 100 and top 2, 2.996
        // scales to 149 and y is held at 0.
        const int y = std::max(h - static_cast<int>(std::floor(value * s)), 0);
        // A point on the base line closes its run, and the next point opens a new one.
        if (bottom || d.runs.empty())
            d.runs.push_back({Point{x, y}});
        else
            d.runs.back().push_back(Point{x, y});
        bottom = y == h;
    }
    return d;
}

int LabEnhanceHost::ScriptProc(std::string& param) {
    if (!GetImage() || !GetImage()->IsColor()) return 0;
    (void)ImageDialogCore::ScriptProc(param);
    SetScriptParam(param);
    lab_ = LabEnhanceModel::MakeWorkImage(*GetImage(), GetUndoImage().get());
    if (!lab_) return 0;
    const int done = ReplayImageProc(param);
    // Dropping the work image makes a later ImageProc return 0 until a new one is built.
    lab_.reset();
    return done;
}

int LabEnhanceHost::ImageProc(Context* context, int final) {
    // Without a Lab image the operation is never handed the RGB source.
    if (!GetImage() || !lab_) return 0;
    model_.Apply(*GetImage(), *lab_, context, final);
    return 1;
}

void LabEnhanceHost::ScriptToCmd(std::string& script, std::string& display) {
    display = LabEnhanceModel::ScriptToCmd(script);
}

int LabEnhanceHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
