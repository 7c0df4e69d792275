// Brightness and contrast, cut-off, inversion and the correction curve.
#include "ColorToneFrame.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lv = lumivex::img::levels;

namespace {

bool SameEntries(const float v[3]) { return v[0] == v[1] && v[1] == v[2]; }

// The scalar form keeps v[0] alone, so it may be asked for only when the three entries are equal.
lumivex::ImageParameterValue ScalarOrArray(const float v[3], bool scalar) {
    if (scalar) return lumivex::ImageParameterValue(double(v[0]));
    return lumivex::ImageParameterValue(std::vector<double>{double(v[0]), double(v[1]), double(v[2])});
}

}  // namespace

// --- Brightness and contrast ---

void CImgBright::Do(const float brightness[3], const float contrast[3], double average, CZylImage* source,
                    lumivex::ImageProcExecuteContext* context, int progress) {
    if (!brightness || !contrast || !lv::SourceUsable(*this, source)) return;
    // Equal entries are recorded as one value; a NaN entry never equals
    // anything, so an array keeps it visible.
    const bool scalar = SameEntries(brightness) && SameEntries(contrast);
    // One flag covers both parameters, so they are recorded in the same shape: brightness 5, 5, 5
    // with contrast 1, 2, 3 gives two arrays.
    lumivex::ImageParameters params;
    params.set("brightness", ScalarOrArray(brightness, scalar));
    params.set("contrast", ScalarOrArray(contrast, scalar));
    auto record = lumivex::make_unary_history_committer(this, "brightness_adjustment", source, params, context);

    const lv::Rect r = lv::ProcessingRect(*this, context);
    // PlaneLines reports one step per line and plane, hence this total; the max keeps a rectangle
    // of negative height from making it negative.
    ShowProgressInit(progress, 6115, std::max(r.Height(), 0) * GetPlanes());
    const bool kernel = lv::WholePlanes(*this, *source);
    // Matters only when the kernel cannot be used. The fallback inside KernelOrLines runs its rows
    // serially.
    const bool parallel = lv::ParallelRows();
    const float a = float(average);
    for (int p = 0; p < GetPlanes(); ++p) {
        // The display scale is that of the destination's levels, not the source's.
        const float m = float(GetLevelMin(p));
        const float range = float(GetLevelRange(p));
        const float toDisplay = float(255.0 / double(range));
        const float fromDisplay = float(double(range) / 255.0);
        const float b = brightness[p], c = contrast[p];
        // Contrast is given in 256ths: 128 adds half of the distance from the average. On the
        // display scale, v = 100 with average 80, brightness 10 and contrast 128 becomes 10 + 10 +
        // 100 = 120.
        const float c256 = c * 0.00390625f;
        auto rows = [&](float* d, const float* s, int n) {
            // Nothing to adjust, so the values are copied bit for bit instead of being rounded on
            // the way to the display scale and back. In place there is nothing to copy.
            if (b == 0.0f && c == 0.0f) {
                if (d != s) std::memmove(d, s, std::size_t(n) * sizeof(float));
                return;
            }
#pragma omp simd
            for (int i = 0; i < n; ++i) {
                const float v = (s[i] - m) * toDisplay;
                d[i] = ((v - a) * c256 + b + v) * fromDisplay + m;
            }
        };
        if (kernel)
            lv::KernelOrLines(
                *this, *source, p, r,
                [&](halide_buffer_t* in, halide_buffer_t* out) {
                    return lumivex::kernels::bright_float(in, m, range, a, b, c, out);
                },
                rows);
        else
            lv::PlaneLines(*this, *source, p, r, parallel, rows);
    }
    ShowProgressEnd();
    // Reached only when all planes are done; an exception on the way leaves the record
    // uncommitted.
    record.commit();
}

// --- Cut-off ---

void CImgCutOff::Do(CZylImage* source, float min, float max, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lv::SourceUsable(*this, source)) return;
    lumivex::ImageParameters params;
    params.set("min", min);
    params.set("max", max);
    auto record = lumivex::make_unary_history_committer(this, "cutoff", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    ShowProgressInit(progress, 6198, std::max(r.Height(), 0) * GetPlanes());
    for (int p = 0; p < GetPlanes(); ++p) {
        // The thresholds are the source's levels, while min and max are the stored values written
        // in place of what lies at or beyond them.
        const float lo = float(source->GetLevelMin(p)), hi = float(source->GetLevelMax(p));
        lv::PlaneLines(*this, *source, p, r, false, [&](float* d, const float* s, int n) {
            for (int i = 0; i < n; ++i) {
                const float v = s[i];
                // With levels 100 to 1000, min 0 and max 5000, a pixel of 100 becomes 0, 1000
                // becomes 5000 and 500 stays. A NaN fails both tests and passes through.
                d[i] = v <= lo ? min : v >= hi ? max : v;
            }
        });
    }
    if (progress) ShowProgressEnd();
    record.commit();
}

// --- Inversion ---

void CImgInvert::Do(CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lv::SourceUsable(*this, source)) return;
    const lumivex::ImageParameters params;
    auto record = lumivex::make_unary_history_committer(this, "invert", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    ShowProgressInit(progress, 6124, std::max(r.Height(), 0) * GetPlanes());
    const bool kernel = lv::WholePlanes(*this, *source);
    const bool parallel = lv::ParallelRows();
    for (int p = 0; p < GetPlanes(); ++p) {
        // Input is measured against the source's levels and output placed in the destination's, so
        // the two images may have different windows.
        const float inMin = float(source->GetLevelMin(p)), inRange = float(source->GetLevelRange(p));
        const float outMin = float(GetLevelMin(p)), outRange = float(GetLevelRange(p));
        const float inScale = 1.0f / inRange;
        auto rows = [&](float* d, const float* s, int n) {
#pragma omp simd
            // With both windows at 0 to 1000, a pixel of 250 becomes 750. Nothing is clipped: 1200
            // becomes about -200, so detail outside the window survives.
            for (int i = 0; i < n; ++i)
                d[i] = (255.0f - (s[i] - inMin) * inScale * 255.0f) * 0.003921569f * outRange + outMin;
        };
        if (kernel)
            lv::KernelOrLines(
                *this, *source, p, r,
                [&](halide_buffer_t* in, halide_buffer_t* out) {
                    return lumivex::kernels::invert_float(in, inMin, inRange, outMin, outRange, out);
                },
                rows);
        else
            lv::PlaneLines(*this, *source, p, r, parallel, rows);
    }
    ShowProgressEnd();
    record.commit();
}

// --- Correction curve ---

namespace {

// The whole destination cut by the rectangle; false when empty.
bool CurveRect(const CZylImage& dst, const CRect* rect, lv::Rect& r) {
    // A null rectangle means the whole image. One that lies outside leaves its edges crossed or
    // equal, which counts as empty.
    r = {0, 0, dst.GetWidth(), dst.GetHeight()};
    if (rect) {
        r.left = std::max(r.left, rect->left), r.top = std::max(r.top, rect->top);
        r.right = std::min(r.right, rect->right), r.bottom = std::min(r.bottom, rect->bottom);
    }
    return !r.Empty();
}

// Bends the values between lo and hi, both given as stored values, and copies the rest. The ends
// of the interval map to themselves, so the curve joins the copied part without a step.
void CurvePlane(CZylImage& dst, const CZylImage& src, int p, const lv::Rect& r, double power, double lo, double hi) {
    const double w = hi - lo;
    lv::PlaneLines(dst, src, p, r, false, [&](float* d, const float* s, int n) {
        for (int i = 0; i < n; ++i) {
            const double v = s[i];
            // The strict bounds also protect the division: with lo equal to hi no value gets in,
            // so w = 0 is never used. A NaN is copied.
            if (lo < v && v < hi) {
                const double u = (v - lo) / w;
                // A power of 1 changes nothing and larger ones brighten: power 2 turns u = 0.5
                // into the root of 0.75, about 0.866, so 500 in an interval of 0 to 1000 becomes
                // about 866.
                d[i] = float(std::pow(1.0 - std::pow(1.0 - u, power), 1.0 / power) * w + lo);
            } else {
                d[i] = float(v);
            }
        }
    });
}

}  // namespace

// Here low and high are on the 0 to 255 display scale and are converted with the source's levels
// plane by plane: 51 with minimum 100 and range 1000 is the stored value 300.
int CImgCorrectCurve::Do(double power, double low, double high, CZylImage* source, const CRect* rect, int progress) {
    // NaN bounds or power fail these tests too.
    if (!(power > 0.0) || !std::isfinite(power) || !(low <= high) || !lv::SourceUsable(*this, source)) return 0;
    lv::Rect r;
    if (!CurveRect(*this, rect, r)) return 0;
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    ShowProgressInit(progress, 6203, planes * GetHeight());
    for (int p = 0; p < planes; ++p) {
        const double m = source->GetLevelMin(p), range = source->GetLevelRange(p);
        CurvePlane(*this, *source, p, r, power, low / 255.0 * range + m, high / 255.0 * range + m);
    }
    ShowProgressEnd();
    return 1;
}

// The form for one plane takes low and high as stored values and does not convert them, so the
// same numbers mean something different in the two overloads.
int CImgCorrectCurve::Do(double power, double low, double high, int plane, CZylImage* source, const CRect* rect,
                         int progress) {
    if (!(power > 0.0) || !std::isfinite(power) || !(low <= high) || !lv::SourceUsable(*this, source)) return 0;
    // The plane must exist in both images. Each return of 0 here comes before the first pixel is
    // written.
    if (plane < 0 || plane >= std::min(GetPlanes(), source->GetPlanes())) return 0;
    lv::Rect r;
    if (!CurveRect(*this, rect, r)) return 0;
    ShowProgressInit(progress, 6203, GetHeight());
    CurvePlane(*this, *source, plane, r, power, low, high);
    ShowProgressEnd();
    return 1;
}
