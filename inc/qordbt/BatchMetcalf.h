// The moving-object (Metcalf) composite of the batch dialogs: every checked
// frame placed on the base by the reference points and moved further by the
// object's motion times the time between the base's mid-exposure and its
// own, so that a comet stays in place while the stars trail; then added,
// averaged, or combined band by band by the median or a sigma-clipped mean.
//
// A frame is moved by the motion only when both the base and the frame
// carry an observation time; a base without one gives no motion at all,
// which the run says once.
//
// The result carries one stack node: `metcalf_stack` (add and mean, with the
// method ADD) or `metcalf_median_stack` (median and sigma-clipped mean),
// with the motion settings as parameters. Loading the library registers
// "MetcalfTimeUnit" and "MetcalfFlip".
#pragma once

#include "qordbt_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qorimg/ZylColor.h"

#include <vector>

class CImageSet;
class CZylImage;

namespace lumivex::bt {

class BatchRunState;

enum MetcalfMethod : int { kMetcalfAdd = 0, kMetcalfMean = 1, kMetcalfMedian = 2 };

inline constexpr const char* kBatchMetcalfSection = "Dialog\\BatchMetcalf";
// Our own notice when the base frame has no observation time.
inline constexpr const char* kMetcalfNoBaseTime = "基準画像に撮影時刻がないため、移動天体の補正を行いません。";

struct QORDBT_CORE_EXPORT MetcalfOptions {
    int method = kMetcalfAdd;
    bool sigmaClipping = false;  // the mean by the band composite
    double sigma = 1.0;
    int sigmaType = 2;  // 0 kept values only, 1 rejected as median, 2 also level offsets
    int interpolation = 1;
    bool posFix = true;  // off: no placement and no motion
    int fixMethod = 0;   // 0 reference points, 1 no point placement
    bool trace = false;
    int searchRange = 10;
    int rowsPerPass = 100;
};

class QORDBT_CORE_EXPORT BatchMetcalfStacker {
public:
    BatchMetcalfStacker(CImageSet& set, BatchRunState& state);

    void SetTrackedPoints(const std::vector<CfPoint>& points) { tracked_ = points; }
    // The object's motion in image pixels per second; by default the
    // moving-object settings' (CPrcShift::GetParamPerSec).
    void SetMotion(double vx, double vy) { vx_ = vx, vy_ = vy; }

    // result holds a copy of the base frame (model index base); order lists
    // the model indexes in list order. 1 done; 0 aborted (nothing
    // committed), no memory or a band that could not be stored.
    int Run(CZylImage& result, int base, const std::vector<int>& order, const MetcalfOptions& options);
    // The observation time of the checked frames when every one has a
    // start, an end and an exposure: the sum for the addition, the mean
    // exposure (one frame) for the mean and the median.
    void SetTimeCards(CZylImage& result, int method) const;
    // The base's mid-exposure Julian day used by the last run (0: none).
    double ReferenceTime() const { return t0_; }
    // The motion shift added to (dx, dy) for a frame with mid-exposure jd.
    void AddMotion(double jd, double& dx, double& dy) const;
    // The history parameters of the settings ("PrcShift", "PrcOptics").
    ImageParameters HistoryParams(const MetcalfOptions& options, bool withMethod) const;

private:
    int Composit(CZylImage& result, int base, const std::vector<int>& order, const MetcalfOptions& o, bool divide);
    int MedianComposit(CZylImage& result, int base, const std::vector<int>& order, const MetcalfOptions& o, bool sigma);
    bool Place(CZylImage& result, CZylImage& frame, const MetcalfOptions& o, double& dx, double& dy, double& rot);
    void Trace(CZylImage& image, int searchRange);

    CImageSet& set_;
    BatchRunState& state_;
    std::vector<CfPoint> tracked_;
    double vx_ = 0, vy_ = 0;
    double t0_ = 0;
};

}  // namespace lumivex::bt
