// Equatorial and horizontal places of one instant at one observing site,
// and the direction of the zenith at a place as a position angle.
#pragma once

#include "platform/Astro.h"
#include "qorimp/Export.h"

class QORIMP_EXPORT CCoordConvert {
public:
    explicit CCoordConvert(const tagATIME& time);
    CCoordConvert(double dJd, const tagOBS& site);
    CCoordConvert(double dJd, double dLatitude, double dLongitude, double dAltitude);
    CCoordConvert(const CCoordConvert&) = default;
    CCoordConvert& operator=(const CCoordConvert&) = default;
    virtual ~CCoordConvert();

    static void RaDcToAzEl(const tagATIME& time, const tagAD& in, tagAD* pOut);
    static void AzElToRaDc(const tagATIME& time, const tagAD& in, tagAD* pOut);
    // The position angle of the zenith seen from `azEl`, subtracted from
    // `dAngle` and reduced to [0, 360).
    static double AzElToPositionAngleOfZ(const tagATIME& time, const tagAD& azEl, double dAngle);

    void RaDcToAzEl(double dRa, double dDec, double* pAz, double* pEl) const;
    void RaDcToAzEl(tagAD in, tagAD* pOut) const;
    tagAD RaDcToAzEl(tagAD in) const;
    void AzElToRaDc(double dAz, double dEl, double* pRa, double* pDec) const;
    void AzElToRaDc(const tagAD& in, tagAD* pOut) const;
    tagAD AzElToRaDc(const tagAD& in) const;
    void AzElToPositionAngleOfZ(double dAz, double dEl, double dAngle, double* pOut) const;
    void AzElToPositionAngleOfZ(const tagAD& azEl, double dAngle, double* pOut) const;
    double AzElToPositionAngleOfZ(const tagAD& azEl, double dAngle) const;

    const tagATIME& Time() const noexcept { return m_time; }

private:
    tagATIME m_time;
};
