// The sample-point surface of the flattening dialog's point method: the
// background measured at each sample point as the per-plane medians of a
// box about it, the least-squares surface through those measurements and
// its value at any held-image position.
//
// Kinds: 0 plane c0 x + c1 y + c2; 1 paraboloid c0 (x² + y²) + c1 x +
// c2 y + c3; 2 cubic c0 + c1 x + c2 y + c3 x² + c4 xy + c5 y² + c6 x³ +
// c7 x²y + c8 xy² + c9 y³; 3 quartic, the cubic terms then x⁴, x³y, x²y²,
// xy³, y⁴. Positions are held-image pixels (original pixel x ratio).
#pragma once

#include "qord01_core/Export.h"

#include "qorimg/ZylColor.h"

#include <memory>
#include <vector>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT SurfaceGraphModel {
public:
    static constexpr int kMaxPoints = 100;

    SurfaceGraphModel();
    ~SurfaceGraphModel();
    SurfaceGraphModel(const SurfaceGraphModel&) = delete;
    SurfaceGraphModel& operator=(const SurfaceGraphModel&) = delete;

    // The held image and its ratio to the original; the box side follows.
    void Init(std::shared_ptr<CZylImage> image, double ratio);
    // max(width / 50, height / 50).
    static int BoxSize(int width, int height) noexcept;
    int GetBoxSize() const noexcept { return boxSize_; }
    void SetFittingFunc(int kind) noexcept { kind_ = kind; }
    int GetFittingFunc() const noexcept { return kind_; }
    // Original-image points in the order placed; only the first kMaxPoints
    // are kept, as the fit holds no more.
    void SetPoints(const std::vector<CPoint>& points, double ratio);
    bool HasPoints() const noexcept { return hasPoints_; }
    // The held-image positions and measured values of the points.
    void Measure(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z) const;
    // Fewer points than coefficients: the coefficients become 0. A failing
    // fit keeps the previous ones.
    void CalcFitting();
    bool IsFittable() const noexcept;
    void GetFactor(double* out, int count) const noexcept;
    void SetFactor(const double c[4]) noexcept;
    std::vector<int> GetPointList() const;
    // The surface at a held-image position, in single precision as drawn.
    float Evaluate(int x, int y) const noexcept;

private:
    struct Fits;
    std::shared_ptr<CZylImage> image_;
    double ratio_ = 1.0;
    int kind_ = 0;
    int boxSize_ = 0;
    bool hasPoints_ = false;
    std::vector<CPoint> points_;
    double coef_[15] = {};
    std::unique_ptr<Fits> fits_;
};

}  // namespace lumivex::dlg
