// The rotational gradient and the rotational unsharp mask.
#include "qorimg/ImgRotational.h"

#include "FilterFrame.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgLrgbCmpst.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace lf = lumivex::img::filter;
namespace lv = lumivex::img::levels;

namespace {

constexpr int kCaptionGradient = 6176;
constexpr int kCaptionRotationalUsm = 6204;
constexpr double kPi = 3.141592653589793;

// GetWidth and GetHeight on src are reached only once lf::Usable has accepted the pair, so the
// order of the operands matters.
bool Fits(const CZylImage& dst, const CZylImage* src) {
    return lf::Usable(dst, src) && src->GetWidth() == dst.GetWidth() && src->GetHeight() == dst.GetHeight();
}

struct Turn {
    double d, theta;
};

// atan2 takes dx first, so theta is measured from the +y axis and a point is rebuilt as x = cx +
// d·sin(theta), y = cy + d·cos(theta). A pixel 3 right of and 4 below the centre gives d = 5 with
// sine 0.6 and cosine 0.8. The loops below depend on this pairing of sine with x; a change here
// has to be made there too.
Turn TurnOf(double x, double y, double cx, double cy) {
    const double dx = x - cx, dy = y - cy;
    return {std::sqrt(dx * dx + dy * dy), std::atan2(dx, dy)};
}

// Half-open test on fractional coordinates: with w = 100, 99.5 passes while 100.0 and -0.1 do not.
// A NaN coordinate fails as well, because its comparisons are false.
bool Inside(double X, double Y, int w, int h) { return X >= 0.0 && X < w && Y >= 0.0 && Y < h; }

// The threshold arguments with the single values of the callers.
struct Thresholds {
    // The callers fill this struct by position, the three switches first and then the five values,
    // which is not the order of their own parameters. Two swapped doubles would still compile.
    int useDark, useHighlight, useBrighter;
    double dark, darkBuffer, highlight, highlightBuffer, brighter;

    // A disabled threshold leaves no key at all in the parameters, rather than a key with an
    // unused value.
    void Record(lumivex::ImageParameters& params) const {
        if (useDark) params.set("dark_threshold", dark), params.set("dark_buffer", darkBuffer);
        if (useHighlight) params.set("highlight_threshold", highlight), params.set("highlight_buffer", highlightBuffer);
        if (useBrighter) params.set("brighter", brighter);
    }
    tagThresholdBand Band(const CZylImage& source, int p) const {
        return lumivex::filter::MakeThresholdBand(source, p, useDark, dark, darkBuffer, useHighlight, highlight,
                                                  highlightBuffer);
    }
};

// The dashed cross through the centre in plane 0.
void CentreMarker(CZylImage& dst, const lf::Rect& r, double cx, double cy) {
    // The dashes alternate between the bottom and the top of plane 0's level range, so the line
    // stands out on dark and bright ground alike.
    const float lo = float(dst.GetLevelMin(0)), hi = float(dst.GetLevelMin(0) + dst.GetLevelRange(0));
    const int w = dst.GetWidth(), h = dst.GetHeight();
    const int col = int(std::trunc(cx)), row = int(std::trunc(cy));
    // Each arm is tested by itself: a centre beside the rectangle but level with it still gets its
    // horizontal arm. The test on col against the width keeps the writes inside the image.
    if (r.left <= cx && cx <= r.right && col >= 0 && col < w)
        for (int y = r.top; y < r.bottom; ++y) dst.SetPixelGrayRaw(col, y, y % 2 == 0 ? hi : lo, 0);
    if (r.top <= cy && cy <= r.bottom && row >= 0 && row < h)
        for (int x = r.left; x < r.right; ++x) dst.SetPixelGrayRaw(x, row, x % 2 == 0 ? hi : lo, 0);
}

// The gradient's loop over the rectangle; `rule` maps (p, m, F) to the
// pixel.
template <class Rule>
void GradientRows(CZylImage& dst, const CZylImage& src, double angle, double c, double cx, double cy, double radius,
                  bool skipAtZero, const lf::Rect& rect, Rule&& rule) {
    // The angle arrives in degrees, while theta and the sine and cosine calls work in radians.
    const double a = angle * kPi / 180.0;
    const int w = src.GetWidth(), h = src.GetHeight();
    for (int p = 0; p < dst.GetPlanes() && !rect.Empty(); ++p) {
        const lf::PlaneRows drows(dst, p, true), srows(src, p);
        for (int y = rect.top; y < rect.bottom; ++y) {
            // Both holders live for one row, and d and s come from the calls that fill them, so
            // neither pointer may be kept beyond the iteration. Index 0 of d and s is column
            // rect.left, hence x - rect.left.
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(rect.left, y, dh);
            const float* s = srows.Row(rect.left, y, sh);
            for (int x = rect.left; x < rect.right; ++x) {
                const float m = s[x - rect.left];
                const Turn t = TurnOf(x, y, cx, cy);
                float F = m;
                // With skipAtZero false the formula runs for each pixel of the rectangle,
                // including those within the radius and those at angle 0.
                if (!(skipAtZero && (a == 0.0 || t.d <= radius))) {
                    const double X1 = cx + t.d * std::sin(t.theta + a), Y1 = cy + t.d * std::cos(t.theta + a);
                    const double X2 = cx + t.d * std::sin(t.theta - a), Y2 = cy + t.d * std::cos(t.theta - a);
                    const double A = Inside(X1, Y1, w, h) ? src.GetPixelGrayRaw(X1, Y1, p) : 0.0;
                    const double D = Inside(X2, Y2, w, h) ? src.GetPixelGrayRaw(X2, Y2, p) : 0.0;
                    // The pixel is weighed against its two neighbours on the circle. With c = 2, m
                    // = 100, A = 80 and D = 90, g is 400 - 170 = 230 and F is 115. On flat ground
                    // A = D = m leaves g = c·m, so dividing by c gives m back; c = 0 skips the
                    // division and yields the bare second difference, here 30.
                    const double g = (c + 2.0) * m - A - D;
                    F = float(c != 0.0 ? g / c : g);
                }
                d[x - rect.left] = rule(p, m, F);
            }
            (void)dst.ShowProgress(1);  // the operation runs to its end
        }
    }
    dst.ShowProgressEnd();
}

}  // namespace

// Filters one row at a time from the source into this image: each pixel is compared with the two
// points reached by turning it by plus and minus the angle about the centre, then passed through
// the threshold rules. Images that do not fit return before a history record exists, and the
// record is committed after the last plane.
void CImgRttnGrdnt::Do(double angle, double c, double centerX, double centerY, double radius, int useDark,
                       double darkThreshold, double darkBuffer, int useHighlight, double highlightThreshold,
                       double highlightBuffer, int useBrighter, double brighter, int showCenter, CZylImage* source,
                       lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!Fits(*this, source)) return;
    const Thresholds th{useDark,    useHighlight,       useBrighter,     darkThreshold,
                        darkBuffer, highlightThreshold, highlightBuffer, brighter};
    lumivex::ImageParameters params;
    params.set("angle", angle);
    // The recorded strength runs against c: c = 0.1 is stored as 3.0 and c = 3.1 as 0.
    params.set("strength", 3.1 - c);
    params.set("center_x", centerX);
    params.set("center_y", centerY);
    params.set("radius", radius);
    th.Record(params);
    auto record = lumivex::make_unary_history_committer(this, "rotational_gradient", source, params, context);
    // The loop samples pixels from rows it may already have written, so it has to read through
    // this object and not from the buffer being filled.
    lf::ReadSource read(*this, source);
    const CZylImage& src = *read.get();
    const lf::Rect rect = lv::ProcessingRect(*this, context);
    // One step per row and plane, matching the single ShowProgress(1) at the end of each row: 200
    // rows in 3 planes make 600 steps. The max keeps an empty rectangle from giving a negative
    // total.
    ShowProgressInit(showProgress, kCaptionGradient, std::max(rect.Height(), 0) * GetPlanes());
    const double a = angle * kPi / 180.0;
    const int w = src.GetWidth(), h = src.GetHeight();
    const float fraction = lf::SafeBrighterFraction(brighter);
    for (int p = 0; p < GetPlanes() && !rect.Empty(); ++p) {
        // The band is rebuilt for each plane from the source, so the tests below judge the
        // unfiltered value m.
        const tagThresholdBand band = th.Band(src, p);
        const lf::PlaneRows drows(*this, p, true), srows(src, p);
        for (int y = rect.top; y < rect.bottom; ++y) {
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(rect.left, y, dh);
            const float* s = srows.Row(rect.left, y, sh);
            for (int x = rect.left; x < rect.right; ++x) {
                const float m = s[x - rect.left];
                const Turn t = TurnOf(x, y, centerX, centerY);
                float F = m;
                // A pixel exactly at the radius still counts as inside and keeps F = m. It goes
                // through the band and sharpening rule below all the same.
                if (a != 0.0 && t.d > radius) {
                    // Both points lie at the pixel's own distance from the centre, so their offset
                    // grows outwards: at 10 degrees each is about 1.7 pixels away for d = 10 and
                    // about 17 for d = 100.
                    const double X1 = centerX + t.d * std::sin(t.theta + a), Y1 = centerY + t.d * std::cos(t.theta + a);
                    const double X2 = centerX + t.d * std::sin(t.theta - a), Y2 = centerY + t.d * std::cos(t.theta - a);
                    const double A = Inside(X1, Y1, w, h) ? src.GetPixelGrayRaw(X1, Y1, p) : 0.0;
                    const double D = Inside(X2, Y2, w, h) ? src.GetPixelGrayRaw(X2, Y2, p) : 0.0;
                    const double g = (c + 2.0) * m - A - D;
                    F = float(c != 0.0 ? g / c : g);
                }
                // Outside the band the source value is written, so this image is filled over the
                // whole rectangle and not just where the filter acts.
                d[x - rect.left] =
                    lumivex::filter::InBand(band, m) ? lf::SharpRule(band, useBrighter != 0, fraction, m, F) : m;
            }
            (void)ShowProgress(1);  // the operation runs to its end
        }
        if (showCenter) CentreMarker(*this, rect, centerX, centerY);
    }
    ShowProgressEnd();
    record.commit();
}

// The plain form: no thresholds, no radius, no centre marker and no history record. Its rule hands
// F on unchanged.
void CImgRttnGrdnt::Do(double angle, double c, double centerX, double centerY, CZylImage* source,
                       lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!Fits(*this, source)) return;
    lf::ReadSource read(*this, source);
    const lf::Rect rect = lv::ProcessingRect(*this, context);
    ShowProgressInit(showProgress, kCaptionGradient, std::max(rect.Height(), 0) * GetPlanes());
    GradientRows(*this, *read.get(), angle, c, centerX, centerY, 0.0, false, rect,
                 [](int, float, float F) { return F; });
}

// Replaces the arc through each pixel by a centre-weighted mean R and pushes the pixel away from
// it. Returns false only when the direct image cannot be made, which happens before the
// destination's pixels are written; Do relies on that result to decide whether to go on.
bool CImgRUsm::Core(double angle, double c, int step, double centerX, double centerY, double radius, int useDark,
                    double darkThreshold, double darkBuffer, int useHighlight, double highlightThreshold,
                    double highlightBuffer, int useBrighter, double brighter, int showCenter, int showMask,
                    CZylImage* destination, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                    int showProgress) {
    CZylImage& dst = *destination;
    lf::ReadSource read(dst, source);
    CZylImage& src = *read.get();
    // GetPixelDirectRaw in the loop below needs this image. The guard does not exist yet at this
    // point, so the failing path has to clean up for itself.
    if (!src.MakeDirectImage()) {
        src.DeleteDirectImage();
        return false;
    }
    // Declared after `read`, hence destroyed before it: the direct image is dropped while the
    // source it belongs to is still held.
    struct Release {
        CZylImage& s;
        ~Release() { s.DeleteDirectImage(); }
    } release{src};
    const Thresholds th{useDark,    useHighlight,       useBrighter,     darkThreshold,
                        darkBuffer, highlightThreshold, highlightBuffer, brighter};
    const lf::Rect rect = lv::ProcessingRect(dst, context);
    dst.ShowProgressInit(showProgress, kCaptionRotationalUsm, std::max(rect.Height(), 0) * dst.GetPlanes());
    const double a = angle * kPi / 180.0;
    const int w = src.GetWidth(), h = src.GetHeight();
    const float fraction = lf::SafeBrighterFraction(brighter);
    // The distance to the centre is greatest at a corner of the rectangle, so four corners are
    // enough to bound it for all its pixels.
    double far = 0.0;
    for (double x : {double(rect.left), double(rect.right - 1)})
        for (double y : {double(rect.top), double(rect.bottom - 1)})
            far = std::max(far, TurnOf(x, y, centerX, centerY).d);
    // A chord is at most 2·far long and the loop takes at most trunc(chord + 0.5) samples. With
    // far = 500 that is 1000 samples against room for 1002.
    const std::size_t capacity = std::size_t(2.0 * far + 2.0);
    const int threads = std::max(1, CParallel::GetMaxThreads());
    // One buffer per thread, sized before the parallel loop, so the rows need neither a lock nor
    // an allocation for their samples.
    std::vector<std::vector<double>> buffers(static_cast<std::size_t>(threads));
    for (auto& b : buffers) b.resize(capacity);
    for (int p = 0; p < dst.GetPlanes() && !rect.Empty(); ++p) {
        const tagThresholdBand band = th.Band(src, p);
        const lf::PlaneRows drows(dst, p, true);
        // Rows may run at the same time because each writes its own destination row and its
        // thread's buffer, and otherwise only reads shared data.
        lf::ParallelRows(rect.top, rect.bottom, threads, [&](int y) {
            std::vector<double>& arc = buffers[std::size_t(std::min(omp_get_thread_num(), threads - 1))];
            std::optional<lf::HeldRow> dh;
            float* d = drows.Row(rect.left, y, dh);
            for (int x = rect.left; x < rect.right; ++x) {
                const float m = src.GetPixelDirectRaw(x, y, p);
                const Turn t = TurnOf(x, y, centerX, centerY);
                float F = m;
                // Angle 0 needs no test here: both end points coincide, the chord is 0, no samples
                // are taken and R stays m.
                if (t.d > radius) {
                    const double X1 = centerX + t.d * std::sin(t.theta + a), Y1 = centerY + t.d * std::cos(t.theta + a);
                    const double X2 = centerX + t.d * std::sin(t.theta - a), Y2 = centerY + t.d * std::cos(t.theta - a);
                    const double L = Inside(X1, Y1, w, h) ? src.GetPixelDirectRaw(X1, Y1, p) : 0.0;
                    const double O = Inside(X2, Y2, w, h) ? src.GetPixelDirectRaw(X2, Y2, p) : 0.0;
                    std::size_t n = 0;
                    // An end point off the image was set to 0 above, so this test drops it
                    // together with a black one. R then stays m and the sharpening term vanishes.
                    if (L > 0.0 && O > 0.0) {
                        const double U = std::hypot(X1 - X2, Y1 - Y2);
                        // Short chords leave the pixel alone. At 1 degree a distance of 40 gives a
                        // chord of about 1.40, which is skipped; 43 gives about 1.501, which is
                        // used.
                        if (U >= 1.5) {
                            // Steps about one pixel along the arc, starting at theta - a. For 5
                            // degrees and d = 100 the chord is 17.43, so 17 samples are taken,
                            // some 0.57 degrees apart. Points off the image are left out, so n can
                            // be smaller than k.
                            const double delta = 2.0 * a / U;
                            const long long k = (long long)std::trunc(U + 0.5);
                            for (long long l = 0; l < k && n < arc.size(); ++l) {
                                const double phi = t.theta - a + double(l) * delta;
                                const double X = centerX + t.d * std::sin(phi), Y = centerY + t.d * std::cos(phi);
                                if (Inside(X, Y, w, h)) arc[n++] = src.GetPixelDirectRaw(X, Y, p);
                            }
                        }
                    }
                    double R = m;
                    if (n > 0) {
                        // R averages the means of nested windows around the middle of the arc, so
                        // the middle samples weigh more. With n = 17 and step = 4, tt is 2.125 and
                        // o is 8; S takes 0, 2, 4 and 6, for windows of 17, 13, 9 and 5 samples.
                        const double sN = std::min(std::floor(double(n) / 2.0), double(step));
                        const double tt = 0.5 * double(n) / sN;
                        const double o = std::trunc(0.5 * double(n) - 0.5);
                        // Fewer than 3 samples give o = 0 and keep R = m. A step of 0 makes tt
                        // infinite, so a single pass takes the plain mean of the arc; a negative
                        // step fails the test and also keeps m.
                        if (tt >= 1.0 && o > 0.0) {
                            double sigma = 0.0, sum = 0.0;
                            int count = 0;
                            do {
                                const long long S = (long long)std::trunc(sigma);
                                if (S < (long long)n - S) {
                                    double mean = 0.0;
                                    for (long long i = S; i < (long long)n - S; ++i) mean += arc[std::size_t(i)];
                                    sum += mean / double((long long)n - 2 * S);
                                    ++count;
                                }
                                sigma += tt;
                            } while (sigma < o);
                            if (count >= 1) R = sum / count;
                        }
                    }
                    // With c = 1.1 the factor is 2, so m = 100 and R = 90 give 120. The mask view
                    // stores R itself, still subject to the band and rule below.
                    F = showMask ? float(R) : float(m + (m - R) * (3.1 - c));
                }
                d[x - rect.left] =
                    lumivex::filter::InBand(band, m) ? lf::SharpRule(band, useBrighter != 0, fraction, m, F) : m;
            }
            (void)dst.ShowProgress(1);  // the operation runs to its end
        });
        if (showCenter) CentreMarker(dst, rect, centerX, centerY);
    }
    dst.ShowProgressEnd();
    return true;
}

// Runs Core either directly on the planes or, for a colour image with lrgb set, on grey copies
// whose result is then combined with the colour source. Early returns leave the history record
// uncommitted.
void CImgRUsm::Do(double angle, double c, int step, int lrgb, double centerX, double centerY, double radius,
                  int useDark, double darkThreshold, double darkBuffer, int useHighlight, double highlightThreshold,
                  double highlightBuffer, int useBrighter, double brighter, int showCenter, int showMask,
                  CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!Fits(*this, source)) return;
    const Thresholds th{useDark,    useHighlight,       useBrighter,     darkThreshold,
                        darkBuffer, highlightThreshold, highlightBuffer, brighter};
    lumivex::ImageParameters params;
    params.set("angle", angle);
    params.set("strength", 3.1 - c);
    params.set("step", std::int32_t(step));
    params.set("lrgb", lrgb != 0);
    params.set("center_x", centerX);
    params.set("center_y", centerY);
    params.set("radius", radius);
    th.Record(params);
    auto record = lumivex::make_unary_history_committer(this, "rotational_unsharp_masking", source, params, nullptr);
    // Binds all settings but the two images, so the grey and the direct path cannot drift apart in
    // their arguments.
    const auto core = [&](CZylImage* d, CZylImage* s) {
        return Core(angle, c, step, centerX, centerY, radius, useDark, darkThreshold, darkBuffer, useHighlight,
                    highlightThreshold, highlightBuffer, useBrighter, brighter, showCenter, showMask, d, s, context,
                    showProgress);
    };
    if (IsColor() && lrgb) {
        // Core works on these copies, so this image is still untouched if a copy, a conversion or
        // Core fails.
        CZylImage greyDst, greySrc;
        if (!greyDst.Create(*this) || !greyDst.ToGray(this, 0) || !greySrc.Create(*source) ||
            !greySrc.ToGray(source, 0))
            return;
        // An unprocessed grey would be recombined as if it were the result.
        if (!core(&greyDst, &greySrc)) return;
        if (showMask) {
            *static_cast<CZylImage*>(this) = greyDst;
        } else {
            // The worker takes over this image's contents for the combination. Back is declared
            // after the worker and so runs first, swapping the result home at the end of the
            // block, even on an exception and before the record is committed.
            CImgLrgbCmpst worker;
            worker.Swap(this);
            struct Back {
                CImgLrgbCmpst& w;
                CZylImage* i;
                ~Back() { w.Swap(i); }
            } back{worker, this};
            worker.DoLrgb(&greyDst, 0.0, 0.0, 0.0, source, 0.0, 0.0, 0.0, 0, 1.0, context, 0, 0, showProgress);
        }
        record.commit();
        return;
    }
    if (core(this, source)) record.commit();
}
