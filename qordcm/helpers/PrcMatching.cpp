/*
 * Runs image matching with two persistent settings, the gap limit and the subpixel switch. The
 * settings come from the registry on construction, can be changed through Dialog, are passed on by
 * Calc, and go back to the registry on destruction.
 */
#include "qordcm/PrcMatching.h"

#include "qordcm/HelperDialogs.h"
#include "qorimg/ImgMatching.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

namespace {

using lumivex::CRegistry;

constexpr const char* kSection = "PrcMatching";

}  // namespace

CPrcMatching::CPrcMatching() {
    (void)CRegistry::Read(kSection, "MaxGap", 10, &m_nMaxGap, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "CalcSubpixel", 1, &m_bSubPixel, CRegistry::TYPE_BOOL);
}

CPrcMatching::~CPrcMatching() {
    // Nobody is left to tell when the settings store cannot be written; its
    // old values stay.
    (void)CRegistry::Write(kSection, "MaxGap", m_nMaxGap, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kSection, "CalcSubpixel", m_bSubPixel, CRegistry::TYPE_BOOL);
}

int CPrcMatching::Calc(CZylImage* image, CZylImage* reference, double* x, double* y, int progress) {
    if (!image || !reference || !x || !y) return 0;
    image->SetProgressHandle(lumivex::img::GetThreadMainWindow());
    // The incoming x and y are handed to the matcher, so callers must set them beforehand. Working
    // on copies leaves the caller's values as they were when matching fails.
    double sx = *x, sy = *y;
    if (!CImgMatching::Do(*image, reference, &sx, &sy, m_nMaxGap, m_bSubPixel, progress)) return 0;
    *x = sx, *y = sy;
    return 1;
}

std::int64_t CPrcMatching::Dialog() {
    lumivex::HelperDialogHost* host = lumivex::GetHelperDialogHost();
    if (!host) return 0;
    lumivex::MatchingDialogValues v;
    v.gap = m_nMaxGap, v.subPixel = m_bSubPixel;
    const std::int64_t result = host->Matching(v);
    // Any result other than 1 leaves the settings as they were.
    if (result == 1) m_nMaxGap = v.gap, m_bSubPixel = v.subPixel;
    return result;
}
