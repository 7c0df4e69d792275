// The image-matching alignment as dialogs and stacking panels use it: from
// a first guess of the shift it searches, within a maximum gap (the full
// width of the search, in pixels), for the shift at which an image best
// matches a reference, optionally to a tenth of a pixel.
//
// Settings (section "PrcMatching": "MaxGap" 10, "CalcSubpixel" yes) are read
// at construction and written back at destruction.
#pragma once

#include "qordcm_core/Export.h"

#include <cstdint>

class CZylImage;

class QORDCM_CORE_EXPORT CPrcMatching {
public:
    CPrcMatching();
    CPrcMatching(const CPrcMatching&) = default;
    CPrcMatching& operator=(const CPrcMatching&) = default;
    virtual ~CPrcMatching();

    int GetGap() const noexcept { return m_nMaxGap; }
    void SetGap(int gap) noexcept { m_nMaxGap = gap; }
    int IsSubPixel() const noexcept { return m_bSubPixel; }
    void SetSubPixel(int on) noexcept { m_bSubPixel = on; }

    // The image reports progress to the main window; x and y are the first
    // guess in and the found shift out. 1 on success; 0 leaves them.
    [[nodiscard]] int Calc(CZylImage* image, CZylImage* reference, double* x, double* y, int progress);
    // The matching dialog with the two values; OK takes them back. The
    // dialog's result (0 without a dialog face).
    std::int64_t Dialog();

private:
    int m_nMaxGap = 10;
    int m_bSubPixel = 1;
};
