/*
 * Holds the five values of a pinpoint tone curve, checks them against each other, and carries them
 * to and from script lines, history parameters and the image class that does the work. The edit
 * methods write one value through Value(field) and report whether it now lies between Lower and
 * Upper, whose limits move with the neighbouring values. ValueToPos and PosToValue tie levels to
 * column positions. PinpointHost does the same job without a window: it loads the model from a
 * script parameter and applies it to its own image.
 */
#include "qord01/PinpointModel.h"

#include "qord01/ChannelRules.h"
#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/NumberText.h"
#include "qordcm/Script.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

// A field without a case of its own is taken as the highlight, and Lower and Upper end the same
// way, so the three switches have to be changed together.
double& PinpointModel::Value(Field field) noexcept {
    switch (field) {
        case Field::StretchPoint: return stretchPoint;
        case Field::Strength: return strength;
        case Field::LocalContrast: return localContrast;
        case Field::Shadow: return shadow;
        default: return highlight;
    }
}

// Together with Upper this describes the order levelMin <= shadow <= stretchPoint <= highlight <=
// levelMax. The limits are the current neighbours, so moving one value changes what the next may
// be: with shadow at 100 and highlight at 900, the stretch point may lie from 100 to 900, ends
// included.
double PinpointModel::Lower(Field field) const noexcept {
    switch (field) {
        case Field::StretchPoint: return shadow;
        case Field::Strength: return 0.0;
        case Field::LocalContrast: return -5.0;
        case Field::Shadow: return levelMin;
        default: return stretchPoint;
    }
}

double PinpointModel::Upper(Field field) const noexcept {
    switch (field) {
        case Field::StretchPoint: return highlight;
        case Field::Strength: return 10.0;
        case Field::LocalContrast: return 15.0;
        case Field::Shadow: return stretchPoint;
        default: return levelMax;
    }
}

bool PinpointModel::InRange(Field field) const noexcept {
    const double v = Value(field);
    return v >= Lower(field) && v <= Upper(field);
}

double PinpointModel::Step(Field field) noexcept {
    return field == Field::Strength || field == Field::LocalContrast ? 0.01 : 0.1;
}

// Levels 0 and 1000 put the stretch point at 500 and open shadow and highlight to the full range.
// Strength and local contrast keep what they had.
void PinpointModel::StartFromLevels() {
    stretchPoint = (levelMin + levelMax) / 2.0;
    shadow = levelMin;
    highlight = levelMax;
}

// The value is stored even when it does not fit; false tells the caller that the field is outside
// its limits as they stand now.
bool PinpointModel::OnEdit(Field field, double value) {
    Value(field) = value;
    return InRange(field);
}

bool PinpointModel::OnSpin(Field field, int delta) {
    const double moved = SpinStep(SpinRule::kUpBelowOne, Value(field), delta, Step(field));
    // A range turned upside down by typed values cannot be clamped into.
    const double lo = Lower(field), hi = Upper(field);
    Value(field) = lo <= hi ? std::clamp(moved, lo, hi) : moved;
    return InRange(field);
}

// Unlike OnSpin and OnThumb this does not clamp, so a track position can leave the field out of
// range, which the result reports.
bool PinpointModel::OnTrack(Field field, int pos) {
    Value(field) = double(pos) / kTrackFactor;
    return InRange(field);
}

bool PinpointModel::OnThumb(Field field, int pos) {
    const double lo = Lower(field), hi = Upper(field);
    const double v = PosToValue(pos);
    Value(field) = lo <= hi ? std::clamp(v, lo, hi) : v;
    return InRange(field);
}

// With levels 0 to 1000 and 200 columns, a value of 500 gives position 100. An empty or reversed
// range, or no columns, gives 0 instead of a division by zero. The result is not held to the
// columns: a value outside the levels lands outside them.
int PinpointModel::ValueToPos(double value) const noexcept {
    const double range = levelMax - levelMin;
    if (!(range > 0.0) || columns <= 0) return 0;
    return int((value - levelMin) / range * columns);
}

double PinpointModel::PosToValue(int pos) const noexcept {
    const double range = levelMax - levelMin;
    if (!(range > 0.0) || columns <= 0) return levelMin;
    // The inverse of ValueToPos: column 100 of 200 over levels 0 to 1000 is 500. The second
    // argument is the width of one column in levels, here 5.
    return CFltPtrCtrl::V(levelMin + double(pos) / columns * range, range / columns);
}

// Takes a level picked from the image into the slot's value. A level outside the neighbours'
// limits changes nothing and returns the id that MessageText turns into words; 0 means taken, or a
// slot that is not handled here.
int PinpointModel::TakeSample(int slot, double b) {
    switch (slot) {
        case kSlotStretchPoint:
            if (b < shadow || b > highlight) return kMessageStretchPoint;
            stretchPoint = b;
            return 0;
        case kSlotShadow:
            if (b < levelMin || b > stretchPoint) return kMessageShadow;
            shadow = b;
            return 0;
        case kSlotHighlight:
            if (b < stretchPoint || b > levelMax) return kMessageHighlight;
            highlight = b;
            return 0;
        default: return 0;
    }
}

const char* PinpointModel::MessageText(int id) noexcept {
    switch (id) {
        case kMessageStretchPoint:
            return "ストレッチポイントには、シャドウ復元とハイライト復元の値の範囲に収まる値を指定してください。";
        case kMessageShadow:
            return "シャドウ復元には、レベル最小値とストレッチポイントの値の範囲に収まる値を指定してください。";
        case kMessageHighlight:
            return "ハイライト復元には、ストレッチポイントとレベル最大値の値の範囲に収まる値を指定してください。";
        default: return "";
    }
}

std::string PinpointModel::ScriptLine() const {
    std::string line = std::string(kCommand) + " ";
    line += "PinpointD=" + FormatReal("%g", strength) + " ";
    line += "PinpointB=" + FormatReal("%g", localContrast) + " ";
    line += "PinpointSP=" + FormatReal("%g", stretchPoint) + " ";
    line += "PinpointLP=" + FormatReal("%g", shadow) + " ";
    line += "PinpointHP=" + FormatReal("%g", highlight) + " ";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string PinpointModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"PinpointToneCurve", "ピンポイント・トーンカーブ調整"},
                                   {"PinpointD", "ストレッチ強度"},
                                   {"PinpointB", "ローカルコントラスト"},
                                   {"PinpointSP", "ストレッチポイント"},
                                   {"PinpointLP", "シャドウ復元"},
                                   {"PinpointHP", "ハイライト復元"}});
}

// An item missing from the line gets a default that suits levels 0 to 1: stretch point 0.5, shadow
// 0, highlight 1, and no strength or contrast. Nothing is clamped or put in order here.
void PinpointModel::SetScriptParam(const std::string& params) {
    strength = CScript::Read(params, "PinpointD", 0.0);
    localContrast = CScript::Read(params, "PinpointB", 0.0);
    stretchPoint = CScript::Read(params, "PinpointSP", 0.5);
    shadow = CScript::Read(params, "PinpointLP", 0.0);
    highlight = CScript::Read(params, "PinpointHP", 1.0);
}

void PinpointModel::SetImageParameters(const ImageParameters& params) {
    auto take = [&params](const char* name) {
        const ImageParameterValue v = params.get(name);
        // A parameter of another type reads as 0.0, so the stretch point and highlight do not get
        // the script's defaults of 0.5 and 1.
        return v.is_float64() ? v.get_float64() : 0.0;
    };
    stretchPoint = take("stretch_point");
    shadow = take("shadow");
    highlight = take("highlight");
    strength = take("strength");
    localContrast = take("local_contrast");
}

void PinpointModel::Curve(const CZylImage& image, std::vector<double>* curve) const {
    lumivex::LentImage<CImgPinpointToneCurve>(image)->GetToneCurve(strength, localContrast, stretchPoint, shadow,
                                                                   highlight, curve);
}

void PinpointModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int progress) const {
    lumivex::LentImage<CImgPinpointToneCurve> lent(target);
    // Without a separate source the target is read as well as written.
    lent->Do(strength, localContrast, stretchPoint, shadow, highlight, lent.Arg(source ? source : &target), context,
             progress);
}

// --- The window-less host ---

void PinpointHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int PinpointHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int PinpointHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // An undo image without planes counts as none. Reading the undo image keeps a second pass from
    // working on the result of the first.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    model_.Apply(*GetImage(), source, context, final);
    return 1;
}

void PinpointHost::ScriptToCmd(std::string& script, std::string& display) {
    display = PinpointModel::ScriptToCmd(script);
}

int PinpointHost::SetCmd() {
    // The line has to be stored first, because the display text is made from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
