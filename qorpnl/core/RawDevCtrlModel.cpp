#include "qorpnl/RawDevCtrlModel.h"

#include <algorithm>

#include "qorbtc/ImgRawDevComposit.h"
#include "qorpnl/RawDevSettings.h"
#include "qorreg/Registry.h"

namespace lumivex::pnl {

const std::array<DisposeTypeRecord, 3>& RawDevCtrlModel::Table() {
    static const std::array<DisposeTypeRecord, 3> table{{
        {"通常", 2, {0, 1, 2, 3, 4, 5}},
        {"比較明", 3, {6, 7}},
        {"メトカーフ", 4, {0, 1, 2, 3, 4, 5}},
    }};
    return table;
}

int RawDevCtrlModel::CurrentDisposeType(int posAlign, int method) {
    if (posAlign == 2 || posAlign == 3) return 4;
    if (posAlign == 0 || posAlign == 1) {
        if (method >= 0 && method <= 5) return 2;
        if (method == 6 || method == 7) return 3;
    }
    return 1;
}

std::string RawDevCtrlModel::MethodName(int record, int method) {
    if (record == 1 && method == 6) return "通常";
    return CImgRawDevComposit::GetMethodString(method);
}

void RawDevCtrlModel::ReadRemembered() {
    for (int i = 0; i < 3; ++i) {
        int v = 0;
        (void)CRegistry::Read(kSection, "DisposeTypeSelect" + std::to_string(i), 0, &v, CRegistry::TYPE_INT);
        remembered_[std::size_t(i)] = v;
    }
}

void RawDevCtrlModel::WriteRemembered() const {
    for (int i = 0; i < 3; ++i)
        (void)CRegistry::Write(kSection, "DisposeTypeSelect" + std::to_string(i), remembered_[std::size_t(i)],
                               CRegistry::TYPE_INT);
}

void RawDevCtrlModel::Load(const RawDevStored& stored) {
    const int type = CurrentDisposeType(stored.posAlign, stored.method);
    record_ = -1;
    methodCount = 0;
    method_ = stored.method;
    for (int i = 0; i < 3; ++i) {
        const auto& r = Table()[std::size_t(i)];
        if (r.type != type) continue;
        record_ = i;
        methodCount = int(r.methods.size());
        const auto it = std::find(r.methods.begin(), r.methods.end(), stored.method);
        if (it != r.methods.end()) remembered_[std::size_t(i)] = int(it - r.methods.begin());
    }
    RawDevCtrlValues& v = values;
    v.hot = stored.hot;
    v.cool = stored.cool;
    v.coolFile = stored.coolImageCorrect;
    v.levelAdjust = stored.levelMethod == 2;
    v.thumbnailTone = stored.thumbnailAdjust;
    v.colorAdjust = stored.levelColorAdjust;
    v.useAutoStretch = stored.asAutoStretch;
    v.threshold = stored.avrSigmaClipping;
    v.addCount = stored.brighterAddCount;
    v.autoAlign = SelectedType() == 4 ? stored.posAlign == 3 : stored.posAlign == 1;
    v.calcRotate = stored.calcRotate;
    v.cropping = stored.cropping;
    v.guideSelect = stored.guideQuality;
    v.guideLimit = stored.guideQualityLimit;
    int sky = 1;
    (void)CRegistry::Read(kRunPointSection, "PanelSkySubtract", 1, &sky, CRegistry::TYPE_BOOL);
    v.skySubtract = sky;
}

int RawDevCtrlModel::SelectedType() const { return record_ >= 0 ? Table()[std::size_t(record_)].type : 1; }

std::vector<std::string> RawDevCtrlModel::MethodNames() const {
    std::vector<std::string> names;
    if (record_ < 0) return names;
    for (int m : Table()[std::size_t(record_)].methods) names.push_back(MethodName(record_, m));
    return names;
}

int RawDevCtrlModel::MethodPosition() const { return record_ >= 0 ? remembered_[std::size_t(record_)] : -1; }

bool RawDevCtrlModel::SelectRecord(int record, RawDevStored& stored) {
    if (record < 0 || record > 2) return false;
    record_ = record;
    const auto& methods = Table()[std::size_t(record)].methods;
    methodCount = int(methods.size());
    const int pos = std::clamp(remembered_[std::size_t(record)], 0, methodCount - 1);
    return SelectMethod(pos, stored);
}

bool RawDevCtrlModel::SelectMethod(int position, RawDevStored& stored) {
    if (record_ < 0) return false;
    const auto& methods = Table()[std::size_t(record_)].methods;
    if (position < 0 || position >= int(methods.size())) return false;
    remembered_[std::size_t(record_)] = position;
    const int m = methods[std::size_t(position)];
    const bool changed = m != stored.method && (stored.method == 7 || m == 7);
    stored.method = m;
    method_ = m;
    const int type = SelectedType();
    const bool aligned = stored.posAlign == 1 || stored.posAlign == 3;
    stored.posAlign = aligned ? (type == 4 ? 3 : 1) : (type == 4 ? 2 : 0);
    // The hyper even-odd lighten composite aligns nothing.
    if (type == 3 && m == 7) values.autoAlign = 0;
    return changed;
}

void RawDevCtrlModel::Store(RawDevStored& stored, const std::vector<bool>& lightsRaw) const {
    const RawDevCtrlValues& v = values;
    stored.hot = v.hot;
    stored.cool = v.cool;
    stored.coolImageCorrect = v.coolFile;
    stored.levelMethod = v.levelAdjust ? 2 : 0;
    stored.thumbnailAdjust = v.thumbnailTone;
    stored.levelColorAdjust = v.colorAdjust;
    stored.asAutoStretch = v.useAutoStretch;
    const int type = SelectedType();
    // A lighten stack over developed (not raw) lights takes them as they are.
    if (type == 3 && std::find(lightsRaw.begin(), lightsRaw.end(), false) != lightsRaw.end()) {
        stored.levelMethod = 0;
        stored.levelColorAdjust = 0;
        stored.asAutoStretch = 0;
    }
    stored.avrSigmaClipping = v.threshold;
    stored.brighterAddCount = v.addCount;
    stored.posAlign = type == 4 ? (v.autoAlign ? 3 : 2) : (v.autoAlign ? 1 : 0);
    stored.calcRotate = v.calcRotate;
    stored.cropping = v.cropping;
    stored.guideQuality = v.guideSelect;
    stored.guideQualityLimit = v.guideLimit;
}

double RawDevCtrlModel::ClampUnit(double v) { return std::clamp(v, 0.0, 1.0); }
double RawDevCtrlModel::ClampThreshold(double v) { return std::clamp(v, 0.1, 10.0); }
double RawDevCtrlModel::ThresholdStep(double v, int steps, bool shift) {
    return ClampThreshold(v + steps * (shift ? 1.0 : 0.1));
}
int RawDevCtrlModel::ClampCount(int v, int checkedLights) {
    return std::clamp(v, 1, checkedLights >= 2 ? checkedLights - 1 : 1);
}
double RawDevCtrlModel::GuideLimitStep(double v, int steps) { return std::clamp(v + 0.1 * steps, 1.0, 3.0); }

bool RawDevCtrlModel::SetHot(double v) {
    v = ClampUnit(v);
    const bool changed = v != values.hot;
    values.hot = v;
    return changed;
}

bool RawDevCtrlModel::SetCool(double v) {
    v = ClampUnit(v);
    const bool changed = v != values.cool;
    values.cool = v;
    return changed;
}

bool RawDevCtrlModel::Enabled(int id, bool busy, bool hasPane) const {
    const int type = SelectedType();
    const RawDevCtrlValues& v = values;
    if (id == 8 || id == 2122 || (id >= 2102 && id <= 2109) || id == 2111 || id == 2113 || id == 2114 || id == 2115 ||
        id == 2118 || id == 2135 || id == 2144)
        return !busy;
    if (id == 2123) return !busy && type == 4;
    if (id == 2116) return !busy && v.colorAdjust;
    if (id == 2117) return !busy && v.colorAdjust && v.useAutoStretch;
    if (id == 2119 || id == 2145) return !busy && hasPane;
    if (id == 2125) return !busy && methodCount >= 2;
    if (id >= 2136 && id <= 2138) return !busy && v.autoAlign;
    if (id == 2140) return !busy && (type == 2 || type == 4);
    if (id >= 2141 && id <= 2143) return !busy && (type == 2 || type == 4) && v.guideSelect;
    if (id >= 2126 && id <= 2129) return !busy && method_ == 4;
    if (id >= 2130 && id <= 2133) return !busy && method_ == 6;
    return true;
}

RawDevStored StoredOf(const RawDevSettings& s) {
    const CImgRawDevParam& d = s.defaultImgInfo.devParam;
    const CImgRawDevCompositParam& c = s.compositInfo.param;
    RawDevStored v;
    v.hot = d.dHot;
    v.cool = d.dCool;
    v.coolImageCorrect = d.bCoolImageCorrect;
    v.levelMethod = d.nLevelMethod;
    v.thumbnailAdjust = d.devParam.ThumbnailAdjust;
    v.levelColorAdjust = d.bLevelColorAdjust;
    v.asAutoStretch = d.bAutoStretch;
    v.avrSigmaClipping = c.dAvrSigmaClipping;
    v.brighterAddCount = c.nBrighterAddCount;
    v.posAlign = c.nPosAlign;
    v.method = c.nMethod;
    v.calcRotate = c.bCalcRotate;
    v.cropping = c.bCropping;
    v.guideQuality = s.bGuideQuality;
    v.guideQualityLimit = s.fGuideQualityLimit;
    return v;
}

void ApplyStored(const RawDevStored& v, RawDevSettings& s) {
    CImgRawDevParam& d = s.defaultImgInfo.devParam;
    CImgRawDevCompositParam& c = s.compositInfo.param;
    d.dHot = v.hot;
    d.dCool = v.cool;
    d.bCoolImageCorrect = v.coolImageCorrect;
    d.nLevelMethod = v.levelMethod;
    d.devParam.ThumbnailAdjust = v.thumbnailAdjust;
    d.bLevelColorAdjust = v.levelColorAdjust;
    d.bAutoStretch = v.asAutoStretch;
    c.dAvrSigmaClipping = v.avrSigmaClipping;
    c.nBrighterAddCount = v.brighterAddCount;
    c.nPosAlign = v.posAlign;
    c.nMethod = v.method;
    c.bCalcRotate = v.calcRotate;
    c.bCropping = v.cropping;
    s.bGuideQuality = v.guideQuality;
    s.fGuideQualityLimit = v.guideQualityLimit;
}

}  // namespace lumivex::pnl
