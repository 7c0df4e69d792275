// The star locator behind the Trabek2 solver: it finds the stars of one
// 16-bit grey image, matches them against catalogue stars given around an
// approximate centre, and fits the image's projection on the sky.
//
// Pixel convention: (0, 0) is the centre of the first pixel of the top row;
// x grows to the right, y downwards. Sky positions are in degrees.
//
// Method. Background and noise come from a coarse mesh of sigma-clipped
// medians; pixels k sigma above it form stars, placed at their flux-weighted
// centroids. The catalogue stars are projected gnomonically about a trial
// centre; triangles of the brightest few dozen of each side vote for a
// similarity (either parity), the winner is checked on all stars, and
// pairing refines it by nearest neighbours and a least-squares gnomonic fit
// (second order with distortion correction), accepted when its residual is
// within the limit. The trial centres of the retry policies lie on a grid
// about the given centre; once they are spent operateMatching answers 7.
//
// One solve at a time: the object keeps one image and one catalogue list.
// The two matching steps are virtual so that a test can script them.
// stop() may be called from any thread; every other call belongs to the
// thread running the solve.
#pragma once

#include "qorcim/WindowMessage.h"
#include "qorimp/Export.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum Trabek2OperateResult : int {
    Trabek2_OK = 0,
    Trabek2_Retry = 1,
    Trabek2_NoImage = 2,
    Trabek2_NoStars = 3,
    Trabek2_NoCatalog = 4,
    Trabek2_Rejected = 5,
    Trabek2_Stopped = 6,
    Trabek2_GiveUp = 7,
};

class QORIMP_EXPORT Trabek2ImageLocator {
public:
    struct DetectedStar {
        double x = 0.0;
        double y = 0.0;
        double flux = 0.0;
        double peak = 0.0;
        int pixels = 0;
    };

    Trabek2ImageLocator();
    virtual ~Trabek2ImageLocator();
    Trabek2ImageLocator(const Trabek2ImageLocator&) = delete;
    Trabek2ImageLocator& operator=(const Trabek2ImageLocator&) = delete;

    // The one locator of the process.
    static Trabek2ImageLocator& Instance();

    void setImage(int width, int height, const std::uint16_t* pixels, double bzero, double bscale);
    void setBrightStarCountToRemove(int n) { removeCount_ = n; }
    void setBrightStarCountToRejectInAstrometry(int n) { rejectCount_ = n; }
    void setMessageHandlerWnd(lumivex::msg::WindowHandle wnd) { wnd_ = wnd; }
    void setStarDetectionMessageID(std::uint32_t id) { detectionMsg_ = id; }
    Trabek2OperateResult operateStarDetection();

    void removeAllCatalogStars();
    void addCatalogStar(double ra, double dec, double mag);
    void setMaximumAstrometricResidualInArcsec(double v) { maxResidual_ = v; }
    void setDistortionCorrection(bool on) { distortion_ = on; }
    void enablePairing(bool on) { pairing_ = on; }
    void setMatchingMessageID(std::uint32_t id) { matchingMsg_ = id; }
    void setPairingMessageID(std::uint32_t id) { pairingMsg_ = id; }
    void setRetryPolicy(int policy) { retryPolicy_ = policy; }
    // Degrees about the given centre that retry policy 2 searches.
    void setSearchRadius(double degrees) { searchRadius_ = degrees; }
    void setLogStream(std::FILE* log) { log_ = log; }
    void setOutputStars(bool on) { outputStars_ = on; }

    // 0 matched (go on with operatePairing), 7 no trial centre left or
    // stopped, any other: call again for the next trial centre.
    virtual Trabek2OperateResult operateMatching(double ra, double dec, double fieldWidth, double fieldHeight);
    // 0 the solution is final; other: go back to matching.
    virtual Trabek2OperateResult operatePairing();

    double getCenterRA() const;
    double getCenterDecl() const;
    void getAstrometricErrorInArcsec(double* x, double* y) const;
    double getPixelsPerDegree() const;
    double getPositionAngleOfUp() const;
    void stop() { stop_.store(true); }
    // Readies the locator for a new solve: a stop given before it no longer
    // counts, one given after it ends the solve wherever it has got to.
    void clearStop() { stop_.store(false); }

    void mapXYToCoordinates(double x, double y, double* ra, double* dec) const;
    double getBaseMagnitude() const { return solution_.baseMag; }
    // The length of the solution's text; written into `buffer` (with its
    // terminating NUL) only when it is shorter than `size`.
    int serialize(char* buffer, int size) const;
    // False when the text is not one of serialize's.
    bool deserialize(const char* text);

    const std::vector<DetectedStar>& DetectedStars() const { return stars_; }
    int CatalogStarCount() const { return static_cast<int>(catalog_.size()); }

    // The fitted projection: pixel offsets from the reference pixel map to
    // gnomonic coordinates (degrees) about (ra, dec) through the linear
    // terms and, with distortion, second-order ones (u^2, uv, v^2).
    struct Solution {
        bool valid = false;
        int width = 0;
        int height = 0;
        double ra = 0.0;
        double dec = 0.0;
        double refX = 0.0;
        double refY = 0.0;
        double xi[6] = {};
        double eta[6] = {};
        double errX = 0.0;
        double errY = 0.0;
        double baseMag = 0.0;
        double gradient = 0.0;
        int matched = 0;
    };
    const Solution& GetSolution() const { return solution_; }

private:
    struct CatStar {
        double ra, dec, mag;
    };
    struct Trial {
        double ra, dec;
    };
    void Post(std::uint32_t id, int stage) const;
    void Log(const char* text) const;
    bool TryTrial(const Trial& trial);

    int width_ = 0;
    int height_ = 0;
    std::vector<float> image_;
    int removeCount_ = 0;
    int rejectCount_ = 0;
    lumivex::msg::WindowHandle wnd_;
    std::uint32_t detectionMsg_ = 0;
    std::uint32_t matchingMsg_ = 0;
    std::uint32_t pairingMsg_ = 0;
    std::vector<DetectedStar> stars_;
    std::vector<CatStar> catalog_;
    double maxResidual_ = 3600.0;
    bool distortion_ = false;
    bool pairing_ = true;
    int retryPolicy_ = 0;
    double searchRadius_ = 0.0;
    std::FILE* log_ = nullptr;
    bool outputStars_ = false;
    std::atomic<bool> stop_{false};

    // The trial centres of the current matching run and the next one to try.
    std::vector<Trial> trials_;
    std::size_t nextTrial_ = 0;
    double runArgs_[4] = {};
    double fieldW_ = 0.0;
    double fieldH_ = 0.0;
    Solution candidate_;
    Solution solution_;
};
