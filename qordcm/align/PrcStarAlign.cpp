#include "qordcm/PrcStarAlign.h"

#include "qorimg/ZylImage.h"

CPrcStarAlign::CPrcStarAlign() = default;
CPrcStarAlign::~CPrcStarAlign() = default;

int CPrcStarAlign::CalcBySinglePOC(CZylImage*, CZylImage*, double*, double*, double*) { return 0; }
int CPrcStarAlign::CalcBySinglePOC(CZylImage*, CPrcStarAlignContext&, double*, double*, double*) { return 0; }
std::int64_t CPrcStarAlign::Dialog() { return 2; }
int CPrcStarAlign::CompareXrot(const void*, const void*) { return 0; }
int CPrcStarAlign::CompareAngle(const void*, const void*) { return 0; }

CPrcStarAlignContext::CPrcStarAlignContext(CZylImage* reference) : m_pImage(reference) {}
CPrcStarAlignContext::~CPrcStarAlignContext() = default;
int CPrcStarAlignContext::GetWidth() const noexcept { return m_pImage ? m_pImage->GetWidth() : 0; }
int CPrcStarAlignContext::GetHeight() const noexcept { return m_pImage ? m_pImage->GetHeight() : 0; }
CZylImage* CPrcStarAlignContext::GrayImage() { return nullptr; }
CZylImage* CPrcStarAlignContext::RIPOCImage(int, int, int, int) { return nullptr; }
CZylImage* CPrcStarAlignContext::POCImage(int, int, int, int) { return nullptr; }
void CPrcStarAlignContext::SetSkySubtract(int flag, double ratio) {
    m_bSkySubtract = flag;
    m_dSubtractSkyStdRatio = ratio;
}
void CPrcStarAlignContext::SetUseModeCount(int flag, double ratio) {
    m_bUseModeCount = flag;
    m_dUseModeCountStdRatio = ratio;
}
void CPrcStarAlignContext::SetZeroFill(int flag) { m_bZeroFill = flag; }
void CPrcStarAlignContext::ResetAll() {}
void CPrcStarAlignContext::Reset() {}
void CPrcStarAlignContext::ResetGray() {}
void CPrcStarAlignContext::ResetRIPOC() {}
void CPrcStarAlignContext::ResetPOC() {}

CPrcAlignSetting::CPrcAlignSetting() = default;
CPrcAlignSetting::~CPrcAlignSetting() = default;
void CPrcAlignSetting::UpdateRegistry(int) {}
int CPrcAlignSetting::GetSkySubtract() { return 1; }
std::int64_t CPrcAlignSetting::Dialog() { return 2; }

namespace lumivex {
void SetStarAlignDialogHook(StarAlignDialogHook) {}
void SetAlignSettingDialogHook(AlignSettingDialogHook) {}
std::string StarAlignMemoryMessage(const std::string&, int, int) { return {}; }
}  // namespace lumivex
