// The dark and highlight threshold band of one plane and its blend.
//
// Thresholds and buffer widths are given on the 0..255 display scale of the
// source plane and become raw values v / 255 x LevelRange + LevelMin (in
// double, rounded to float); the buffers are the differences of the rounded
// levels. An inactive limit has the lowest (dark) or highest (highlight)
// finite float and a buffer of 0. The buffer zones lie outside the band:
// below the dark threshold and above the highlight threshold.
#pragma once

#include "qorimg/Export.h"

class CImage;

struct tagThresholdBand {
    float fDarkThresholdMin = 0.0f;  // the dark floor
    float fDarkThreshold = 0.0f;
    float fDarkBuffer = 0.0f;
    float fHighlightThreshold = 0.0f;
    float fHighlightThresholdMax = 0.0f;  // the highlight ceiling
    float fHighlightBuffer = 0.0f;
};

namespace lumivex::filter {

// The band of plane `plane` from the source's display levels.
QORIMG_EXPORT tagThresholdBand MakeThresholdBand(const CImage& source, int plane, int useDark, double darkThreshold,
                                                 double darkBuffer, int useHighlight, double highlightThreshold,
                                                 double highlightBuffer);

// m lies within the floor and the ceiling (false for NaN): only then is a
// filtered value needed.
inline bool InBand(const tagThresholdBand& b, float m) noexcept {
    return m >= b.fDarkThresholdMin && m <= b.fHighlightThresholdMax;
}

// A in [0, 1]: 1 between the thresholds, rising through the buffer zones;
// only for m within the floor and the ceiling (the divisors are then > 0).
inline float BandWeight(const tagThresholdBand& b, float m) noexcept {
    if (b.fDarkThreshold <= m && m <= b.fHighlightThreshold) return 1.0f;
    if (m < b.fDarkThreshold) return (m - b.fDarkThresholdMin) / b.fDarkBuffer;
    return (b.fHighlightThresholdMax - m) / b.fHighlightBuffer;
}

// The result for source value m and filtered value w: m outside the floor
// and the ceiling, w between the thresholds, (1 - A) m + A w in a buffer
// zone.
inline float BlendThreshold(const tagThresholdBand& b, float m, float w) noexcept {
    if (!InBand(b, m)) return m;
    if (b.fDarkThreshold <= m && m <= b.fHighlightThreshold) return w;
    const float a = BandWeight(b, m);
    return (1.0f - a) * m + a * w;
}

}  // namespace lumivex::filter
