// A stand-in for the measurement library's brightness-matching search,
// which the matching helper calls; kept inside this library (not exported)
// until that library has its own.
#pragma once

class CZylImage;

class CImgMatching {
public:
    // The search for the shift at which `image` best matches `reference`
    // around the guess (x, y) within +-gap/2: 1 with the shift in x and y,
    // 0 when no candidate was found (x and y then untouched). This stand-in
    // finds no candidate.
    [[nodiscard]] static int Do(CZylImage* image, CZylImage* reference, double* x, double* y, int gap, int subPixel,
                                int progress);
};
