// The astrometry.net tools for one solve: image2xy finds the stars, the
// augment step (solve-field --just-augment, Debian ships no augment-xylist)
// writes the job with its search options, astrometry-engine solves it and
// writes the solution file (".wcs"), which LoadSolution reads into a model
// and a summary. Settings of section "Astrometry": "Log" (the run log, read
// once), "CPULimit", "ScaleLow" and "ScaleHigh" (read at every augment run).
//
// Cancel may be called from any thread while a run is in progress; it only
// writes the engine's cancel file.
#pragma once

#include "qorimp/CommandLineExecutor.h"
#include "qorimp/Export.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The WCS model of a solution file: TAN or SIN projection with SIP
// distortion. Pixels in the FITS convention (first pixel's centre at 1).
struct WcsSolution {
    double dCrval1 = 0.0, dCrval2 = 0.0;
    double dCrpix1 = 0.0, dCrpix2 = 0.0;
    double dCd1_1 = 0.0, dCd1_2 = 0.0, dCd2_1 = 0.0, dCd2_2 = 0.0;
    double dImageW = 0.0, dImageH = 0.0;
    bool bSin = false;
    int nAOrder = 0, nBOrder = 0;
    double dA[10][10] = {};
    double dB[10][10] = {};
    int nApOrder = -1, nBpOrder = -1;
    double dAp[10][10] = {};
    double dBp[10][10] = {};
};

struct SolutionSummary {
    double dCenterRa = 0.0;  // [0, 360)
    double dCenterDec = 0.0;
    double dFieldWidth = 0.0;
    double dFieldHeight = 0.0;
    std::string strUnit;  // "arcseconds", "arcminutes" or "degrees"
    double dRotation = 0.0;
    bool bFlip = false;
    std::string strWcsPath;
};

// The solution file's model; empty for a file that is no usable solution
// (unreadable, not TAN-SIP or SIN-SIP, no image size, no pixel transform,
// no polynomial orders or one above 9, no reference point).
QORIMP_EXPORT std::optional<WcsSolution> ReadWcsFile(const std::filesystem::path& path);
// The sky position of a pixel under a model, in degrees.
QORIMP_EXPORT void WcsPixelToSky(const WcsSolution& model, double x, double y, double* pRa, double* pDec);
QORIMP_EXPORT double AngularDistanceArcsec(double ra1, double dec1, double ra2, double dec2);

class QORIMP_EXPORT AstrometryNetExecutor : public CommandLineExecutor {
public:
    AstrometryNetExecutor();
    ~AstrometryNetExecutor() override;

    void SetInstallDir(const std::filesystem::path& folder) { installDir = folder; }
    const std::filesystem::path& GetInstallDir() const { return installDir; }

    bool RunImage2xy(const std::filesystem::path& image, int factor);
    bool RunAugmentXylist(const std::filesystem::path& xyls, const std::filesystem::path& job,
                          const std::string& sortColumn, const std::filesystem::path& solution, bool removeLines,
                          bool uniformize);
    bool RunAugmentXylist(const std::filesystem::path& xyls, const std::filesystem::path& job,
                          const std::string& sortColumn, const std::filesystem::path& solution, double ra, double dec,
                          double scale, double radius, bool removeLines, bool uniformize);
    bool RunAstrometryEngine(const std::filesystem::path& job);
    void Cancel();
    // Asked once the engine's cancel file is known: true makes the run
    // cancel at once, for a stop that came while the path was not yet set.
    void SetStopCheck(std::function<bool()> check) { stopCheck = std::move(check); }

    bool Execute(const std::filesystem::path& program, const std::vector<std::filesystem::path>& args) override;
    void OnOutput(const std::uint8_t* data, std::uint32_t size) override;

    bool LoadSolution(const std::filesystem::path& wcsFile);
    std::optional<SolutionSummary> GetSolution() const { return summary; }
    bool PixelToSky(double x, double y, double* pRa, double* pDec) const;

private:
    bool Augment(const std::filesystem::path& xyls, const std::filesystem::path& job, const std::string& sortColumn,
                 const std::filesystem::path& solution, const double* hint, bool removeLines, bool uniformize);

    std::filesystem::path installDir;
    std::optional<SolutionSummary> summary;
    WcsSolution model;
    bool bModelValid = false;
    void WriteCancelFile();  // cancelMutex held

    std::mutex cancelMutex;
    std::string strCancelFile;
    std::function<bool()> stopCheck;
    std::shared_ptr<lumivex::logging::Logger> logger;
};
