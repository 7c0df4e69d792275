/*
 * Supplies the texts and rules behind the photometry dialogs without touching a control. One
 * function collects a star's measured values from an aperture set, and the others decide which
 * settings are enabled, step them within their limits and read a typed magnitude. The settings
 * functions share ApertureSettings, where the star radius has to stay below the inner sky radius.
 */
#include "lumivex/PhotometryDialogs.h"

#include "platform/CLocaleText.h"

#include <algorithm>

namespace lumivex {

PhotometryDetailTexts PhotometryDetail(const CAperture& set, int star, bool highPrecision) {
    PhotometryDetailTexts t;
    const char* meanFormat = highPrecision ? "%.6f" : "%.1f";
    // The star's values are spread over items with the same number: kind 0 fills the star texts,
    // kind 1 the sky texts and kind 2 the method. An item whose geometry or statistics can't be
    // read leaves its texts empty.
    for (int i = 0; i < set.GetItemCount(); ++i) {
        if (set.GetItemNumber(i) != star) continue;
        const int kind = set.GetItemKind(i);
        double cx = 0, cy = 0, rx = 0, ry = 0, irx = 0, iry = 0, total = 0, mean = 0, deviation = 0;
        int count = 0;
        if (kind == 0 || kind == 1) {
            if (!set.GetItemGeometry(i, &cx, &cy, &rx, &ry, &irx, &iry) ||
                !set.GetItemStatistics(i, &count, &total, &mean, &deviation))
                continue;
        }
        if (kind == 0) {
            t.star[0] = text::format_c("%.1f", rx);
            t.star[1] = text::format_c("%d", count);
            t.star[2] = text::format_c("%.1f", total);
            t.star[3] = text::format_c(meanFormat, mean);
            t.star[4] = text::format_c("%.1f", deviation);
        } else if (kind == 1) {
            t.sky[0] = text::format_c("%.1f", irx);
            t.sky[1] = text::format_c("%.1f", rx);
            t.sky[2] = text::format_c("%d", count);
            t.sky[3] = text::format_c("%.1f", total);
            t.sky[4] = text::format_c(meanFormat, mean);
            t.sky[5] = text::format_c("%.1f", deviation);
        } else if (kind == 2) {
            // Marks come in pairs per star, so star 3 looks up mark 4.
            switch (set.GetMarkMethod(2 * star - 2)) {
                case 0: t.method = "自動"; break;
                case 1: t.method = "半自動"; break;
                case 2: t.method = "半自動(重心検出)"; break;
                default: t.method.clear(); break;
            }
        }
    }
    return t;
}

PhotometrySettingEnables PhotometrySettingState(const ApertureSettings& s) {
    PhotometrySettingEnables e;
    const bool semi = s.method == 0;
    e.centroid = semi;
    e.radii = semi;
    e.search = !semi || s.centroid != 0;
    return e;
}

void StepPhotometrySetting(ApertureSettings& s, int spin, int delta) {
    // A positive delta lowers the value; zero or a negative one raises it.
    const int step = delta <= 0 ? 1 : -1;
    switch (spin) {
        case kSpinStarRadius:
            s.starRadius += step;
            // With skyInner at 10 the star radius stops at 9, which keeps a gap of at least 1 to
            // the sky ring.
            if (s.starRadius > s.skyInner - 1)
                s.starRadius = s.skyInner - 1;
            else
                s.starRadius = std::max(s.starRadius, 1);
            break;
        case kSpinSkyInner:
            s.skyInner += step;
            if (s.skyInner > 100)
                s.skyInner = 100;
            else
                s.skyInner = std::max(s.skyInner, s.starRadius + 1);
            break;
        case kSpinSkyWidth: s.skyWidth = std::clamp(s.skyWidth + step, 1, 100); break;
        case kSpinSearch: s.searchRadius = std::clamp(s.searchRadius + step, 1, 100); break;
        default: break;
    }
}

double ReadStdMagnitude(const std::string& text, double previous) {
    // An empty field keeps the earlier magnitude instead of turning it into 0.
    if (text.empty()) return previous;
    return text::strtod_c(text.c_str());
}

}  // namespace lumivex
