/*
 * Runs the two alignment settings dialogs through replaceable hooks and keeps the chosen values in
 * the registry. Each Dialog call fills a data struct from the object's members, hands it to the
 * installed hook and copies values back only when the hook returns OK. The model methods in
 * between hold the rules a dialog needs: conversion between list index and pixel limit, clamping,
 * and which controls are enabled. CPrcAlignSetting loads its values on construction and stores
 * them on destruction, while the sky choice bypasses that cycle and is written at the click.
 */
#include "qordcm/AlignSettingModels.h"
#include "qordcm/PrcStarAlign.h"

#include "qorreg/Registry.h"

#include <algorithm>
#include <mutex>
#include <utility>

using lumivex::CRegistry;

namespace {

constexpr const char* kSection = "PrcAlignSetting";
constexpr const char* kStarAlignSection = "PrcStarAlign";
constexpr int kIdCancel = 2;
constexpr int kIdOk = 1;

// One mutex guards both hooks. As function-local statics, it and the hooks are built on first use,
// so a setter may run during another file's static initialisation.
std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

lumivex::StarAlignDialogHook& StarAlignHook() {
    static lumivex::StarAlignDialogHook hook;
    return hook;
}

lumivex::AlignSettingDialogHook& AlignSettingHook() {
    static lumivex::AlignSettingDialogHook hook;
    return hook;
}

}  // namespace

namespace lumivex {

void SetStarAlignDialogHook(StarAlignDialogHook hook) {
    const std::lock_guard lock(HookMutex());
    StarAlignHook() = std::move(hook);
}

void SetAlignSettingDialogHook(AlignSettingDialogHook hook) {
    const std::lock_guard lock(HookMutex());
    AlignSettingHook() = std::move(hook);
}

std::string StarAlignMemoryMessage(const std::string& fileName, int width, int height) {
    return "自動位置合わせの計算に必要なメモリを確保できません。\n" + fileName + "\n" + std::to_string(width) + " x " +
           std::to_string(height) +
           "\n\n「詳細編集モード」の場合は、[位置合わせ：] の [詳細...] で自動位置合わせの [計算サイズの上限：] "
           "を小さくしてみてください。";
}

// A limit that is not one of the three listed sizes falls to index 0, and IndexToSizeLimit turns
// that into 0. A stored 3000 therefore becomes 0 once Init and Ok have both run.
int SizeLimitToIndex(int pixels) {
    switch (pixels) {
        case 4096: return 1;
        case 2048: return 2;
        case 1024: return 3;
        default: return 0;
    }
}

int IndexToSizeLimit(int index) {
    switch (index) {
        case 1: return 4096;
        case 2: return 2048;
        case 3: return 1024;
        default: return 0;
    }
}

int ClampAlignPixels(int value) { return std::clamp(value, 0, kAlignPixelsMax); }

// Only the sign of delta counts, not its size, and a delta of 0 steps down. With shift, 5 and a
// delta of 1 give -5, which the clamp raises to 0.
int SpinAlignPixels(int value, int delta, bool shift) {
    const int step = shift ? 10 : 1;
    // The spin's delta counts downwards: a negative delta is the up arrow.
    return ClampAlignPixels(delta < 0 ? value + step : value - step);
}

void AlignSettingModel::Init() {
    // The list works on sizeIndex, so it must be derived from sizeLimit before the dialog shows;
    // Ok converts it back.
    data_.sizeIndex = SizeLimitToIndex(data_.sizeLimit);
    data_.skySubtract = CPrcAlignSetting::GetSkySubtract();
}

bool AlignSettingModel::IsEnabled(int control) const {
    switch (control) {
        case IDC_REF_GROUP:
        case IDC_REF_POS: return data_.enableRefPos != 0;
        case IDC_REF_RANGE_LABEL:
        case IDC_REF_RANGE:
        case IDC_REF_RANGE_SPIN:
        // The range needs both the group enabled and the reference position switched on, so this
        // answer changes when refPos does.
        case IDC_REF_RANGE_UNIT: return data_.enableRefPos != 0 && data_.refPos != 0;
        case IDC_AUTO_GROUP:
        case IDC_AUTO_LIMIT_LABEL:
        case IDC_AUTO_LIMIT:
        case IDC_AUTO_ROTATE: return data_.enableAuto != 0;
        case IDC_MATCHING_GROUP:
        case IDC_MATCHING_GAP_LABEL:
        case IDC_MATCHING_GAP:
        case IDC_MATCHING_GAP_SPIN:
        case IDC_MATCHING_SUBPIXEL:
        case IDC_MATCHING_GAP_UNIT: return data_.enableMatching != 0;
        default: return true;  // the sky box stays usable without the automatic group
    }
}

void AlignSettingModel::Spin(int spin, int delta, bool shift) {
    if (spin == IDC_REF_RANGE_SPIN) data_.searchRange = SpinAlignPixels(data_.searchRange, delta, shift);
    if (spin == IDC_MATCHING_GAP_SPIN) data_.maxGap = SpinAlignPixels(data_.maxGap, delta, shift);
}

// Clamps the number already held in data_, so the edit's text has to be transferred there first.
void AlignSettingModel::EditChanged(int edit) {
    if (edit == IDC_REF_RANGE) data_.searchRange = ClampAlignPixels(data_.searchRange);
    if (edit == IDC_MATCHING_GAP) data_.maxGap = ClampAlignPixels(data_.maxGap);
}

void AlignSettingModel::SkyClicked() {
    // The choice is the star alignment's and counts from the click on, also
    // when the dialog is cancelled; a store that cannot be written keeps
    // the old choice, which the next click tries again.
    (void)CRegistry::Write(kStarAlignSection, "DialogSkySubtract", data_.skySubtract, CRegistry::TYPE_BOOL);
}

void AlignSettingModel::Ok() { data_.sizeLimit = IndexToSizeLimit(data_.sizeIndex); }

}  // namespace lumivex

// --- CPrcStarAlign::Dialog ---

std::int64_t CPrcStarAlign::Dialog() {
    lumivex::StarAlignDialogHook hook;
    {
        // The hook is copied under the lock and called after its release. The mutex is not
        // recursive, so a hook that installs another one would otherwise lock it twice.
        const std::lock_guard lock(HookMutex());
        hook = StarAlignHook();
    }
    // Without a hook the call counts as cancelled and the members stay as they were.
    if (!hook) return kIdCancel;
    lumivex::StarAlignDialogData data;
    data.sizeLimit = m_nRectSize;
    const std::int64_t result = hook(data);
    // The result is read from sizeIndex, not from sizeLimit as in CPrcAlignSetting::Dialog, so the
    // hook must leave the index set even if the user changed nothing.
    if (result == kIdOk) m_nRectSize = lumivex::IndexToSizeLimit(data.sizeIndex);
    return result;
}

// --- CPrcAlignSetting ---

CPrcAlignSetting::CPrcAlignSetting() {
    // The three enable flags are not part of UpdateRegistry: every new object starts with these
    // values, and a caller changes them before Dialog.
    m_bEnableRefPos = 0;
    m_bEnableAuto = 1;
    m_bEnableMatching = 1;
    UpdateRegistry(0);
}

// Saves whether or not a dialog ran. With two objects alive at once, the one destroyed last
// decides the stored values.
CPrcAlignSetting::~CPrcAlignSetting() { UpdateRegistry(1); }

void CPrcAlignSetting::UpdateRegistry(int save) {
    // A value that cannot be read keeps its default; one that cannot be
    // written is lost with the object.
    (void)CRegistry::UpdateReg(kSection, "RefPos", 0, m_bRefPos, CRegistry::TYPE_BOOL, save);
    (void)CRegistry::UpdateReg(kSection, "RefPosRange", 10, m_nRefPosRange, CRegistry::TYPE_INT, save);
    (void)CRegistry::UpdateReg(kSection, "AutoLimit", 0, m_nAutoLimit, CRegistry::TYPE_INT, save);
    (void)CRegistry::UpdateReg(kSection, "AutoCalcRotate", 1, m_bAutoCalcRotate, CRegistry::TYPE_BOOL, save);
    (void)CRegistry::UpdateReg(kSection, "MatchingMaxGap", 10, m_nMatchingMaxGap, CRegistry::TYPE_INT, save);
    (void)CRegistry::UpdateReg(kSection, "MatchingCalcSubpixel", 0, m_bMatchingCalcSubpixel, CRegistry::TYPE_BOOL,
                               save);
}

int CPrcAlignSetting::GetSkySubtract() {
    int value = 1;
    (void)CRegistry::Read(kStarAlignSection, "DialogSkySubtract", 1, &value, CRegistry::TYPE_BOOL);  // default stays
    return value;
}

std::int64_t CPrcAlignSetting::Dialog() {
    lumivex::AlignSettingDialogHook hook;
    {
        const std::lock_guard lock(HookMutex());
        hook = AlignSettingHook();
    }
    if (!hook) return kIdCancel;
    lumivex::AlignSettingDialogData data;
    data.refPos = m_bRefPos;
    data.searchRange = m_nRefPosRange;
    data.sizeLimit = m_nAutoLimit;
    data.calcRotate = m_bAutoCalcRotate;
    data.maxGap = m_nMatchingMaxGap;
    data.subpixel = m_bMatchingCalcSubpixel;
    data.enableRefPos = m_bEnableRefPos;
    data.enableAuto = m_bEnableAuto;
    data.enableMatching = m_bEnableMatching;
    const std::int64_t result = hook(data);
    // The enable flags are input only and are not copied back. The sky choice is missing here
    // because SkyClicked has already stored it.
    if (result == kIdOk) {
        m_bRefPos = data.refPos;
        m_nRefPosRange = data.searchRange;
        m_nAutoLimit = data.sizeLimit;
        m_nMatchingMaxGap = data.maxGap;
        m_bMatchingCalcSubpixel = data.subpixel;
        m_bAutoCalcRotate = data.calcRotate;
    }
    return result;
}
