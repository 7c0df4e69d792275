// The plate solver that callers construct: it owns a Trabek2 solver and an
// astrometry.net solver and sends every call to the one chosen at that
// moment. "Astrometry"/"Method" absent or "trabek2" in any case chooses
// Trabek2; any other stored text (an empty one included) chooses
// astrometry.net when its tools and index folder are installed
// (CAstrometryInterface::IsAstrometryNetAvailable). Nothing is cached.
#pragma once

#include "qorimp/AstrometryInterface.h"
#include "qorimp/Export.h"

#include <memory>

class CAstrometryNetMatching;
class CTrabek2Matching;

class QORIMP_EXPORT CSwitchableMatching : public CAstrometryInterface {
public:
    CSwitchableMatching();
    ~CSwitchableMatching() override;
    CSwitchableMatching(const CSwitchableMatching&) = delete;
    CSwitchableMatching& operator=(const CSwitchableMatching&) = delete;

    bool IsAstrometryNet() const override;
    bool IsTrabek2() const override;
    void SetCalcParam(int nMaxResolution, int nUnused, double dUnused, int nLimitingMagOffset, int nStarsToRemove,
                      int nStarsToReject, double dMaxResidualArcsec, int bDistortion, int nRetryPolicy,
                      double dRetrySearch) override;
    void SetRetryAngle(double dSearchAngle, double dUnused) override;
    int SetCatalogStar(int nCatalogKind, std::string strCatalogPath, int bOutputStarData) override;
    int SetImage(CZylImage* pImage, int nUnused, lumivex::msg::WindowHandle progressWnd) override;
    void SetImageParam(double dRa, double dDec, double dFieldWidth, double dFieldHeight) override;
    int Create() override;
    int Start(lumivex::msg::WindowHandle messageWnd) override;
    void Stop() override;
    int WaitForThread() override;
    void Destroy() override;
    int IsCreated() override;
    int IsBusy() override;
    int IsMatched() const override;
    int IsDummyMode() const override;
    MatchingResult GetMatchingResult() const override;
    void GetPosition(double x, double y, double* pRa, double* pDec) override;
    void SetLogFileName(const std::string& name) override;

    CAstrometryNetMatching* AstrometryNetSolver() const { return astrometryNet.get(); }
    CTrabek2Matching* Trabek2Solver() const { return trabek2.get(); }

private:
    Method GetCurrentMethod() const;
    CAstrometryInterface* Current() const;

    std::unique_ptr<CAstrometryNetMatching> astrometryNet;
    std::unique_ptr<CTrabek2Matching> trabek2;
};
