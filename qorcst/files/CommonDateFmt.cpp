#include "qorcst/CommonFile.h"

#include "AstroDate.h"

#include <cmath>

namespace lumivex {

int CCommonDateFmt::HaveMsec(double seconds) {
    const double frac = std::abs(seconds * 1000.0 - std::trunc(seconds) * 1000.0);
    return std::trunc(frac + 0.5) >= 1.0 ? 1 : 0;
}

void CCommonDateFmt::RoundToMsec(tagADATE& date) {
    date.second = std::trunc(date.second * 1000.0 + 0.5) / 1000.0;
    if (date.second < 60.0) return;
    // Observation times are not local times: the carry is the calendar's, the
    // same under any time zone and across daylight-saving changes.
    date.second = 0.0;
    astro::AddSeconds(date, 60.0);
    date.second = 0.0;
}

}  // namespace lumivex
