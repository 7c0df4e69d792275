// The plate solvers' common face: a solver finds the sky position of an
// image's centre, the position angle of its up direction and its pixel
// scale. Callers drive every solver through these operations; a running
// solver posts its progress (the three message numbers below) to the
// target given to Start, and WaitForThread dispatches them.
#pragma once

#include "qorcim/WindowMessage.h"
#include "qorimp/Export.h"

#include <cstdint>
#include <string>

class CZylImage;

inline constexpr std::uint32_t WM_ASTROMETRY_STAR_DETECTION = lumivex::msg::WM_USER + 2100;
inline constexpr std::uint32_t WM_ASTROMETRY_MATCHING = lumivex::msg::WM_USER + 2101;
inline constexpr std::uint32_t WM_ASTROMETRY_PAIRING = lumivex::msg::WM_USER + 2102;

// The solution, in degrees and arcseconds; the pixel scales are of the image
// given to SetImage, before any reduction.
struct MatchingResult {
    double dRa = 0.0;
    double dDec = 0.0;
    double dPositionAngle = 0.0;  // east of north, [0, 360)
    double dPixelScaleX = 0.0;
    double dPixelScaleY = 0.0;
    double dAstrometricErrorX = 0.0;
    double dAstrometricErrorY = 0.0;
    std::int32_t nReserved = 0;
    std::int32_t nParity = 0;  // 0 not determined, 1 mirrored, 2 not mirrored
};

class QORIMP_EXPORT CAstrometryInterface {
public:
    enum Method : std::int32_t { AstrometryNet = 0, Trabek2 = 1 };

    explicit CAstrometryInterface(Method method) : nMethod(method) {}
    CAstrometryInterface(const CAstrometryInterface& other) : nMethod(other.nMethod) {}
    virtual ~CAstrometryInterface();

    // The astrometry.net tools (bin/image2xy, bin/solve-field and
    // bin/astrometry-engine of their folder) and their index folder exist.
    static bool IsAstrometryNetAvailable();

    virtual bool IsAstrometryNet() const { return nMethod == AstrometryNet; }
    virtual bool IsTrabek2() const { return nMethod == Trabek2; }
    virtual void SetCalcParam(int nMaxResolution, int nUnused, double dUnused, int nLimitingMagOffset,
                              int nStarsToRemove, int nStarsToReject, double dMaxResidualArcsec, int bDistortion,
                              int nRetryPolicy, double dRetrySearch) = 0;
    virtual void SetRetryAngle(double dSearchAngle, double dUnused) = 0;
    virtual int SetCatalogStar(int nCatalogKind, std::string strCatalogPath, int bOutputStarData) = 0;
    virtual int SetImage(CZylImage* pImage, int nUnused, lumivex::msg::WindowHandle progressWnd) = 0;
    virtual void SetImageParam(double dRa, double dDec, double dFieldWidth, double dFieldHeight) = 0;
    virtual int Create() = 0;
    virtual int Start(lumivex::msg::WindowHandle messageWnd) = 0;
    virtual void Stop() = 0;
    virtual int WaitForThread() = 0;
    virtual void Destroy() = 0;
    virtual int IsCreated() = 0;
    virtual int IsBusy() = 0;
    virtual int IsMatched() const = 0;
    virtual int IsDummyMode() const = 0;
    virtual MatchingResult GetMatchingResult() const = 0;
    virtual void GetPosition(double x, double y, double* pRa, double* pDec) = 0;
    virtual void SetLogFileName(const std::string& name) = 0;

protected:
    Method nMethod;
};
