/*
 * Fits a polynomial surface to the brightness around chosen image points and evaluates it at a
 * pixel. Init() supplies the image and the size of the measuring box, SetPoints() the points and
 * the scale from their coordinates to image pixels. CalcFitting() then measures every point and
 * passes the samples to the solver for the current kind. The result lands in coef_, which
 * Evaluate() and GetFactor() read and SetFactor() can fill without a fit.
 */
#include "qord01/SurfaceGraphModel.h"

#include "qord01/FlatModel.h"

#include "fitting/Fitting.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

// The upper middle of the box's values (element n / 2 of them sorted, not
// a number above every number), 0 for an empty box. Selected rather than
// sorted: every point drag measures every point again.
double BoxMedian(const CZylImage& image, const CRect& box, int plane, std::vector<float>& work) {
    work.clear();
    for (int y = box.top; y < box.bottom; ++y) {
        const float* row = image.GetImageAdr(0, y, plane, CZylImage::ModeRead, nullptr);
        work.insert(work.end(), row + box.left, row + box.right);
    }
    if (work.empty()) return 0.0;
    // NaN has no place in an ordering and would break the precondition of nth_element, so such
    // values are first moved behind the numbers.
    const auto numbers = std::partition(work.begin(), work.end(), [](float v) { return !std::isnan(v); });
    // The middle is counted over the whole box, NaNs included. Of 9 values with 2 NaNs, k is 4 and
    // n is 7, giving the fifth smallest number; with 5 NaNs, n is 4 and the result is NaN.
    const std::size_t k = work.size() / 2, n = std::size_t(numbers - work.begin());
    if (k >= n) return double(work[k]);
    std::nth_element(work.begin(), work.begin() + std::ptrdiff_t(k), numbers);
    return double(work[k]);
}

}  // namespace

// One solver per kind, kept for the model's lifetime so that repeated fits reuse their work
// storage.
struct SurfaceGraphModel::Fits {
    CFittingFlat flat;
    CFittingParabolic parabolic;
    CFittingCubic cubic;
    CFittingQuartic quartic;
};

SurfaceGraphModel::SurfaceGraphModel() : fits_(std::make_unique<Fits>()) {}
// Defined here because destroying fits_ needs the complete Fits type.
SurfaceGraphModel::~SurfaceGraphModel() = default;

// A fiftieth of the longer side, in whole pixels: 4000 x 3000 gives 80. When both sides are below
// 50 it is 0, and Measure() then works with a radius of 0.
int SurfaceGraphModel::BoxSize(int width, int height) noexcept { return std::max(width / 50, height / 50); }

void SurfaceGraphModel::Init(std::shared_ptr<CZylImage> image, double ratio) {
    image_ = std::move(image);
    ratio_ = ratio;
    boxSize_ = image_ ? BoxSize(image_->GetWidth(), image_->GetHeight()) : 0;
}

void SurfaceGraphModel::SetPoints(const std::vector<CPoint>& points, double ratio) {
    // Points beyond kMaxPoints are dropped from the end of the list.
    points_.assign(points.begin(), points.begin() + std::ptrdiff_t(std::min<std::size_t>(points.size(), kMaxPoints)));
    ratio_ = ratio;
    hasPoints_ = true;
}

void SurfaceGraphModel::Measure(std::vector<double>& x, std::vector<double>& y, std::vector<double>& z) const {
    x.clear(), y.clear(), z.clear();
    if (!image_ || image_->IsEmpty()) return;
    const int w = image_->GetWidth(), h = image_->GetHeight(), r = boxSize_ / 2;
    const bool colour = image_->GetPlanes() > 2;
    std::vector<float> work;
    for (const CPoint& p : points_) {
        // Any point, even far outside the image, measures a box inside it.
        const auto held = [this](int v) {
            // Limiting the product first keeps the conversion to long long defined for huge
            // values; a NaN counts as 0.
            const double t = std::trunc(v * ratio_);
            return std::isnan(t) ? 0LL : (long long)std::clamp(t, -1e15, 1e15);
        };
        const long long px = held(p.x), py = held(p.y);
        const auto within = [](long long v, int size) { return int(std::min<long long>(size - 1, std::max(0LL, v))); };
        CRect box;
        // Right and bottom are exclusive, hence the + 1: with r = 10 and px = 500 in a wide image,
        // columns 490 to 510 are read, 21 in all.
        box.left = within(px - r, w);
        box.right = within(px + r + 1, w);
        box.top = within(py - r, h);
        box.bottom = within(py + r + 1, h);
        double median[3] = {0, 0, 0};
        for (int plane = 0; plane < std::min(image_->GetPlanes(), 3); ++plane)
            median[plane] = BoxMedian(*image_, box, plane, work);
        // The fit gets the scaled point itself, not the centre of the box after it was held inside
        // the image.
        x.push_back(double(px));
        y.push_back(double(py));
        // The brightness weights need three planes; with one or two, plane 0 alone counts.
        z.push_back(colour ? 0.299 * median[0] + 0.587 * median[1] + 0.114 * median[2] : median[0]);
    }
}

void SurfaceGraphModel::CalcFitting() {
    const int n = FlatModel::MinPoints(kind_);
    if (n == 0) return;
    if (int(points_.size()) < n) {
        // Too few points clear the kind's coefficients, so Evaluate() gives 0 rather than an
        // earlier surface.
        std::fill(coef_, coef_ + n, 0.0);
        return;
    }
    std::vector<double> x, y, z;
    Measure(x, y, z);
    CFitting* fit = kind_ == 0   ? static_cast<CFitting*>(&fits_->flat)
                    : kind_ == 1 ? static_cast<CFitting*>(&fits_->parabolic)
                    : kind_ == 2 ? static_cast<CFitting*>(&fits_->cubic)
                                 : static_cast<CFitting*>(&fits_->quartic);
    double out[15] = {};
    // Solving into a local array leaves coef_ with its previous values when the fit fails,
    // including when no image yielded any samples.
    if (fit->Solve(x.data(), y.data(), z.data(), int(x.size()), out, n)) std::copy(out, out + n, coef_);
}

bool SurfaceGraphModel::IsFittable() const noexcept {
    const int n = FlatModel::MinPoints(kind_);
    return n > 0 && int(points_.size()) >= n;
}

void SurfaceGraphModel::GetFactor(double* out, int count) const noexcept {
    std::copy(coef_, coef_ + std::clamp(count, 0, 15), out);
}

// Sets the first four coefficients, enough for kinds 0 and 1; the higher ones stay as they are.
void SurfaceGraphModel::SetFactor(const double c[4]) noexcept { std::copy(c, c + 4, coef_); }

std::vector<int> SurfaceGraphModel::GetPointList() const {
    std::vector<int> list;
    for (const CPoint& p : points_) {
        list.push_back(p.x);
        list.push_back(p.y);
    }
    return list;
}

// The order of the terms must match that of the fitting classes. For kind 0 with coefficients 0.5,
// 0 and 100, the pixel (20, 7) gives 110. The sum is formed in single precision although coef_
// holds doubles.
float SurfaceGraphModel::Evaluate(int x, int y) const noexcept {
    const float fx = float(x), fy = float(y);
    float c[15];
    for (int i = 0; i < 15; ++i) c[i] = float(coef_[i]);
    switch (kind_) {
        case 0: return c[0] * fx + c[1] * fy + c[2];
        case 1: return c[0] * float(x * x + y * y) + c[1] * fx + c[2] * fy + c[3];
        // Kind 3 begins with the same ten terms as kind 2 and adds the five of degree four.
        case 2:
        case 3: {
            float v = c[0] + c[1] * fx + c[2] * fy + c[3] * fx * fx + c[4] * fx * fy + c[5] * fy * fy +
                      c[6] * fx * fx * fx + c[7] * fx * fx * fy + c[8] * fx * fy * fy + c[9] * fy * fy * fy;
            if (kind_ == 3)
                v += c[10] * fx * fx * fx * fx + c[11] * fx * fx * fx * fy + c[12] * fx * fx * fy * fy +
                     c[13] * fx * fy * fy * fy + c[14] * fy * fy * fy * fy;
            return v;
        }
        default: return 0.0f;
    }
}

}  // namespace lumivex::dlg
