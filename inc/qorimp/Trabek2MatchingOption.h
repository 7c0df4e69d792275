// Search limits and tolerances of the Trabek2 solver, derived from the
// field of view (degrees).
#pragma once

#include "qorimp/Export.h"

class QORIMP_EXPORT CTrabek2MatchingOption {
public:
    CTrabek2MatchingOption() = default;
    CTrabek2MatchingOption(const CTrabek2MatchingOption&) = default;
    CTrabek2MatchingOption& operator=(const CTrabek2MatchingOption&) = default;
    virtual ~CTrabek2MatchingOption();

    void InitOption(double dFieldWidth, double dFieldHeight);

    // The faintest catalogue magnitude worth matching for a field whose
    // larger side is `dField` degrees (whole magnitudes), and the largest
    // astrometric residual accepted for it (arcseconds, 0.1 to 3600).
    static double LimitingMagForField(double dField);
    static double MaxResidualForField(double dField);

    double GetMatchingLimitingMag() const { return m_dLimitingMag; }
    int GetStarCountToRemove() const { return m_nStarsToRemove; }
    double GetMaxResidual() const { return m_dMaxResidual; }
    int IsDistortion() const { return m_bDistortion; }
    int GetRetryPolicy() const { return m_nRetryPolicy; }
    double GetRetrySearch() const { return m_dRetrySearch; }
    int GetMaxResolution() const { return m_nMaxResolution; }
    double GetReduceRatio() const { return m_dReduceRatio; }

    // Callers override single values after InitOption from their settings.
    double m_dLimitingMag = 0.0;
    int m_nStarsToRemove = 0;
    double m_dMaxResidual = 0.0;
    int m_bDistortion = 0;
    int m_nRetryPolicy = 0;
    double m_dRetrySearch = 0.0;
    int m_nMaxResolution = 0;
    double m_dReduceRatio = 0.0;
};
