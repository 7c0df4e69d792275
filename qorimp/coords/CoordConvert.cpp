/*
 * Converts places between equatorial and horizontal coordinates for one moment and site, and turns
 * an angle at a place into one counted from the zenith. The static forms do the work with a time
 * passed in; the member forms hand them m_time, so a change to the calculation belongs in the
 * static ones. In a tagAD, lon carries right ascension or azimuth and lat carries declination or
 * elevation.
 */
#include "qorimp/CoordConvert.h"

#include "AstroCalc.h"

namespace astro = lumivex::astro;

CCoordConvert::CCoordConvert(const tagATIME& time) : m_time(time) {}

// Site and moment are fixed together here; the conversion members are const and leave m_time as it
// is.
CCoordConvert::CCoordConvert(double dJd, const tagOBS& site) { astro::SetATimeJd(dJd, 0.0, &site, &m_time); }

CCoordConvert::CCoordConvert(double dJd, double dLatitude, double dLongitude, double dAltitude)
    : CCoordConvert(dJd, tagOBS{dLatitude, dLongitude, dAltitude}) {}

CCoordConvert::~CCoordConvert() = default;

void CCoordConvert::RaDcToAzEl(const tagATIME& time, const tagAD& in, tagAD* pOut) {
    astro::Coordinates(&time, astro::kEquatorial, &in, astro::kHorizontal, pOut);
}

void CCoordConvert::AzElToRaDc(const tagATIME& time, const tagAD& in, tagAD* pOut) {
    astro::Coordinates(&time, astro::kHorizontal, &in, astro::kEquatorial, pOut);
}

double CCoordConvert::AzElToPositionAngleOfZ(const tagATIME& time, const tagAD& azEl, double dAngle) {
    // The point halfway between the place and the zenith on its vertical
    // circle gives the zenith's direction.
    const tagAD half{azEl.lon, (azEl.lat + 90.0) * 0.5};
    tagAD half_eq, place_eq;
    // Both points go to equatorial coordinates first, so that the angle between them is a position
    // angle on the sky.
    astro::Coordinates(&time, astro::kHorizontal, &half, astro::kEquatorial, &half_eq);
    astro::Coordinates(&time, astro::kHorizontal, &azEl, astro::kEquatorial, &place_eq);
    double pa = 0.0, distance = 0.0;
    astro::Deg2Point(&place_eq, &half_eq, &pa, &distance);
    return astro::degmal(dAngle - pa);
}

void CCoordConvert::RaDcToAzEl(double dRa, double dDec, double* pAz, double* pEl) const {
    const tagAD out = RaDcToAzEl(tagAD{dRa, dDec});
    // Either output may be null if the caller wants just the other.
    if (pAz) *pAz = out.lon;
    if (pEl) *pEl = out.lat;
}

void CCoordConvert::RaDcToAzEl(tagAD in, tagAD* pOut) const { RaDcToAzEl(m_time, in, pOut); }

tagAD CCoordConvert::RaDcToAzEl(tagAD in) const {
    tagAD out;
    RaDcToAzEl(m_time, in, &out);
    return out;
}

void CCoordConvert::AzElToRaDc(double dAz, double dEl, double* pRa, double* pDec) const {
    const tagAD out = AzElToRaDc(tagAD{dAz, dEl});
    if (pRa) *pRa = out.lon;
    if (pDec) *pDec = out.lat;
}

void CCoordConvert::AzElToRaDc(const tagAD& in, tagAD* pOut) const { AzElToRaDc(m_time, in, pOut); }

tagAD CCoordConvert::AzElToRaDc(const tagAD& in) const {
    tagAD out;
    AzElToRaDc(m_time, in, &out);
    return out;
}

void CCoordConvert::AzElToPositionAngleOfZ(double dAz, double dEl, double dAngle, double* pOut) const {
    AzElToPositionAngleOfZ(tagAD{dAz, dEl}, dAngle, pOut);
}

void CCoordConvert::AzElToPositionAngleOfZ(const tagAD& azEl, double dAngle, double* pOut) const {
    if (pOut) *pOut = AzElToPositionAngleOfZ(m_time, azEl, dAngle);
}

double CCoordConvert::AzElToPositionAngleOfZ(const tagAD& azEl, double dAngle) const {
    return AzElToPositionAngleOfZ(m_time, azEl, dAngle);
}
