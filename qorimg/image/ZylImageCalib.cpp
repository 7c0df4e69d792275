// Dark and flat calibration, level cut, plane means, thresholds and the
// colour/gray conversions of the processing image.
//
// Whole-plane kernels run when every image involved keeps each plane in one
// block; a kernel that reports an error leaves its plane to the line path,
// which computes the same per-pixel rule.
#include "qorimg/ZylImage.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/Kernels.h"
#include "qorimg/Lagrange.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameters.h"

#include <HalideBuffer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using Buffer2 = Halide::Runtime::Buffer<float, 2>;

bool IsPlaneWhole(const CImage& image) {
    return image.GetVmImage() && image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
}

// Wraps the plane's memory in a Halide buffer that neither copies nor owns it. The pin keeps the
// address valid and must outlive the buffer, which is why the caller supplies it. The strides
// follow from the width alone, so call this only for an image that IsPlaneWhole accepts.
Buffer2 WholePlane(const CZylImage& image, int plane, CVmImage::AutoReleaseHandle& pin) {
    float* p = image.GetImageAdr(0, 0, plane, CZylImage::ModeLock, pin);
    return Buffer2(p, image.GetWidth(), image.GetHeight());
}

// Calibration frames come from user files: they must match this image.
bool FitsFrame(const CZylImage& target, const CZylImage* frame) {
    if (!frame || frame->IsEmpty()) return false;
    if (frame->GetWidth() != target.GetWidth() || frame->GetHeight() != target.GetHeight()) return false;
    // A gray frame serves every plane of the target through FramePlane; a colour frame needs a
    // plane for each.
    if (frame->IsColor() && frame->GetPlanes() < target.GetPlanes()) return false;
    return true;
}

int FramePlane(const CZylImage& frame, int p) { return frame.IsColor() ? p : 0; }

lumivex::ImageHistoryCommitter::ContextPtr NoContext() { return {}; }

}  // namespace

// --- Polynomial helpers ---

namespace lumivex {

// Each y is multiplied by factors that make 1 at its own x and 0 at the other points. For (0, 0),
// (1, 1), (2, 4) and x = 3 the terms are 0, -3 and 12, giving 9. The xs must differ from one
// another, or a factor divides by zero.
double Lagrange(double x, int n, const double* xs, const double* ys) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        double term = ys[i];
        for (int j = 0; j < n; ++j)
            if (j != i) term *= (x - xs[j]) / (xs[i] - xs[j]);
        sum += term;
    }
    return sum;
}

// Finds the smallest sample, then searches beside it on the polynomial through six samples. With
// fewer than six it returns 0 and leaves best and value untouched. The x values must be in order,
// since neighbours are taken as the ends of an interval.
int RefineMinimumByLagrange(const double* x, const double* y, int n, double& best, double& value) {
    if (n < 6) return 0;
    int a = 0;
    for (int i = 1; i < n; ++i)
        if (y[i] < y[a]) a = i;
    // The search covers one sample interval: at either end of the row the outermost one, otherwise
    // the one toward the lower neighbour. Equal neighbours send it to the right.
    double lo, hi;
    if (a == 0) {
        lo = x[0], hi = x[1];
    } else if (a == n - 1) {
        lo = x[n - 2], hi = x[n - 1];
    } else if (y[a + 1] > y[a - 1]) {
        lo = x[a - 1], hi = x[a];
    } else {
        lo = x[a], hi = x[a + 1];
    }
    // The window's lower bound is 3 (not 0), as the dialog has always used.
    const int s = std::min(std::max(a - 3, 3), n - 6);
    // The sample itself is the first candidate, so the result is never worse than it.
    double bx = x[a], by = y[a];
    // The second round spans one step to either side of the best point so far: an interval 0.1
    // wide is searched in steps of 0.01, then of 0.002. With the best point at an edge, it looks
    // one step beyond the interval.
    for (int round = 0; round < 2; ++round) {
        const double step = (hi - lo) / 10.0;
        for (int j = 0; j <= 10; ++j) {
            const double t = lo + j * step;
            // The limit n - 6 was applied to s last, so x[s + 5] stays inside the samples: n = 20
            // and a = 8 give points 5 to 10, n = 6 gives 0 to 5.
            const double v = Lagrange(t, 6, x + s, y + s);
            if (v < by) bx = t, by = v;
        }
        lo = bx - step;
        hi = bx + step;
    }
    best = bx;
    value = by;
    return 1;
}

}  // namespace lumivex

// --- Level cut and plane means ---

void CZylImage::CutOutOfLevel() {
    auto record = UnaryProcessingScope("level_cut", this, lumivex::ImageParameters{});
    const int w = GetWidth(), h = GetHeight();
    for (int p = 0; p < GetPlanes(); ++p) {
        const double lo = GetLevelMin(p), hi = GetLevelMax(p);
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            // Each line gets its own handle inside the loop body, so threads share none and the
            // line is released as soon as it is done.
            CVmImage::AutoReleaseHandle pin = ScopedHandle();
            float* d = GetImageAdr(0, y, p, ModeLock, pin);
            for (int x = 0; x < w; ++x) {
                // A NaN fails both comparisons and stays as it is.
                if (double(d[x]) < lo)
                    d[x] = float(lo);
                else if (double(d[x]) > hi)
                    d[x] = float(hi);
            }
        }
    }
    record.commit();
}

// Stretches each plane so that its level window fills the width of plane 0's window, starting at
// 0. With plane 0 at 100 to 1100 and plane 1 at 200 to 700, a 450 in plane 1 becomes (450 - 200) *
// 1000 / 500 = 500. Values above the old maximum are not cut.
int CZylImage::CutOutOfZeroLevel() {
    auto record = UnaryProcessingScope("level_zero_cut", this, lumivex::ImageParameters{});
    const int w = GetWidth(), h = GetHeight();
    // Read before the loop, because the first SetLevel overwrites plane 0's window; lo and hi are
    // likewise read before their plane's SetLevel.
    const float r0 = float(GetLevelMax(0)) - float(GetLevelMin(0));
    for (int p = 0; p < GetPlanes(); ++p) {
        const float lo = float(GetLevelMin(p)), hi = float(GetLevelMax(p));
        const float range = hi - lo;
        // A zero range keeps the kernel's rule: the top of the range above
        // the minimum, 0 elsewhere.
        SetLevel(p, 0.0, double(r0));
        bool done = false;
        if (IsPlaneWhole(*this)) {
            CVmImage::AutoReleaseHandle pin = ScopedHandle();
            Buffer2 b = WholePlane(*this, p, pin);
            done = lumivex::kernels::cut_out_of_zero_level_float(b.raw_buffer(), lo, range, r0, b.raw_buffer()) == 0;
        }
        if (done) continue;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle pin = ScopedHandle();
            float* d = GetImageAdr(0, y, p, ModeLock, pin);
            for (int x = 0; x < w; ++x) {
                float v;
                if (range == 0.0f)
                    v = d[x] > lo ? r0 : 0.0f;
                else
                    v = (d[x] - lo) * r0 / range;
                // Put this way round, the comparison turns a NaN into 0 along with the negative
                // values.
                d[x] = v > 0.0f ? v : 0.0f;
            }
        }
    }
    record.commit();
    return 1;
}

// Mean of the stored values, with the level minimum still in it. An image without pixels gives 0
// instead of a division by zero.
float CZylImage::GetAvrGrayRaw(int plane) {
    const int w = GetWidth(), h = GetHeight();
    if (w < 1 || h < 1) return 0.0f;
    if (IsPlaneWhole(*this)) {
        CVmImage::AutoReleaseHandle pin = ScopedHandle();
        Buffer2 b = WholePlane(*this, plane, pin);
        Halide::Runtime::Buffer<double, 0> avg = Halide::Runtime::Buffer<double, 0>::make_scalar();
        if (lumivex::kernels::average_float(b.raw_buffer(), 0, w, 0, h, avg.raw_buffer()) == 0) return float(avg());
    }
    double sum = 0.0;
#pragma omp parallel for schedule(static) reduction(+ : sum)
    for (int y = 0; y < h; ++y) {
        CVmImage::AutoReleaseHandle pin = ScopedHandle();
        const float* s = GetImageAdr(0, y, plane, ModeReadLock, pin);
        double line = 0.0;
        for (int x = 0; x < w; ++x) line += s[x];
        sum += line;
    }
    return float(sum / (double(w) * double(h)));
}

float CZylImage::GetAvrGray(int plane) { return GetAvrGrayRaw(plane) - float(GetLevelMin(plane)); }

// Puts the mean on a scale where the level window runs from 0 to 255: 600 in a window of 100 to
// 1100 gives 127.5. Nothing is clamped, so a mean outside the window leaves that scale.
float CZylImage::GetAvrGray256f(int plane) {
    return float((double(GetAvrGrayRaw(plane)) - GetLevelMin(plane)) / GetLevelRange(plane) * 255.0);
}

// --- Dark and flat calibration ---

float CZylImage::FlatGamma(float value, float maximum, float base, double exponent) {
    // Bends the values between base and maximum while both ends stay in place. With base 400,
    // maximum 1200 and exponent 2, a value of 1000 has the ratio 0.75 and becomes 0.5625 * 800 +
    // 400 = 850. The maximum must differ from the base; callers see to it by turning away a flat
    // whose minimum equals its maximum.
    const double b = base, m = maximum;
    const double ratio = (double(value) - b) / (m - b);
    // pow(r, 1) is r exactly; with the usual gamma of 1 the call would cost
    // most of a calibration pass.
    return float((exponent == 1.0 ? ratio : std::pow(ratio, exponent)) * (m - b) + b);
}

// Multiplies by the flat's mean and divides by the flat, inside the rectangle only: with mean
// 1000, a flat pixel of 800 lifts 400 to 500. Means not passed in are taken over the whole flat,
// not just the rectangle. Unlike the overload with a gamma, it opens no history record.
void CZylImage::FlatClbrtn(CZylImage* flat, float* means, CRect* rect, int progress) {
    if (!FitsFrame(*this, flat)) return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    if (right <= left || bottom <= top) return;
    const int planes = GetPlanes();
    float mean[3] = {0, 0, 0};
    for (int q = 0; q < (flat->IsColor() ? std::min(planes, 3) : 1); ++q)
        mean[q] = means ? means[q] : flat->GetAvrGrayRaw(q);
    const bool whole = IsPlaneWhole(*this) && IsPlaneWhole(*flat);
    bool progressShown = false;
    for (int p = 0; p < planes; ++p) {
        const int q = FramePlane(*flat, p);
        const float avg = mean[std::min(q, 2)];
        if (whole) {
            CVmImage::AutoReleaseHandle tp = ScopedHandle();
            CVmImage::AutoReleaseHandle fp = flat->ScopedHandle();
            Buffer2 t = WholePlane(*this, p, tp);
            Buffer2 f = WholePlane(*flat, q, fp);
            // A Halide crop keeps the coordinates of the full plane, so the kernel pairs each
            // target pixel with the flat pixel at the same place.
            Buffer2 crop = t.cropped(0, left, right - left).cropped(1, top, bottom - top);
            if (lumivex::kernels::flat_float(f.raw_buffer(), avg, crop.raw_buffer()) == 0) continue;
        }
        // The progress display opens when a plane first needs the line path, and once for all
        // planes; the flag also tells whether it must be closed.
        if (!progressShown) ShowProgressInit(progress, 6105, GetHeight() * planes), progressShown = true;
#pragma omp parallel for schedule(static)
        for (int y = top; y < bottom; ++y) {
            CVmImage::AutoReleaseHandle tp = ScopedHandle();
            CVmImage::AutoReleaseHandle fp = flat->ScopedHandle();
            float* d = GetImageAdr(left, y, p, ModeLock, tp);
            const float* f = flat->GetImageAdr(left, y, q, ModeReadLock, fp);
            // A flat pixel that is 0, negative or NaN yields no usable gain, so the image pixel
            // stays.
            for (int x = 0; x < right - left; ++x)
                if (f[x] > 0.0f) d[x] = d[x] * avg / f[x];
            ShowProgress(1);
        }
    }
    if (progressShown) ShowProgressEnd();
}

// Calibrates the whole image with the flat bent by FlatGamma. The offset damps the correction:
// where the bent flat equals its mean, the pixel is divided by 1 + offset, so 1100 becomes 1000 at
// 0.1.
void CZylImage::FlatClbrtn(CZylImage* flat, float offset, double gamma, int progress) {
    // The negated test refuses a NaN gamma along with 0 and negative ones.
    if (!(gamma > 0.0) || !FitsFrame(*this, flat)) return;
    lumivex::ImageParameters params;
    params.set("offset", double(offset));
    params.set("gamma", gamma);
    auto record = BinaryProcessingScope("flat_calibration", this, flat, params);
    // Brings the flat's statistics up to date before the loop reads them.
    flat->CalcMinMax();
    const int w = GetWidth(), h = GetHeight(), planes = GetPlanes();
    const bool whole = IsPlaneWhole(*this) && IsPlaneWhole(*flat);
    if (!whole) ShowProgressInit(progress, 6105, h * planes);
    for (int p = 0; p < planes; ++p) {
        const int q = FramePlane(*flat, p);
        const float fmin = flat->GetMinPixel(q), fmax = flat->GetMaxPixel(q);
        if (fmin == fmax) {
            // A constant flat cannot be normalised; later planes stay too.
            if (whole) return;
            break;
        }
        // The base lies as far below the minimum as the maximum lies above it, so the flat's
        // ratios in FlatGamma run from 0.5 to 1 and pow gets no negative number. A flat from 800
        // to 1200 gives 400.
        const float gm0 = float(2.0 * double(fmin) - double(fmax));
        bool done = false;
        if (whole) {
            const float avg = FlatGamma(flat->GetAvrPixel(q), fmax, gm0, gamma);
            CVmImage::AutoReleaseHandle tp = ScopedHandle();
            CVmImage::AutoReleaseHandle fp = flat->ScopedHandle();
            Buffer2 t = WholePlane(*this, p, tp);
            Buffer2 f = WholePlane(*flat, q, fp);
            done = lumivex::kernels::flat_with_gamma_float(f.raw_buffer(), fmax, gm0, float(gamma), offset, avg,
                                                           t.raw_buffer()) == 0;
        }
        if (done) continue;
        // The mean goes through the same curve as the flat pixels, so that the two stay
        // comparable.
        const float avg = FlatGamma(flat->GetAvrGrayRaw(q), fmax, gm0, gamma);
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle tp = ScopedHandle();
            CVmImage::AutoReleaseHandle fp = flat->ScopedHandle();
            float* d = GetImageAdr(0, y, p, ModeLock, tp);
            const float* f = flat->GetImageAdr(0, y, q, ModeReadLock, fp);
            for (int x = 0; x < w; ++x) {
                const float den = FlatGamma(f[x], fmax, gm0, gamma) + avg * offset;
                // The denominator can reach 0 or less with a negative offset; the pixel is then
                // left alone.
                if (den > 0.0f) d[x] = avg * d[x] / den;
            }
            ShowProgress(1);
        }
    }
    if (!whole) ShowProgressEnd();
    record.commit();
}

// A nonzero protect keeps negative differences, while 0 raises them to 0: 100 minus a dark of 130
// gives -30 or 0.
void CZylImage::DarkClbrtn(CZylImage* dark, int protect, int progress) {
    if (!FitsFrame(*this, dark)) return;
    lumivex::ImageParameters params;
    params.set("protected_minus_count", protect != 0);
    auto record = BinaryProcessingScope("dark_calibration", this, dark, params);
    const int w = GetWidth(), h = GetHeight(), planes = GetPlanes();
    ShowProgressInit(progress, 6106, planes * h);
    const bool whole = IsPlaneWhole(*this) && IsPlaneWhole(*dark);
    for (int p = 0; p < planes; ++p) {
        const int q = FramePlane(*dark, p);
        if (whole) {
            CVmImage::AutoReleaseHandle tp = ScopedHandle();
            CVmImage::AutoReleaseHandle dp = dark->ScopedHandle();
            Buffer2 t = WholePlane(*this, p, tp);
            Buffer2 d = WholePlane(*dark, q, dp);
            const int rc = protect ? lumivex::kernels::dark_float(d.raw_buffer(), t.raw_buffer())
                                   : lumivex::kernels::dark_zero_round_float(d.raw_buffer(), t.raw_buffer());
            if (rc == 0) continue;
        }
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle tp = ScopedHandle();
            CVmImage::AutoReleaseHandle dp = dark->ScopedHandle();
            float* t = GetImageAdr(0, y, p, ModeLock, tp);
            const float* d = dark->GetImageAdr(0, y, q, ModeReadLock, dp);
            for (int x = 0; x < w; ++x) {
                const float r = t[x] - d[x];
                // This reads as (protect || r > 0) ? r : 0, so without protect a NaN also becomes
                // 0.
                t[x] = protect || r > 0.0f ? r : 0.0f;
            }
            ShowProgress(1);
        }
    }
    ShowProgressEnd();
    record.commit();
}

// Scaled subtraction, as used by the trials of CalcOptimaDarkMag. Negative results stay, since
// clipping them would change the spread measured there. No history is recorded.
void CZylImage::DarkClbrtn(CZylImage* dark, double scale, int progress) {
    if (!FitsFrame(*this, dark)) return;
    const int w = GetWidth(), h = GetHeight(), planes = GetPlanes();
    const float k = float(scale);
    ShowProgressInit(progress, 6106, planes * h);
    for (int p = 0; p < planes; ++p) {
        const int q = FramePlane(*dark, p);
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle tp = ScopedHandle();
            CVmImage::AutoReleaseHandle dp = dark->ScopedHandle();
            float* t = GetImageAdr(0, y, p, ModeLock, tp);
            const float* d = dark->GetImageAdr(0, y, q, ModeReadLock, dp);
            for (int x = 0; x < w; ++x) t[x] = t[x] - k * d[x];
            ShowProgress(1);
        }
    }
    ShowProgressEnd();
}

// Subtracts the dark at count different scales from copies of this image, measures the spread left
// by each and returns the scale with the smallest, refined between the samples. Mind the parameter
// order, last before first. Refused arguments or a lack of memory give 1.0, the unscaled dark.
double CZylImage::CalcOptimaDarkMag(CZylImage* dark, double last, double first, int count, int progress) {
    // The polynomial needs six samples; the limit also keeps count - 1 below from being 0.
    if (count < 6 || !FitsFrame(*this, dark)) return 1.0;
    std::vector<double> scales(static_cast<std::size_t>(count)), measures(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Both ends are included: first 0.5, last 1.5 and count 11 give steps of 0.1.
        scales[i] = first + i * (last - first) / (count - 1);
        try {
            // DarkClbrtn writes in place, so each scale needs a fresh copy; it is gone before the
            // next one is made.
            CZylImage trial;
            if (!trial.CopyImage(*this, ProgressTarget{}, nullptr)) return 1.0;
            trial.DarkClbrtn(dark, scales[i], progress);
            trial.CalcStd();
            float m = trial.GetStdPixel(1);
            m += trial.GetStdPixel(0);
            m += trial.GetStdPixel(2);
            measures[i] = m;
        } catch (const std::bad_alloc&) {
            return 1.0;
        }
    }
    double best = 1.0, value = 0.0;
    if (!lumivex::RefineMinimumByLagrange(scales.data(), measures.data(), count, best, value)) return 1.0;
    return best;
}

// Applies dark and flat in one pass from src into this image. At least one frame is needed, and a
// flat must come with its minimum, maximum and mean arrays, indexed by its planes. Returns 0 for
// refused arguments, -1 when a constant flat was dropped on the way, otherwise 1. The arguments
// are checked before the history record is made or a pixel is written.
int CZylImage::DarkFlat(CZylImage* src, CZylImage* dark, int protect, CZylImage* flat, float* flatMin, float* flatMax,
                        float* flatMean, float offset, double gamma, lumivex::ImageProcExecuteContext* context,
                        int progress) {
    if (!src || IsEmpty()) return 0;
    if (flat ? !(flatMin && flatMax && flatMean) : !dark) return 0;
    if (src->GetWidth() != GetWidth() || src->GetHeight() != GetHeight() || src->GetPlanes() < GetPlanes()) return 0;
    if (dark && !FitsFrame(*this, dark)) return 0;
    if (flat && !FitsFrame(*this, flat)) return 0;

    lumivex::ImageParameters params;
    // The frames at hand decide the record's name and kind, and only the parameters that step uses
    // are stored.
    lumivex::ImageHistoryCommitter record = [&] {
        if (dark && flat) {
            params.set("protected_minus_count", protect != 0);
            params.set("offset", double(offset));
            params.set("gamma", gamma);
            return lumivex::make_ternary_history_committer(this, "dark_flat_calibration", src, dark, flat, params,
                                                           context);
        }
        if (dark) {
            params.set("protected_minus_count", protect != 0);
            return lumivex::make_binary_history_committer(this, "dark_calibration", src, dark, params, context);
        }
        params.set("offset", double(offset));
        params.set("gamma", gamma);
        return lumivex::make_binary_history_committer(this, "flat_calibration", src, flat, params, context);
    }();

    int left, top, right, bottom;
    NormalizeRect(context, left, top, right, bottom);
    const int planes = GetPlanes();
    ShowProgressInit(progress, 6195, std::max(bottom - top, 0) * planes);
    bool useFlat = flat != nullptr;
    bool dropped = false;
    for (int p = 0; p < planes; ++p) {
        float fmax = 0.0f, gm0 = 0.0f, mean = 0.0f;
        if (useFlat) {
            const int e = flat->IsColor() ? p : 0;
            const float fmin = flatMin[e];
            fmax = flatMax[e];
            if (fmin == fmax) {
                // Equal ends would make FlatGamma divide by zero. The flat is dropped for this
                // plane and those after it, while earlier planes keep their correction; a dark is
                // still subtracted.
                useFlat = false;
                dropped = true;
            } else {
                gm0 = float(2.0 * double(fmin) - double(fmax));
                // A gamma of 0 or less skips the curve here, where FlatClbrtn refuses it. The flat
                // pixels below make the same choice, so mean and pixels stay on one scale.
                mean = gamma > 0.0 ? FlatGamma(flatMean[e], fmax, gm0, gamma) : flatMean[e];
            }
        }
        const bool withFlat = useFlat;
        const int dq = dark ? FramePlane(*dark, p) : 0;
        const int fq = flat ? FramePlane(*flat, p) : 0;
        const int n = right - left;
        if (n <= 0) continue;
#pragma omp parallel for schedule(static)
        for (int y = top; y < bottom; ++y) {
            CVmImage::AutoReleaseHandle tp = ScopedHandle();
            CVmImage::AutoReleaseHandle sp = src->ScopedHandle();
            CVmImage::AutoReleaseHandle dp = dark ? dark->ScopedHandle() : CVmImage::AutoReleaseHandle();
            CVmImage::AutoReleaseHandle fp = flat ? flat->ScopedHandle() : CVmImage::AutoReleaseHandle();
            // The source may be this image: read through its own lock.
            const float* s = src->GetImageAdr(left, y, p, ModeReadLock, sp);
            float* t = GetImageAdr(left, y, p, ModeLock, tp);
            const float* d = dark ? dark->GetImageAdr(left, y, dq, ModeReadLock, dp) : nullptr;
            const float* f = withFlat ? flat->GetImageAdr(left, y, fq, ModeReadLock, fp) : nullptr;
            for (int x = 0; x < n; ++x) {
                // The dark comes off before the gain is applied, so the gain does not scale it.
                // With 1100 in src, 100 in the dark, flat 800, mean 1000, gamma 1 and offset 0,
                // the result is 1000 * 1000 / 800 = 1250.
                float w = s[x];
                if (d) {
                    const float r = w - d[x];
                    w = !protect && r < 0.0f ? 0.0f : r;
                }
                if (f) {
                    const float fv = gamma > 0.0 ? FlatGamma(f[x], fmax, gm0, gamma) : f[x];
                    const float den = fv + mean * offset;
                    if (den > 0.0f) w = mean * w / den;
                }
                t[x] = w;
            }
            ShowProgress(1);
        }
    }
    ShowProgressEnd();
    record.commit();
    return dropped ? -1 : 1;
}

int CZylImage::DarkFlat(CZylImage* src, const std::string& name, int nameFlag, int protect, const std::string&,
                        const std::string&, int, int, float offset, double gamma,
                        lumivex::ImageProcExecuteContext* context, int progress) {
    const auto equalNoCase = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    if (!IsEmpty() || nameFlag) {
        if (!name.empty() && !equalNoCase(name, m_DarkFlatName))
            m_DarkFlatName = name;
        else if (nameFlag)
            m_DarkFlatName.clear();
    } else {
        m_pDarkCache.reset();
    }
    // The frames come from the caches, and rows 0, 1 and 2 of m_fDarkFlat serve as the flat's
    // minimum, maximum and mean.
    const int rc = DarkFlat(src, m_pDarkCache.get(), protect, m_pFlatCache.get(), m_fDarkFlat[0], m_fDarkFlat[1],
                            m_fDarkFlat[2], offset, gamma, context, progress);
    // A progress of 0 releases both caches after the run; any other value keeps them for the next
    // call.
    if (progress == 0) {
        m_pDarkCache.reset();
        m_pFlatCache.reset();
    }
    return rc;
}

// --- Thresholds ---

namespace {

using ThresholdKernel = int (*)(halide_buffer_t*, float, float, halide_buffer_t*);

// Common worker of the six thresholds. The kernel and the test must express the same comparison,
// since either may end up handling a plane. A negative plane number means all planes, and one past
// the last does nothing.
template <class Test>
void Threshold(CZylImage& image, int plane, float threshold, float value, ThresholdKernel kernel, Test test) {
    if (image.IsEmpty()) return;
    if (plane < 0) {
        for (int p = 0; p < image.GetPlanes(); ++p) Threshold(image, p, threshold, value, kernel, test);
        return;
    }
    if (plane >= image.GetPlanes()) return;
    const int w = image.GetWidth(), h = image.GetHeight();
    if (IsPlaneWhole(image)) {
        // Each pixel depends on itself alone, so the kernel writes the plane
        // in place; its checks all run before the first write, so a refusal
        // leaves the plane as it was for the line path.
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        Buffer2 b = WholePlane(image, plane, pin);
        if (kernel(b.raw_buffer(), threshold, value, b.raw_buffer()) == 0) return;
    }
    for (int y = 0; y < h; ++y) {
        float* d = image.GetImageAdr(0, y, plane, CZylImage::ModeWrite, nullptr);
        for (int x = 0; x < w; ++x)
            if (test(d[x], threshold)) d[x] = value;
    }
}

}  // namespace

void CZylImage::ThresholdLessThan(int plane, float t, float v) {
    Threshold(*this, plane, t, v, lumivex::kernels::threshold_lt_float, [](float a, float b) { return a < b; });
}
void CZylImage::ThresholdLessThanEqual(int plane, float t, float v) {
    // The negated form lets a NaN pixel pass the test, so the line path replaces it with v, as it
    // does for greater or equal and for not equal. The plain comparisons leave a NaN alone.
    Threshold(*this, plane, t, v, lumivex::kernels::threshold_leq_float, [](float a, float b) { return !(b < a); });
}
void CZylImage::ThresholdGreaterThan(int plane, float t, float v) {
    Threshold(*this, plane, t, v, lumivex::kernels::threshold_gt_float, [](float a, float b) { return b < a; });
}
void CZylImage::ThresholdGreaterThanEqual(int plane, float t, float v) {
    Threshold(*this, plane, t, v, lumivex::kernels::threshold_geq_float, [](float a, float b) { return !(a < b); });
}
void CZylImage::ThresholdEqual(int plane, float t, float v) {
    Threshold(*this, plane, t, v, lumivex::kernels::threshold_eq_float, [](float a, float b) { return a == b; });
}
void CZylImage::ThresholdNotEqual(int plane, float t, float v) {
    Threshold(*this, plane, t, v, lumivex::kernels::threshold_neq_float, [](float a, float b) { return !(a == b); });
}

// --- Colour and gray conversion ---

int CZylImage::ToColor() {
    if (IsColor()) return 1;
    // Read before ChangePlanes, so that all three planes can be given the window of the gray one.
    const double lo = GetLevelMin(0), hi = GetLevelMax(0);
    if (!ChangePlanes(3)) return 0;
    for (int p = 0; p < 3; ++p) SetLevel(p, lo, hi);
    return 1;
}

int CZylImage::ToGray() {
    if (!IsColor()) return 1;
    const double lo = GetLevelMin(0), hi = GetLevelMax(0);
    if (!ChangePlanes(1)) return 0;
    SetLevel(0, lo, hi);
    return 1;
}

int CZylImage::ToColor(CZylImage* src, int progress) {
    if (!src || src->GetWidth() != GetWidth() || src->GetHeight() != GetHeight()) return 0;
    auto record = UnaryProcessingScope("to_color", src, lumivex::ImageParameters{});
    if (IsColor()) {
        record.commit();
        return 1;
    }
    if (!ToColor()) {
        // The planes could not be changed, so the record is given up rather than committed.
        record.abort();
        return 0;
    }
    const int w = GetWidth(), h = GetHeight();
    // Asked after ToColor, because src may be this image and then has three planes by now.
    const bool colourSource = src->IsColor();
    ShowProgressInit(progress, 6130, h);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        for (int p = 0; p < 3; ++p) {
            CVmImage::AutoReleaseHandle sp = src->ScopedHandle();
            CVmImage::AutoReleaseHandle tp = ScopedHandle();
            const float* s = src->GetImageAdr(0, y, colourSource ? p : 0, ModeReadLock, sp);
            float* t = GetImageAdr(0, y, p, ModeLock, tp);
            // Source and target are the same line when src is this image; memmove allows that
            // overlap, memcpy would not.
            std::memmove(t, s, sizeof(float) * std::size_t(w));
        }
        ShowProgress(1);
    }
    ShowProgressEnd();
    record.commit();
    return 1;
}

int CZylImage::ToGray(CZylImage* src, int progress) {
    if (!src || !src->IsColor() || src->GetPlanes() < 3 || src->GetWidth() != GetWidth() ||
        src->GetHeight() != GetHeight())
        return 0;
    auto record = UnaryProcessingScope("to_gray", src, lumivex::ImageParameters{});
    if (IsColor() && !ToGray()) {
        record.abort();
        return 0;
    }
    const int w = GetWidth(), h = GetHeight();
    // Taken after the change to gray, so they belong to the plane that is written.
    const double gMin = GetLevelMin(0), gRange = GetLevelRange(0);
    double sMin[3], sRange[3];
    for (int p = 0; p < 3; ++p) sMin[p] = src->GetLevelMin(p), sRange[p] = src->GetLevelRange(p);
    ShowProgressInit(progress, 6129, h);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        CVmImage::AutoReleaseHandle rp = src->ScopedHandle(), gp = src->ScopedHandle(), bp = src->ScopedHandle();
        CVmImage::AutoReleaseHandle tp = ScopedHandle();
        const float* r = src->GetImageAdr(0, y, 0, ModeReadLock, rp);
        const float* g = src->GetImageAdr(0, y, 1, ModeReadLock, gp);
        const float* b = src->GetImageAdr(0, y, 2, ModeReadLock, bp);
        float* t = GetImageAdr(0, y, 0, ModeLock, tp);
        for (int x = 0; x < w; ++x) {
            // Each channel is measured against its own level window first, so channels with
            // different windows can be weighed together.
            const float r256 = float((double(r[x]) - sMin[0]) / sRange[0] * 255.0);
            const float g256 = float((double(g[x]) - sMin[1]) / sRange[1] * 255.0);
            const float b256 = float((double(b[x]) - sMin[2]) / sRange[2] * 255.0);
            // The weights add up to 1, so equal channels keep their value. Red at the top of its
            // window and the others at the bottom give 76.245, which becomes 299 in a target
            // window of 0 to 1000.
            const float gray = float(0.299 * r256 + 0.587 * g256 + 0.114 * b256);
            t[x] = float(double(gray) / 255.0 * gRange + gMin);
        }
        ShowProgress(1);
    }
    ShowProgressEnd();
    record.commit();
    return 1;
}
