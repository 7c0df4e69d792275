// The eyedropper's samples: eleven numbered slots, each a brightness and
// the red, green and blue values of one statistic (0 maximum, 1 minimum,
// 2 mean, 3 median) taken over a square window about a point or over a
// rectangle of an image, clipped to the image. The document keeps one; the
// dialog bases hand it to their dialogs (AfterSet).
//
// Slot indices are clamped to 0..10 when a slot is written or read; Exist
// answers 0 for any index outside. The brightness is plane 0 of a
// monochrome image (green and blue then 0) and 0.299 R + 0.587 G + 0.114 B
// of a colour image.
#pragma once

#include "qordcm_core/Export.h"

#include "qorimg/ZylColor.h"

#include <array>

class CZylImage;

class QORDCM_CORE_EXPORT CPrcSpuit {
public:
    static constexpr int kSlots = 11;

    CPrcSpuit();
    CPrcSpuit(const CPrcSpuit&) = default;
    CPrcSpuit& operator=(const CPrcSpuit&) = default;
    virtual ~CPrcSpuit();

    void Clear();
    void Clear(int index);
    // Statistics other than 0..3 store nothing.
    void Set(const CZylImage& image, CPoint point, int size, int statistic, int slot);
    void Set(const CZylImage& image, CRect rect, int statistic, int slot);
    // The slot's values, whether or not it holds a sample.
    void Get(float* brightness, float* red, float* green, float* blue, int slot) const;
    int Exist(int index) const;
    // The slots offered to the user.
    static int GetNum() { return 5; }

private:
    void Store(const double* maximum, const double* minimum, const double* mean, const double* median, int planes,
               int statistic, int slot);

    std::array<std::array<float, 4>, kSlots> m_Value{};
    std::array<int, kSlots> m_bExist{};
};
