/*
 * Samples an area around a point or inside a rectangle and keeps one statistic of it per slot, as
 * brightness, red, green and blue. Both Set overloads measure the area and pass the results to
 * Store, which picks the statistic and marks the slot filled; Get and Exist read it back.
 */
#include "qordcm/PrcSpuit.h"

#include "qorimg/ImgPixelInfo.h"
#include "qorimg/ZylImage.h"

#include <algorithm>

namespace {

// Out-of-range slots land on the nearest valid one, so -1 means slot 0. Exist does not clamp and
// answers 0 for them.
int ClampSlot(int slot) { return std::clamp(slot, 0, CPrcSpuit::kSlots - 1); }

}  // namespace

CPrcSpuit::CPrcSpuit() = default;
CPrcSpuit::~CPrcSpuit() = default;

void CPrcSpuit::Clear() {
    for (int i = 0; i < kSlots; ++i) Clear(i);
}

void CPrcSpuit::Clear(int index) {
    const int i = ClampSlot(index);
    m_Value[i] = {0.f, 0.f, 0.f, 0.f};
    m_bExist[i] = 0;
}

// Statistic 0 is the maximum, 1 the minimum, 2 the mean and 3 the median; other values leave the
// slot untouched.
void CPrcSpuit::Set(const CZylImage& image, CPoint point, int size, int statistic, int slot) {
    if (statistic < 0 || statistic > 3) return;
    double mx[3] = {}, mn[3] = {}, mean[3] = {}, dev[3] = {}, med[3] = {};
    // The median is requested only when it will be stored.
    CImgPixelInfo::Calc(image, point, size, mx, mn, mean, dev, statistic == 3 ? med : nullptr);
    Store(mx, mn, mean, med, image.GetPlanes(), statistic, slot);
}

void CPrcSpuit::Set(const CZylImage& image, CRect rect, int statistic, int slot) {
    if (statistic < 0 || statistic > 3) return;
    double mx[3] = {}, mn[3] = {}, mean[3] = {}, dev[3] = {}, med[3] = {};
    CImgPixelInfo::Calc(image, rect, mx, mn, mean, dev, statistic == 3 ? med : nullptr);
    Store(mx, mn, mean, med, image.GetPlanes(), statistic, slot);
}

void CPrcSpuit::Store(const double* maximum, const double* minimum, const double* mean, const double* median,
                      int planes, int statistic, int slot) {
    const double* v = statistic == 0 ? maximum : statistic == 1 ? minimum : statistic == 2 ? mean : median;
    const int i = ClampSlot(slot);
    if (planes >= 3) {
        // The weights add up to 1, so grey keeps its value; 200, 100, 50 gives 59.8 + 58.7 + 5.7 =
        // 124.2.
        const double bright = 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2];
        m_Value[i] = {float(bright), float(v[0]), float(v[1]), float(v[2])};
    } else {
        // With fewer than three planes, plane 0 serves as both brightness and red.
        m_Value[i] = {float(v[0]), float(v[0]), 0.f, 0.f};
    }
    m_bExist[i] = 1;
}

void CPrcSpuit::Get(float* brightness, float* red, float* green, float* blue, int slot) const {
    const auto& s = m_Value[ClampSlot(slot)];
    if (brightness) *brightness = s[0];
    if (red) *red = s[1];
    if (green) *green = s[2];
    if (blue) *blue = s[3];
}

int CPrcSpuit::Exist(int index) const { return index >= 0 && index < kSlots ? m_bExist[index] : 0; }
