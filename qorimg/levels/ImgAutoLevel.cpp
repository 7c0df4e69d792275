// Automatic display levels (normal, mean, median and histogram methods and
// their inverses) and the white balance by mode or mean.
#include "LevelFrame.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgAutoLevel.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace lv = lumivex::img::levels;

namespace {

// Bin count of the histograms taken here. The normal methods also add one artificial count to each
// bin, so their totals are the pixel count plus 5000: a 1000 by 1000 rectangle gives 1005000.
constexpr int kBins = 5000;

// Gives null without a context. The cast only drops const for callees that take a plain CRect
// pointer; the rectangle still belongs to the context.
CRect* PartialOf(lumivex::ImageProcExecuteContext* context) {
    return context ? const_cast<CRect*>(context->partial_rect()) : nullptr;
}

// The brightness of a colour pixel brought back to plane 0's scale.
inline float BrightRaw(const CZylImage& im, const float* r, const float* g, const float* b) {
    // The brightness arrives on a 0 to 255 scale. With plane 0 at minimum 100 and range 1000, a
    // brightness of 51 becomes 51 / 255 * 1000 + 100 = 300.
    return float(double(im.GetPixelBright256f(r, g, b)) / 255.0 * im.GetLevelRange(0) + im.GetLevelMin(0));
}

// Sum of f(v) over the rectangle, v the stored value of the plane or (for
// the brightness) the brightness in plane 0's scale. Each row is summed on
// its own and the rows are added in order on the calling thread: the sum is
// the same for any number of threads and any order in which they finish.
template <class F>
double SumValues(const CZylImage& im, const lv::Rect& r, bool brightness, int plane, F f) {
    if (r.Empty()) return 0.0;
    // One slot per row, so the threads never write to the same element and need no lock.
    std::vector<double> rows(std::size_t(r.Height()), 0.0);
    const lv::PlaneRows first(im, brightness ? 0 : plane);
    std::optional<lv::PlaneRows> green, blue;
    // The other two planes are opened only for the brightness, so a grey image is never asked for
    // planes 1 and 2.
    if (brightness) green.emplace(im, 1), blue.emplace(im, 2);
    // An exception must not leave an OpenMP region. Each row runs inside errors.Run, and Rethrow
    // raises a failure again on the calling thread, before the incomplete sums are used.
    lv::LineErrors errors;
#pragma omp parallel for schedule(static)
    for (int y = r.top; y < r.bottom; ++y) {
        errors.Run([&] {
            std::optional<lv::HeldRow> h0, h1, h2;
            // The row is taken from column 0, so x below is an image column and not an offset from
            // r.left.
            const float* P = first.Row(0, y, h0);
            double s = 0.0;
            if (brightness) {
                const float *G = green->Row(0, y, h1), *B = blue->Row(0, y, h2);
                for (int x = r.left; x < r.right; ++x) s += f(double(BrightRaw(im, P + x, G + x, B + x)));
            } else {
                for (int x = r.left; x < r.right; ++x) s += f(double(P[x]));
            }
            rows[std::size_t(y - r.top)] = s;
        });
    }
    errors.Rethrow();
    double sum = 0.0;
    for (double s : rows) sum += s;
    return sum;
}

// The product is formed in double, so large sides cannot overflow int. Callers that divide by the
// result must first handle the 0 of an empty rectangle.
double Count(const lv::Rect& r) { return r.Empty() ? 0.0 : double(r.Width()) * double(r.Height()); }

// Display-brightness extremes over the rectangle in plane 0's scale (the
// rectangle's first pixel for an empty one); grey: stored extremes of plane 0.
void BrightnessRange(const CZylImage& im, const lv::Rect& r, double& lo, double& hi) {
    // Clamping gives a readable pixel even when the rectangle is empty or starts outside the
    // image. The image itself must have at least one pixel.
    const int x0 = std::clamp(r.left, 0, im.GetWidth() - 1), y0 = std::clamp(r.top, 0, im.GetHeight() - 1);
    const bool colour = im.IsColor();
    const auto at = [&](int y, int x) {
        if (!colour) return lv::HeldRow(im, 0, y, 0).get()[x];
        const lv::HeldRow hr(im, 0, y, 0), hg(im, 0, y, 1), hb(im, 0, y, 2);
        return im.GetPixelBright256f(hr.get() + x, hg.get() + x, hb.get() + x);
    };
    // For a non-empty rectangle inside the image this seed is one of its own pixels, so a thread
    // that receives no rows cannot widen the range.
    const float start = at(y0, x0);
    float mn = start, mx = start;
    lv::LineErrors errors;
#pragma omp parallel
    {
        // These are private to each thread and are merged under the critical section below, so the
        // pixel loop itself takes no lock.
        float tmn = start, tmx = start;
#pragma omp for schedule(static)
        for (int y = r.top; y < r.bottom; ++y) {
            errors.Run([&] {
                if (colour) {
                    const lv::HeldRow hr(im, 0, y, 0), hg(im, 0, y, 1), hb(im, 0, y, 2);
                    const float *R = hr.get(), *G = hg.get(), *B = hb.get();
                    for (int x = r.left; x < r.right; ++x) {
                        const float v = im.GetPixelBright256f(R + x, G + x, B + x);
                        tmn = std::min(tmn, v), tmx = std::max(tmx, v);
                    }
                } else {
                    const lv::HeldRow hp(im, 0, y, 0);
                    const float* P = hp.get();
                    for (int x = r.left; x < r.right; ++x) tmn = std::min(tmn, P[x]), tmx = std::max(tmx, P[x]);
                }
            });
        }
#pragma omp critical
        {
            mn = std::min(mn, tmn);
            mx = std::max(mx, tmx);
        }
    }
    errors.Rethrow();
    // Only the two extremes are converted to plane 0's scale, which spares the conversion for each
    // pixel. Grey values are already stored values.
    if (colour) {
        lo = double(mn) / 255.0 * im.GetLevelRange(0) + im.GetLevelMin(0);
        hi = double(mx) / 255.0 * im.GetLevelRange(0) + im.GetLevelMin(0);
    } else {
        lo = mn, hi = mx;
    }
}

}  // namespace

// Sets the window between two cumulative fractions of a histogram, one window per plane, or a
// single one from the brightness of a colour image when plane_mode is 0. GetByNormal is the
// inverse.
void CImgAutoLevel::DoByNormal(double pL, double pH, int plane_mode, lumivex::ImageProcExecuteContext* context) {
    if (!lv::FloatPixels(*this)) return;
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const bool planes = plane_mode || !IsColor();
    if (planes && GetPlanes() < 1) return;
    std::vector<int> h(kBins);
    // The total has to include the extra count per bin added in the sums below. That count makes
    // the sums grow even across empty bins.
    const double T = Count(r) + kBins;
    const int evaluations = planes ? GetPlanes() : 1;
    for (int i = 0; i < evaluations; ++i) {
        double lo = 0.0, hi = 0.0;
        if (planes)
            std::tie(lo, hi) = GetMinMax(i);
        else
            BrightnessRange(*this, r, lo, hi);
        (void)GetHistogram(h.data(), kBins, lo, hi, planes ? i : -1, 0, 0, 0, PartialOf(context), planes ? 0 : 1, 6168);
        const double R = hi - lo;
        // Outside the open interval 0 to 1 the fraction is taken linearly over the range: pL =
        // -0.05 with R = 1000 puts the low edge 50 below lo. GetByNormal relies on this for levels
        // beyond the extremes.
        double low = R * pL, high = R * pH;
        if (pL > 0.0 && pL < 1.0) {
            // The low edge is the start of the first bin whose running sum exceeds w. With an
            // empty histogram and pL = 0.25, T is 5000 and w is 1250; the sum reaches 1251 at k =
            // 1250, so low = 0.25 R.
            const double w = std::trunc(T * pL);
            double S = 0.0;
            int A = kBins;
            for (int k = 0; k < kBins; ++k)
                if ((S += h[std::size_t(k)] + 1.0) > w) {
                    A = k;
                    break;
                }
            low = A * R / kBins;
        }
        if (pH > 0.0 && pH < 1.0) {
            // The mirror image, counted from the top, with the end of the bin found as the edge.
            // For pH = 0.75 and an empty histogram w is 1250, the loop stops at k = 3749 and high
            // = 3750 / 5000 * R.
            const double w = std::trunc((1.0 - pH) * T);
            double S = 0.0;
            int A = -1;
            for (int k = kBins - 1; k >= 0; --k)
                if ((S += h[std::size_t(k)] + 1.0) > w) {
                    A = k;
                    break;
                }
            high = (A + 1) * R / kBins;
        }
        (void)SetLevel(planes ? i : -1, lo + low, lo + high);
    }
}

// Puts the window a deviations below and b deviations above the mean: mean 100, deviation 10, a =
// 1 and b = 3 give 90 to 130.
void CImgAutoLevel::DoByMean(double a, double b, int plane_mode, lumivex::ImageProcExecuteContext* context) {
    if (!lv::FloatPixels(*this)) return;
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const double N = Count(r);
    if (N == 0.0) return;  // no pixel to measure: the levels stay
    const bool planes = plane_mode || !IsColor();
    for (int i = 0; i < (planes ? GetPlanes() : 1); ++i) {
        // Two passes are needed, because the second measures distances from the finished mean.
        // When the brightness is summed, the plane index i is ignored.
        const double m = SumValues(*this, r, !planes, i, [](double v) { return v; }) / N;
        const double s = std::sqrt(SumValues(*this, r, !planes, i, [m](double v) { return (v - m) * (v - m); }) / N);
        (void)SetLevel(planes ? i : -1, m - a * s, m + b * s);
    }
}

void CImgAutoLevel::DoByMedian(double a, double b, int plane_mode, lumivex::ImageProcExecuteContext* context) {
    if (!lv::FloatPixels(*this)) return;
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const double N = Count(r);
    if (N == 0.0) return;
    const bool planes = plane_mode || !IsColor();
    for (int i = 0; i < (planes ? GetPlanes() : 1); ++i) {
        float median = 0.0f;
        GetMedian(median, 1, planes ? 0 : 1, i, PartialOf(context));
        const double m = median;
        // This is the root mean square distance from the median, not the standard deviation. For
        // the values 0, 0, 0, 4 the median is 0 and d is 2, while the deviation about the mean 1
        // is about 1.73.
        const double d = std::sqrt(SumValues(*this, r, !planes, i, [m](double v) { return (v - m) * (v - m); }) / N);
        (void)SetLevel(planes ? i : -1, m - a * d, m + b * d);
    }
}

void CImgAutoLevel::DoByHistogram(double a, double b, int plane_mode, LevelColor what,
                                  lumivex::ImageProcExecuteContext* context) {
    if (!lv::FloatPixels(*this) || what == NON) return;
    // The place of the mode inside the window on a 0 to 255 scale: a = 1 and b = 3 give 63.75, a
    // quarter of the way up.
    const float c = float(a / (b + a) * 255.0);
    // The high edge divides by c: factors that make it 0 or undefined give
    // no usable window.
    if (!(std::isfinite(c) && c != 0.0f)) return;
    CRect* rect = PartialOf(context);
    // Chooses the high edge so that m falls at c within the window. With c = 63.75, m = 100 and
    // low edge 80, the width is 20 / 63.75 * 255 = 80 and the high edge 160.
    const auto highEdge = [c](float m, float h) { return (m - h) / c * 255.0f + h; };
    if (!plane_mode && IsColor()) {
        float mB = 0.0f, lowB = 0.0f, m[3] = {};
        GetMode(mB, &lowB, nullptr, 1, 0, rect);
        const float h0 = float(mB - (mB - lowB) * a);
        // Plane 0's mode is the reference for the shift d of each plane, so the modes are
        // collected before any level is set.
        for (int i = 0; i < 3; ++i) GetMode(m[i], nullptr, nullptr, 0, i, rect);
        for (int i = 0; i < 3; ++i) {
            const float d = m[0] - m[i];
            // Whatever the names suggest, h is the lower edge and l the upper one; SetLevel
            // receives them in that order.
            float h = 0.0f, l = 0.0f;
            if (what == LEVEL_COLOR) {
                h = h0 - d;
                l = highEdge(m[i], h) - d;
            } else if (what == COLOR) {
                // Plane 0's window moved by the difference of the modes: modes 500 and 450 turn 0
                // to 1000 into -50 to 950. Plane 0 comes first with d = 0, which writes its own
                // window back, so the later planes start from the same levels.
                h = float(GetLevelMin(0) - d);
                l = float(GetLevelMax(0) - d);
            } else {
                h = h0;
                l = highEdge(m[i], h0);
            }
            (void)SetLevel(i, h, l);
        }
        return;
    }
    float m0 = 0.0f, low0 = 0.0f;
    // Counts of plane 0 on either side of its mode. The later planes are compared with them, so
    // plane 0 must be handled first.
    int below0 = 0, above0 = 0;
    for (int i = 0; i < GetPlanes(); ++i) {
        float mi = 0.0f, lowi = 0.0f;
        GetMode(mi, &lowi, nullptr, 0, i, rect);
        double alpha = 1.0, beta = 1.0;
        if (what == LEVEL_COLOR || what == COLOR) {
            int below = 0, above = 0;
            GetLevelRangeNum(0.0f, mi, below, i, rect);
            GetLevelRangeNum(mi, float(std::get<1>(GetMinMax(i))), above, i, rect);
            if (i == 0) {
                below0 = below, above0 = above;
            } else if (below0 != 0 && above0 != 0 && below != 0) {
                // A zero count (or a zero alpha) leaves both factors at 1.
                alpha = double(below) / below0;
                // With counts 200 against 100 below and 300 against 100 above, alpha is 2 and beta
                // 1.5. Their product ab is the ratio of the counts above the mode, here 3.
                beta = (double(above) / above0) / alpha;
            }
        }
        if (i == 0) m0 = mi, low0 = lowi;
        const double ab = alpha * beta;
        float h = 0.0f, l = 0.0f;
        if (what == COLOR) {
            h = float(GetLevelMin(i) - (m0 - mi) - (m0 - GetLevelMin(0)) * ab);
            l = float(GetLevelMax(i) - (m0 - mi) + (GetLevelMax(0) - m0) * ab);
        } else {
            // LEVEL_COLOR borrows plane 0's distance scaled by ab; the remaining choice uses the
            // plane's own. A distance of 20 with ab = 1.5 and a = 2 puts the low edge 60 below the
            // mode.
            const double s = what == LEVEL_COLOR ? (m0 - low0) * ab : double(mi - lowi);
            h = float(mi - s * a);
            l = highEdge(mi, h);
        }
        (void)SetLevel(i, h, l);
    }
}

// Any method other than MEAN and MEDIAN ends in the normal one. The meaning of the results depends
// on it: fractions for normal, multiples of a deviation for the other two.
void CImgAutoLevel::Get(double& low, double& high, Method method, lumivex::ImageProcExecuteContext* context) {
    if (method == MEAN)
        GetByMean(low, high, context);
    else if (method == MEDIAN)
        GetByMedian(low, high, context);
    else
        GetByNormal(low, high, context);
}

// Finds the fractions with which DoByNormal would come back to plane 0's current levels, to within
// a bin. A colour image is measured by its brightness.
void CImgAutoLevel::GetByNormal(double& pL, double& pH, lumivex::ImageProcExecuteContext* context) {
    pL = 0.0, pH = 1.0;
    if (!lv::FloatPixels(*this)) return;
    const lv::Rect r = lv::ProcessingRect(*this, context);
    double lo = 0.0, hi = 0.0;
    BrightnessRange(*this, r, lo, hi);
    std::vector<int> h(kBins);
    (void)GetHistogram(h.data(), kBins, lo, hi, IsColor() ? -1 : 0, 0, 0, 0, PartialOf(context), 0, 6168);
    const double R = hi - lo;
    if (!(R > 0.0)) return;  // one value only: the pair that keeps its extremes
    const double T = Count(r) + kBins;
    // The extra element lets both k and k + 1 be read for each bin, with 0 as the sum beyond the
    // end.
    std::vector<double> C(kBins + 1, 0.0), Cr(kBins + 1, 0.0);  // C[k + 1] = C_k; Cr[k] = C'_k
    for (int k = 0; k < kBins; ++k) C[std::size_t(k) + 1] = C[std::size_t(k)] + h[std::size_t(k)] + 1.0;
    for (int k = kBins - 1; k >= 0; --k) Cr[std::size_t(k)] = Cr[std::size_t(k) + 1] + h[std::size_t(k)] + 1.0;
    const double L = GetLevelMin(0), H = GetLevelMax(0);
    if (L <= lo || L >= hi) {
        // A level at or beyond the extremes becomes a linear fraction of at most 0 or at least 1,
        // which DoByNormal also reads linearly. With lo = 100, R = 1000 and L = 50, pL is -0.05.
        pL = (L - lo) / R;
    } else {
        for (int k = 0; k < kBins; ++k)
            if (double(k) / kBins * R + lo > L) {
                // The midpoint of the sums before and after bin k lies inside that bin's step, so
                // DoByNormal stops at k again. The level returns as the first bin start above L.
                pL = (C[std::size_t(k)] + C[std::size_t(k) + 1]) * 0.5 / T;
                break;
            }
    }
    if (H >= hi || H <= lo) {
        pH = (H - lo) / R;
    } else {
        for (int k = kBins - 1; k >= 1; --k)
            if (H > double(k) / kBins * R + lo) {
                // The same midpoint taken from the top, for the highest bin that starts below H.
                // DoByNormal then returns the end of that bin.
                pH = 1.0 - (Cr[std::size_t(k) + 1] + Cr[std::size_t(k)]) * 0.5 / T;
                break;
            }
    }
}

// Inverse of DoByMean for plane 0's levels: mean 100, deviation 10 and levels 90 to 130 give 1 and
// 3. The same pair stays as the default when nothing can be measured.
void CImgAutoLevel::GetByMean(double& low, double& high, lumivex::ImageProcExecuteContext* context) {
    low = 1.0, high = 3.0;
    if (!lv::FloatPixels(*this)) return;
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const double N = Count(r);
    if (N == 0.0) return;
    const bool bright = IsColor();
    const double m = SumValues(*this, r, bright, 0, [](double v) { return v; }) / N;
    const double s = std::sqrt(SumValues(*this, r, bright, 0, [m](double v) { return (v - m) * (v - m); }) / N);
    // Written as a negated test so that a NaN deviation keeps the defaults too, as does an image
    // of one value.
    if (!(s > 0.0)) return;
    low = (m - GetLevelMin(0)) / s;
    high = (GetLevelMax(0) - m) / s;
}

// Inverse of DoByMedian, so the distances must be taken about the median here as well; a deviation
// about the mean would not lead back to the same levels.
void CImgAutoLevel::GetByMedian(double& low, double& high, lumivex::ImageProcExecuteContext* context) {
    low = 1.0, high = 3.0;
    if (!lv::FloatPixels(*this)) return;
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const double N = Count(r);
    if (N == 0.0) return;
    const bool bright = IsColor();
    float median = 0.0f;
    GetMedian(median, 1, bright ? 1 : 0, 0, PartialOf(context));
    const double m = median;
    const double d = std::sqrt(SumValues(*this, r, bright, 0, [m](double v) { return (v - m) * (v - m); }) / N);
    if (!(d > 0.0)) return;
    low = (m - GetLevelMin(0)) / d;
    high = (GetLevelMax(0) - m) / d;
}

namespace {

// Plane 0 is the reference and keeps its levels; the other two windows are scaled by their ratio
// to it. Values 100, 80 and 120 with levels 0 to 1000 give 0 to 800 and 0 to 1200. A reference of
// 0 allows no ratio, so the levels stay.
void BalanceBy(CImgAutoLevel& im, const float v[3]) {
    if (v[0] == 0.0f) return;
    const float L = float(im.GetLevelMin(0)), H = float(im.GetLevelMax(0));
    const float r1 = float(v[1] / v[0]), r2 = float(v[2] / v[0]);
    (void)im.SetLevel(1, L * r1, H * r1);
    (void)im.SetLevel(2, L * r2, H * r2);
}

}  // namespace

// Changes only the levels of planes 1 and 2, never the pixels. No rectangle is passed to GetMode.
void CImgAutoLevel::DoAutoWhiteBalanceByMode() {
    if (!lv::FloatPixels(*this) || !IsColor()) return;
    float m[3] = {};
    for (int i = 0; i < 3; ++i) GetMode(m[i], nullptr, nullptr, 0, i, nullptr);
    BalanceBy(*this, m);
}

void CImgAutoLevel::DoAutoWhiteBalanceByAvr() {
    if (!lv::FloatPixels(*this) || !IsColor()) return;
    float m[3] = {};
    // Differs from the balance by mode only in the value that represents each plane.
    for (int i = 0; i < 3; ++i) m[i] = GetAvrGrayRaw(i);
    BalanceBy(*this, m);
}
