// The Trabek2 plate solver over the process's one star locator
// (Trabek2ImageLocator): it prepares the image (one grey plane, reduced to
// at most nMaxResolution on its longer side, 16-bit), takes the reference
// stars about the approximate centre from the installed star catalogue and
// runs detection, matching and pairing on a worker thread.
//
// One solve at a time in the process: Start answers 0 while another
// matcher's solve runs on the shared locator. The flags are atomic; while
// a solve runs the caller touches only Stop, IsBusy and WaitForThread.
// GetPosition takes pixels of the engine image (after reduction) with the
// centre of the first pixel of the top row at (0, 0).
#pragma once

#include "qorimp/AstrometryInterface.h"
#include "qorimp/Export.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CTrabek2MatchingOption;
class Trabek2ImageLocator;

class QORIMP_EXPORT CTrabek2Matching : public CAstrometryInterface {
public:
    CTrabek2Matching();
    ~CTrabek2Matching() override;
    CTrabek2Matching(const CTrabek2Matching&) = delete;
    CTrabek2Matching& operator=(const CTrabek2Matching&) = delete;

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

    void SetOption(const CTrabek2MatchingOption* pOption);
    // The engine image straight from grey 16-bit pixels (row after row, top
    // row first), as SetImage leaves it after its preparation; the reduce
    // ratio stays as given.
    int SetPixels(int width, int height, std::vector<std::uint16_t> pixels, double bzero, double bscale,
                  double reduceRatio);

    // The worker's steps, public so that a caller may run them itself.
    void CalcParam();
    int StarDetection(lumivex::msg::WindowHandle wnd);
    int SetCatalogStar();
    int Matching(lumivex::msg::WindowHandle wnd, const std::string& logFile);

    void Deserialize(const std::string& text);
    int WriteSerialize(const std::string& path);
    int ReadDederialize(const std::string& path);
    double GetBaseMagnitude();
    double GetMagnitude(int value);

    // Read-only views of the parameters for callers and tests.
    int GetWidth() const { return nWidth; }
    int GetHeight() const { return nHeight; }
    double GetReduceRatio() const { return dReduceRatio; }
    double GetLimitingMag() const { return dLimitingMag; }
    double GetMaxResidual() const { return dMaxResidual; }
    double GetRetrySearch() const { return dRetrySearch; }
    int GetStarsToReject() const { return nStarsToReject; }
    const std::vector<std::uint16_t>& GetPixels() const { return vecPixels; }

    // The calling thread's event pump that WaitForThread runs between its
    // waits (the user interface installs its own); empty: the message
    // layer's dispatch_messages. Not thread-safe: set it before solving.
    static void SetEventPump(std::function<void()> pump);

    // The locator the next Create hands out (null: the process's own), so
    // that tests can put a scripted one in its place.
    static void SetLocatorForCreate(Trabek2ImageLocator* locator);

private:
    void Worker(lumivex::msg::WindowHandle wnd);

    Trabek2ImageLocator* pLocator = nullptr;
    std::atomic<int> bStop{0};
    std::vector<std::uint16_t> vecPixels;
    int nWidth = 0;
    int nHeight = 0;
    int nMaxResolution = 0;
    double dReduceRatio = 1.0;
    int nRetryPolicy = 0;
    double dRetrySearch = 0.0;
    double dRetryAngle = -1.0;
    double dRa = 0.0;
    double dDec = 0.0;
    double dFieldWidth = 0.0;
    double dFieldHeight = 0.0;
    double dPositionAngle = 0.0;
    double dPixelScaleX = 0.0;
    double dPixelScaleY = 0.0;
    double dLimitingMag = 0.0;
    int nLimitingMagOffset = 0;
    int nCatalogKind = 0;
    std::string strCatalogPath;
    int bOutputStarData = 0;
    int nStarsToRemove = 0;
    int nStarsToReject = 0;
    double dMaxResidual = 0.0;
    int bDistortion = 0;
    double dAstrometricErrorX = 0.0;
    double dAstrometricErrorY = 0.0;
    std::string strLogFileName;
    double dBzero = 0.0;
    double dBscale = 1.0;
    std::thread worker;
    std::atomic<int> bBusy{0};
    std::atomic<int> bMatched{0};
    std::mutex busyMutex;
    std::condition_variable busyDone;
};
