// The easy adjustments' items and user parameters, and the registration of
// the white-balance method that their history stores by name.
#include "qorbtc/ImgProcAdjust.h"

#include "qorcim/EnumManager.h"

#include <cmath>

namespace {

// Two constant tables drive all the parameter handling. A parameter index picks a row of kParams,
// the row gives an item and a slot, and the item's place in kDispOrder gives the first index into
// m_Info, the slot the second. The constructor fills m_Info from kParams through Init, and the
// later calls read or change the current values in it. Bad indices and null pointers are answered
// with a return value, never an exception.
struct ParamRow {
    const char* regName;
    eIMGPROCADJUST_DISP item;
    int slot;
    double def, min, max;
    const char* historyName;
};

// The fourteen parameters in index order.
constexpr ParamRow kParams[CImgProcAdjustBase::kParamCount] = {
    {"AutoWhiteBalance", IMGPROCADJUST_DISP_AUTOWHITEBALANCE, 0, 0.5, 0.5, 2.5, "auto_white_balance"},
    {"ColorLevelBalance_R", IMGPROCADJUST_DISP_COLORLEVELBALANCE, 0, 0.0, -1.0, 1.0, "red"},
    {"ColorLevelBalance_G", IMGPROCADJUST_DISP_COLORLEVELBALANCE, 1, 0.0, -1.0, 1.0, "green"},
    {"ColorLevelBalance_B", IMGPROCADJUST_DISP_COLORLEVELBALANCE, 2, 0.0, -1.0, 1.0, "blue"},
    {"LevelAdjust_Min", IMGPROCADJUST_DISP_LEVELADJUST, 0, 0.0, -1.0, 1.0, "shadow"},
    {"LevelAdjust_Max", IMGPROCADJUST_DISP_LEVELADJUST, 1, 0.0, -1.0, 1.0, "highlight"},
    {"SelfFlat", IMGPROCADJUST_DISP_SELFFLAT, 0, 0.0, 0.0, 1.0, "self_flat"},
    {"NoiseCut_P", IMGPROCADJUST_DISP_NOISECUT, 0, 0.0, 0.0, 1.0, "denoise"},
    {"Ddp_Strength", IMGPROCADJUST_DISP_DDP, 0, 0.0, 0.0, 1.0, "ddp"},
    {"ToneCurve_Strength", IMGPROCADJUST_DISP_TONECURVE, 0, 0.0, 0.0, 1.0, "tone_curve"},
    {"MtxColor_Strength", IMGPROCADJUST_DISP_MTXCOLOR, 0, 0.0, 0.0, 1.0, "color"},
    {"StarSharp", IMGPROCADJUST_DISP_STARSHARP, 0, 0.0, 0.0, 1.0, "star_sharp"},
    {"StarEnhance", IMGPROCADJUST_DISP_STARENHANCE, 0, 0.0, 0.0, 1.0, "star_enhance"},
    {"MBUSM_Weight", IMGPROCADJUST_DISP_MBUSM, 0, 0.0, 0.0, 1.0, "sharpness"},
};

// The items in display order; an item's display index is its place here.
constexpr eIMGPROCADJUST_DISP kDispOrder[CImgProcAdjustBase::kItemCount] = {
    IMGPROCADJUST_DISP_AUTOWHITEBALANCE,
    IMGPROCADJUST_DISP_COLORLEVELBALANCE,
    IMGPROCADJUST_DISP_LEVELADJUST,
    IMGPROCADJUST_DISP_SELFFLAT,
    IMGPROCADJUST_DISP_NOISECUT,
    IMGPROCADJUST_DISP_DDP,
    IMGPROCADJUST_DISP_TONECURVE,
    IMGPROCADJUST_DISP_MTXCOLOR,
    IMGPROCADJUST_DISP_STARSHARP,
    IMGPROCADJUST_DISP_STARENHANCE,
    IMGPROCADJUST_DISP_MBUSM,
};

// The names are program-wide constants, made once while the library loads.
const std::string* HistoryNames() {
    // The extra last entry is an empty string, which gives GetHistoryName something to refer to
    // for an invalid index. Being a function-local static, the array is built at the first call,
    // whatever the order of the other initialisers.
    static const std::string names[CImgProcAdjustBase::kParamCount + 1] = {
        kParams[0].historyName,  kParams[1].historyName,  kParams[2].historyName,
        kParams[3].historyName,  kParams[4].historyName,  kParams[5].historyName,
        kParams[6].historyName,  kParams[7].historyName,  kParams[8].historyName,
        kParams[9].historyName,  kParams[10].historyName, kParams[11].historyName,
        kParams[12].historyName, kParams[13].historyName, std::string()};
    return names;
}

bool ValidParam(int index) { return index >= 0 && index < CImgProcAdjustBase::kParamCount; }

// Runs at load, ahead of ordinary static initialisers in the same library. It may read kParams
// that early because the table is constexpr and needs no run-time construction.
__attribute__((constructor(103))) void QorBtcRegisterAdjustEnums() {
    (void)HistoryNames();
    lumivex::EnumManager::define<AutoWhiteBalance>("AutoWhiteBalance")
        ->add("NONE", AutoWhiteBalance::NONE)
        .add("MODE", AutoWhiteBalance::MODE)
        .add("MEAN", AutoWhiteBalance::MEAN);
}

}  // namespace

// --- CImgProcAdjustBase ---

int CImgProcAdjustBase::ToDispIndex(eIMGPROCADJUST_DISP item) {
    for (int i = 0; i < kItemCount; ++i)
        if (kDispOrder[i] == item) return i;
    return -1;
}

// Goes from parameter to item to display place: index 5 is the highlight row, its item is
// LEVELADJUST, and the result is 2. An invalid index gives -1, as an unlisted item does.
int CImgProcAdjustBase::ToDispIndex(int paramIndex) {
    if (!ValidParam(paramIndex)) return -1;
    return ToDispIndex(kParams[paramIndex].item);
}

// Returns 1 on success and 0 on failure, when neither output is written. The slot pointer may be
// null, the item pointer may not. Index 3 gives COLORLEVELBALANCE and slot 2.
int CImgProcAdjustBase::ToIMGPROCADJUST_DISPAndType(int paramIndex, eIMGPROCADJUST_DISP* item, int* slot) {
    if (!ValidParam(paramIndex) || !item) return 0;
    *item = kParams[paramIndex].item;
    if (slot) *slot = kParams[paramIndex].slot;
    return 1;
}

// --- CImgProcAdjustInfo ---

CImgProcAdjustInfo::CImgProcAdjustInfo() { Init(); }

void CImgProcAdjustInfo::Init() {
    // Every slot is reset first, including those that no row fills, because IsItemChanged and
    // SetDefaultAll also run over the unused ones.
    for (auto& group : m_Info)
        for (auto& slot : group) slot = tagParamInfo{};
    for (const ParamRow& row : kParams) {
        // The display index is used unchecked, so each item named in kParams must also stand in
        // kDispOrder; a -1 would turn into a huge array index here.
        tagParamInfo& info = m_Info[std::size_t(ToDispIndex(row.item))][std::size_t(row.slot)];
        info.dCurrent = info.dDefault = row.def;
        info.dMin = row.min;
        info.dMax = row.max;
        info.strRegName = row.regName;
    }
}

// Only the current values move; ranges, defaults and names stay as Init left them.
void CImgProcAdjustInfo::SetDefaultAll() {
    for (auto& group : m_Info)
        for (auto& slot : group) slot.dCurrent = slot.dDefault;
}

int CImgProcAdjustInfo::IsEqualDefault() const {
    for (int i = 0; i < kItemCount; ++i)
        if (IsItemChanged(i)) return 0;
    return 1;
}

int CImgProcAdjustInfo::IsItemChanged(int dispIndex) const {
    if (dispIndex < 0 || dispIndex >= kItemCount) return 0;
    // The comparison is exact, which works because a reset copies the default instead of computing
    // it. One moved slot is enough: changing only green marks display index 1 as changed.
    for (const tagParamInfo& slot : m_Info[std::size_t(dispIndex)])
        if (slot.dCurrent != slot.dDefault) return 1;
    return 0;
}

// Copies the current values that differ and returns the display index of the first one, or -1 if
// nothing differed or other is null. If parameters 4 and 7 differ, both are copied and the result
// is 2. As the rows of kParams follow the display order, the first difference is also the lowest
// display index.
int CImgProcAdjustInfo::SetCurrentAll(const CImgProcAdjustInfo* other) {
    if (!other) return -1;
    int first = -1;
    for (int i = 0; i < kParamCount; ++i) {
        tagParamInfo* mine = GetParamInfoPtr(i);
        const tagParamInfo* theirs = other->GetParamInfoPtr(i);
        if (mine->dCurrent == theirs->dCurrent) continue;
        mine->dCurrent = theirs->dCurrent;
        // The loop goes on after the first difference, since later parameters still have to be
        // copied.
        if (first < 0) first = ToDispIndex(i);
    }
    return first;
}

// Looks at current values only, so differing ranges or defaults do not count. A null other is
// never equal.
int CImgProcAdjustInfo::IsEqualCurrentAll(const CImgProcAdjustInfo* other) const {
    if (!other) return 0;
    for (int i = 0; i < kParamCount; ++i)
        if (GetParamInfoPtr(i)->dCurrent != other->GetParamInfoPtr(i)->dCurrent) return 0;
    return 1;
}

// The pointer leads into m_Info itself, so writing through it changes this object, and it must not
// outlive it. Parameter 3 leads to m_Info[1][2]; an invalid index gives null.
CImgProcAdjustInfo::tagParamInfo* CImgProcAdjustInfo::GetParamInfoPtr(int paramIndex) {
    if (!ValidParam(paramIndex)) return nullptr;
    const ParamRow& row = kParams[paramIndex];
    return &m_Info[std::size_t(ToDispIndex(row.item))][std::size_t(row.slot)];
}

const CImgProcAdjustInfo::tagParamInfo* CImgProcAdjustInfo::GetParamInfoPtr(int paramIndex) const {
    // Casting const away is harmless here: the other overload writes nothing, and the result
    // becomes const again on return.
    return const_cast<CImgProcAdjustInfo*>(this)->GetParamInfoPtr(paramIndex);
}

// Gives the item's first slot, which for COLORLEVELBALANCE is red; an unlisted item gives null.
CImgProcAdjustInfo::tagParamInfo* CImgProcAdjustInfo::GetParamInfoPtr(eIMGPROCADJUST_DISP item) {
    const int d = ToDispIndex(item);
    return d < 0 ? nullptr : &m_Info[std::size_t(d)][0];
}

const CImgProcAdjustInfo::tagParamInfo* CImgProcAdjustInfo::GetParamInfoPtr(eIMGPROCADJUST_DISP item) const {
    return const_cast<CImgProcAdjustInfo*>(this)->GetParamInfoPtr(item);
}

const std::string& CImgProcAdjustInfo::GetHistoryName(int paramIndex) {
    return HistoryNames()[ValidParam(paramIndex) ? paramIndex : kParamCount];
}

AutoWhiteBalance CImgProcAdjustInfo::ToAutoWhiteBalance(double value) {
    if (!std::isfinite(value)) return AutoWhiteBalance::NONE;
    // The fraction is dropped, so 1.0 up to just below 2.0 means MODE and 2.0 up to just below 3.0
    // means MEAN. The default 0.5 becomes 0 and gives NONE, while the maximum 2.5 gives MEAN.
    const double whole = std::trunc(value);
    if (whole == 1.0) return AutoWhiteBalance::MODE;
    if (whole == 2.0) return AutoWhiteBalance::MEAN;
    return AutoWhiteBalance::NONE;
}
