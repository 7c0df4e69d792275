/*
 * Derives the plate-solving options from the longer side of the field, given in degrees, and sets
 * the others to fixed values.
 */
#include "qorimp/Trabek2MatchingOption.h"

#include <algorithm>
#include <cmath>
#include <numbers>

CTrabek2MatchingOption::~CTrabek2MatchingOption() = default;

double CTrabek2MatchingOption::LimitingMagForField(double dField) {
    // The magnitude at which about 5000 stars would fill the cap of the
    // field's size, rounded to whole magnitudes.
    const double m = std::log10(5000.0 / (1.0 - std::cos(dField * std::numbers::pi / 180.0)));
    // Adding 0.5 before cutting rounds to the nearest whole: a 1 degree field gives 14.08, so 14.
    return std::trunc((m - 0.9) / 0.47 + 0.5);
}

double CTrabek2MatchingOption::MaxResidualForField(double dField) {
    const double n = std::trunc(dField / 1000.0 * 3600.0 + 0.5);
    // A small field can round to zero: 0.1 degrees gives 0, which is raised to 0.1.
    return std::clamp(n, 0.1, 3600.0);
}

void CTrabek2MatchingOption::InitOption(double dFieldWidth, double dFieldHeight) {
    const double f = std::max(dFieldWidth, dFieldHeight);
    m_dLimitingMag = LimitingMagForField(f);
    m_nStarsToRemove = 0;
    m_dMaxResidual = MaxResidualForField(f);
    m_bDistortion = 1;
    m_nRetryPolicy = 2;
    m_dRetrySearch = 1.0;
    m_nMaxResolution = 0;
    m_dReduceRatio = 1.0;
}
