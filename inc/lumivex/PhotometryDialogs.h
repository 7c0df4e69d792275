// The rules of the photometry window's three modal dialogs without their
// toolkit: the texts of the measurement of one star ("測定結果の詳細"), the
// enabling and spin steps of the measuring settings ("光度測定の設定") and
// the exchange of a standard star's catalogue magnitude ("標準星の光度").
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/Aperture.h"

#include <string>

namespace lumivex {

// The fields of one star: the method name, then radius, pixel count, total,
// mean and deviation of the star aperture, and inner radius, outer radius,
// pixel count, total, mean and deviation of the whole sky annulus.
struct PhotometryDetailTexts {
    std::string method;
    std::string star[5];
    std::string sky[6];
};
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT PhotometryDetailTexts PhotometryDetail(const CAperture& set, int star,
                                                                                  bool highPrecision);

// What the settings dialog enables: the centroid check box, the three radii
// (edits, spins, labels) and the search radius.
struct PhotometrySettingEnables {
    bool centroid = false, radii = false, search = false;
};
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT PhotometrySettingEnables PhotometrySettingState(const ApertureSettings& s);

// The spins of the settings dialog: star radius, sky inner radius, sky width
// and search radius. A delta of 0 or less adds 1, a positive one subtracts
// 1; then the limits of the value apply.
enum PhotometrySpin : int { kSpinStarRadius = 0, kSpinSkyInner = 1, kSpinSkyWidth = 2, kSpinSearch = 3 };
LUMIVEX_DOCUMENT_CORE_EXPORT void StepPhotometrySetting(ApertureSettings& s, int spin, int delta);

// The magnitude read from its edit: an empty text keeps the previous value,
// any other text gives its leading number (0 when it has none).
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT double ReadStdMagnitude(const std::string& text, double previous);

}  // namespace lumivex
