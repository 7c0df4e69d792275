// The dark and highlight threshold band of a plane.
#include "qorimg/ThresholdBand.h"

#include "qorcim/Image.h"

#include <limits>

namespace lumivex::filter {

// Converts thresholds given on a 0 to 255 scale into the plane's own levels. With a minimum of 100
// and a range of 1000, a dark threshold of 51 becomes 300, and a buffer of 25.5 puts the lower end
// at 200.
tagThresholdBand MakeThresholdBand(const CImage& source, int plane, int useDark, double darkThreshold,
                                   double darkBuffer, int useHighlight, double highlightThreshold,
                                   double highlightBuffer) {
    constexpr float kLowest = std::numeric_limits<float>::lowest();
    constexpr float kHighest = std::numeric_limits<float>::max();
    const double lo = source.GetLevelMin(plane), range = source.GetLevelRange(plane);
    auto raw = [&](double v) { return float(v / 255.0 * range + lo); };
    tagThresholdBand b;
    if (useDark) {
        b.fDarkThreshold = raw(darkThreshold);
        b.fDarkThresholdMin = raw(darkThreshold - darkBuffer);
        // Taken from the two rounded floats, so the width agrees with the stored ends and the
        // level offset cancels out.
        b.fDarkBuffer = b.fDarkThreshold - b.fDarkThresholdMin;
    } else {
        // A side that is off gets the float extreme, which no finite sample lies beyond.
        b.fDarkThreshold = b.fDarkThresholdMin = kLowest;
        b.fDarkBuffer = 0.0f;
    }
    if (useHighlight) {
        b.fHighlightThreshold = raw(highlightThreshold);
        b.fHighlightThresholdMax = raw(highlightThreshold + highlightBuffer);
        b.fHighlightBuffer = b.fHighlightThresholdMax - b.fHighlightThreshold;
    } else {
        b.fHighlightThreshold = b.fHighlightThresholdMax = kHighest;
        b.fHighlightBuffer = 0.0f;
    }
    return b;
}

}  // namespace lumivex::filter
