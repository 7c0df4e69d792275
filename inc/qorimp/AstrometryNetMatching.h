// The plate solver over the astrometry.net tools: a copy of the image is
// written as an 8-bit grey FITS file (top row first, so that rotation and
// parity refer to the rows as the program holds them) beside a unique
// temporary name from mkstemp in $TMPDIR (else /tmp), and a worker thread
// runs image2xy, the augment step and astrometry-engine through
// AstrometryNetExecutor. Only the solution file decides the outcome: the
// engine ends with 0 also when the field did not solve or was cancelled.
//
// The tools' folder is the setting "Astrometry"/"InstallDir" when it holds
// bin/image2xy, else /usr/local, else /usr, each when bin/image2xy is
// there; the index folder is the first "add_path" of
// <install>/etc/astrometry.cfg, else of /etc/astrometry.cfg, else
// /usr/share/astrometry.
//
// The stop and busy flags are atomic; while a solve runs the caller touches
// only Stop, IsBusy and WaitForThread. GetPosition takes the solution's own
// pixels (centre of the first pixel at (1, 1)).
#pragma once

#include "qorimp/AstrometryInterface.h"
#include "qorimp/Export.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class AstrometryNetExecutor;

class QORIMP_EXPORT CAstrometryNetMatching : public CAstrometryInterface {
public:
    CAstrometryNetMatching();
    ~CAstrometryNetMatching() override;
    CAstrometryNetMatching(const CAstrometryNetMatching&) = delete;
    CAstrometryNetMatching& operator=(const CAstrometryNetMatching&) = delete;

    void SetCalcParam(int, int, double, int, int, int, double, int, int, double) override {}
    void SetRetryAngle(double dSearchAngle, double) override { dRadius = dSearchAngle; }
    int SetCatalogStar(int, std::string, int) override { return 1; }
    int SetImage(CZylImage* pImage, int nUnused, lumivex::msg::WindowHandle progressWnd) override;
    void SetImageParam(double dRa, double dDec, double dFieldWidth, double dFieldHeight) override;
    int Create() override;
    int Start(lumivex::msg::WindowHandle messageWnd) override;
    void Stop() override;
    int WaitForThread() override;
    void Destroy() override { CleanupTemp(); }
    int IsCreated() override { return executor ? 1 : 0; }
    int IsBusy() override { return executor && bBusy.load() ? 1 : 0; }
    int IsMatched() const override;
    int IsDummyMode() const override { return 0; }
    MatchingResult GetMatchingResult() const override;
    void GetPosition(double x, double y, double* pRa, double* pDec) override;
    void SetLogFileName(const std::string&) override {}

    static std::filesystem::path GetAstrometryNetLocation();
    static std::filesystem::path GetAstrometryNetIndexLocation();

    void SetupTemp();
    void CleanupTemp();
    // The job's FITS file ("<base>.fits"), empty when no job is prepared.
    const std::string& GetTempFitsPath() const { return strTempFits; }

    static std::intptr_t DelegateMessage(lumivex::msg::WindowHandle wnd, std::uint64_t message, std::uint64_t wParam);
    static std::intptr_t PostEvent(lumivex::msg::WindowHandle wnd, std::uint32_t message, std::uint64_t wParam,
                                   const std::string* pText);
    static std::intptr_t SendMessageToMatchingMsgWnd(lumivex::msg::WindowHandle, std::uint64_t, const std::string*) {
        return 0;
    }

    // The calling thread's event pump that WaitForThread runs between its
    // waits; empty: the message layer's dispatch_messages. Set it before
    // solving.
    static void SetEventPump(std::function<void()> pump);

private:
    void RunMatching(lumivex::msg::WindowHandle wnd);
    void EndSolve();

    std::unique_ptr<AstrometryNetExecutor> executor;
    std::thread worker;
    std::atomic<bool> bStop{false};
    std::atomic<bool> bBusy{false};
    std::unique_ptr<CZylImage> image;
    std::string strTempFits;
    bool bHint = false;
    double dHintRa = 0.0;
    double dHintDec = 0.0;
    double dHintWidth = 0.0;
    double dHintHeight = 0.0;
    double dRadius = 30.0;
    std::mutex busyMutex;
    std::condition_variable busyDone;
};
