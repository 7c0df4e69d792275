// The many-frame stacker: the band store, the storing of one frame and the
// combining rules.
#include "qorimg/ImgMedianComposit.h"

#include "qorimg/GeometryKernels.h"
#include "qorimg/ResampleKernels.h"
#include "qorimg/ZylColor.h"
#include "qorsys/QorSys.h"

#include <HalideRuntime.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A two-dimensional buffer over caller memory from (0, 0).
class Plane2D {
public:
    Plane2D(const void* host, halide_type_t type, int width, int lines, int stride = 0) {
        dim_[0] = halide_dimension_t(0, width, 1);
        dim_[1] = halide_dimension_t(0, lines, stride ? stride : width);
        buf_.host = static_cast<std::uint8_t*>(const_cast<void*>(host));
        buf_.type = type;
        buf_.dimensions = 2;
        buf_.dim = dim_;
    }
    Plane2D(const Plane2D&) = delete;
    Plane2D& operator=(const Plane2D&) = delete;
    halide_buffer_t* get() { return &buf_; }

private:
    halide_dimension_t dim_[2];
    halide_buffer_t buf_{};
};

const halide_type_t kFloat(halide_type_float, 32);
const halide_type_t kInt32(halide_type_int, 32);

bool IsWhole(double v) { return v - std::trunc(v) == 0.0; }

// Sorts m values ascending in place. A pixel's sample is as small as the
// frame count: up to a few dozen values an insertion sort beats the
// library's quicksort, and both give the same ascending order.
inline void SortSample(float* v, int m) {
    if (m > 48) {
        QuickSort(v, 0, m - 1);
        return;
    }
    for (int i = 1; i < m; ++i) {
        const float x = v[i];
        int j = i - 1;
        while (j >= 0 && v[j] > x) v[j + 1] = v[j], --j;
        v[j + 1] = x;
    }
}

// The median of m values, sorted in place.
inline float Median(float* v, int m) {
    if (m == 0) return 0.0f;
    if (m == 1) return v[0];
    SortSample(v, m);
    if (m % 2) return v[m / 2];
    return (v[m / 2 - 1] + v[m / 2]) * 0.5f;
}

// The one-pass sigma rule on m values whose running double sum is `sum`.
inline float Sigma(float* v, int m, double sum, double k, bool keepOnly) {
    if (m == 0) return 0.0f;
    if (m == 1) return v[0];
    SortSample(v, m);
    const double t = (m % 2) ? v[m / 2] : double((v[m / 2 - 1] + v[m / 2]) * 0.5f);
    const double mean = sum / m;
    double dev = 0.0;
    for (int i = 0; i < m; ++i) {
        const double d = double(v[i]) - mean;
        dev += d * d;
    }
    const double sigma = std::sqrt(dev / m);
    const double lo = t - k * sigma, hi = t + k * sigma;
    int kept = 0;
    double s = 0.0;
    for (int i = 0; i < m; ++i)
        if (double(v[i]) >= lo && double(v[i]) <= hi) ++kept, s += v[i];
    if (kept == 0) kept = 1, s = t;
    if (keepOnly) return float(s / kept);
    return float((s + t * (m - kept)) / m);
}

// --- Eight pixels at once ---
//
// A band's pixel is typically covered by every frame, so eight neighbouring
// pixels have samples of the same size. Their values are then sorted
// together, lane by lane, by a fixed network of compare-exchange steps
// (min and max of two vectors), which costs a fraction of eight insertion
// sorts and never branches on the data. Every later step repeats the
// scalar rule's operations in the same order and precision, without fused
// multiply-adds, so each lane gives the scalar rule's bits. A sorted sample
// differs from the scalar sort's only where values compare equal without
// being the same bits (+0 and -0) or do not compare at all (NaN); groups
// holding either, or a pixel some frame does not cover, take the scalar
// rule.

enum class LaneRule { Median, Sigma, SigmaKeep, SigmaNormalised };

// Frame counts the network handles; larger samples take the scalar rule.
constexpr int kMaxLanes = 64;

// The compare-exchange pairs (low wire first) of Batcher's odd-even merge
// sort on n wires.
std::vector<std::pair<int, int>> SortNetwork(int n) {
    std::vector<std::pair<int, int>> pairs;
    for (int p = 1; p < n; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < n; j += 2 * k)
                for (int i = 0; i < std::min(k, n - j - k); ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) pairs.emplace_back(i + j, i + j + k);
    return pairs;
}

// How a slot's values are normalised to the reference in one plane.
struct LaneNormal {
    int kind = 0;  // 0 unchanged, 1 the reference location, 2 affine
    double location = 0, ratio = 1, reference = 0;
};

struct LaneJob {
    LaneRule rule = LaneRule::Median;
    double factor = 0;
    int n = 0;
    const float* const* values = nullptr;
    const int* const* flags = nullptr;
    const LaneNormal* normal = nullptr;  // one per slot, SigmaNormalised only
    const std::pair<int, int>* network = nullptr;
    std::size_t steps = 0;
};

__attribute__((target("avx2"))) inline void ToDouble(__m256 v, __m256d& lo, __m256d& hi) {
    lo = _mm256_cvtps_pd(_mm256_castps256_ps128(v));
    hi = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}

// The rule on the eight pixels from element e of every slot, into out[0..7];
// false, with nothing written, when the group must take the scalar rule.
__attribute__((target("avx2"))) bool Lanes8(const LaneJob& job, std::size_t e, float* out) {
    const int n = job.n;
    __m256 v[kMaxLanes];
    __m256d sumLo = _mm256_setzero_pd(), sumHi = _mm256_setzero_pd();
    const __m256 zero = _mm256_setzero_ps();
    __m256i uncovered = _mm256_setzero_si256();
    __m256 unordered = zero;
    const bool sigma = job.rule != LaneRule::Median;
    for (int k = 0; k < n; ++k) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.flags[k] + e));
        uncovered = _mm256_or_si256(uncovered, _mm256_cmpeq_epi32(f, _mm256_setzero_si256()));
        __m256 x = _mm256_loadu_ps(job.values[k] + e);
        if (sigma) {
            __m256d lo, hi;
            ToDouble(x, lo, hi);
            if (job.rule == LaneRule::SigmaNormalised) {
                const LaneNormal& nm = job.normal[k];
                if (nm.kind == 1) {
                    lo = hi = _mm256_set1_pd(nm.reference);
                } else if (nm.kind == 2) {
                    const __m256d l = _mm256_set1_pd(nm.location), r = _mm256_set1_pd(nm.ratio),
                                  ref = _mm256_set1_pd(nm.reference);
                    lo = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(lo, l), r), ref);
                    hi = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(hi, l), r), ref);
                }
                if (nm.kind != 0)
                    x = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
            }
            sumLo = _mm256_add_pd(sumLo, lo);
            sumHi = _mm256_add_pd(sumHi, hi);
        }
        unordered = _mm256_or_ps(unordered, _mm256_cmp_ps(x, zero, _CMP_EQ_UQ));
        v[k] = x;
    }
    if (!_mm256_testz_si256(uncovered, uncovered) || _mm256_movemask_ps(unordered) != 0) return false;

    for (std::size_t i = 0; i < job.steps; ++i) {
        const int a = job.network[i].first, b = job.network[i].second;
        const __m256 lo = _mm256_min_ps(v[a], v[b]);
        v[b] = _mm256_max_ps(v[a], v[b]);
        v[a] = lo;
    }
    const __m256 median =
        (n % 2) ? v[n / 2] : _mm256_mul_ps(_mm256_add_ps(v[n / 2 - 1], v[n / 2]), _mm256_set1_ps(0.5f));
    if (!sigma) {
        _mm256_storeu_ps(out, median);
        return true;
    }

    // Each half of the lanes in double, as the scalar rule takes them.
    const __m256d m = _mm256_set1_pd(double(n)), k = _mm256_set1_pd(job.factor);
    __m256d half[2][2];  // [half][0 = t, 1 = sum]
    ToDouble(median, half[0][0], half[1][0]);
    half[0][1] = sumLo;
    half[1][1] = sumHi;
    __m128 result[2];
    for (int h = 0; h < 2; ++h) {
        const __m256d t = half[h][0];
        const __m256d mean = _mm256_div_pd(half[h][1], m);
        __m256d dev = _mm256_setzero_pd();
        for (int i = 0; i < n; ++i) {
            const __m256d d =
                _mm256_sub_pd(_mm256_cvtps_pd(h ? _mm256_extractf128_ps(v[i], 1) : _mm256_castps256_ps128(v[i])), mean);
            dev = _mm256_add_pd(dev, _mm256_mul_pd(d, d));
        }
        const __m256d sd = _mm256_sqrt_pd(_mm256_div_pd(dev, m));
        const __m256d lo = _mm256_sub_pd(t, _mm256_mul_pd(k, sd)), hi = _mm256_add_pd(t, _mm256_mul_pd(k, sd));
        __m256d kept = _mm256_setzero_pd(), s = _mm256_setzero_pd();
        const __m256d one = _mm256_set1_pd(1.0);
        for (int i = 0; i < n; ++i) {
            const __m256d x = _mm256_cvtps_pd(h ? _mm256_extractf128_ps(v[i], 1) : _mm256_castps256_ps128(v[i]));
            const __m256d in = _mm256_and_pd(_mm256_cmp_pd(x, lo, _CMP_GE_OQ), _mm256_cmp_pd(x, hi, _CMP_LE_OQ));
            kept = _mm256_blendv_pd(kept, _mm256_add_pd(kept, one), in);
            s = _mm256_blendv_pd(s, _mm256_add_pd(s, x), in);
        }
        const __m256d none = _mm256_cmp_pd(kept, _mm256_setzero_pd(), _CMP_EQ_OQ);
        kept = _mm256_blendv_pd(kept, one, none);
        s = _mm256_blendv_pd(s, t, none);
        const __m256d r = job.rule == LaneRule::SigmaKeep
                              ? _mm256_div_pd(s, kept)
                              : _mm256_div_pd(_mm256_add_pd(s, _mm256_mul_pd(t, _mm256_sub_pd(m, kept))), m);
        result[h] = _mm256_cvtpd_ps(r);
    }
    _mm256_storeu_ps(out, _mm256_insertf128_ps(_mm256_castps128_ps256(result[0]), result[1], 1));
    return true;
}

// A whole-pixel placement of one plane into its run of the band store:
// line y, column x of the run takes the frame at (x - sx, y - sy) with flag
// 1, or 0 with flag 0 where that lies outside the frame (the rule of the
// translation pipelines, whose results these are bit for bit). Lines
// y0 .. y1 - 1 of the run.
void StoreWholeShiftLines(const float* plane, int fw, int fh, int sx, int sy, float* run, int* flags, int W,
                          std::size_t step, int y0, int y1) {
    // Coordinates in 64 bits: no shift overflows them.
    const std::int64_t x0 = std::clamp<std::int64_t>(std::int64_t(sx), 0, W);
    const std::int64_t x1 = std::clamp<std::int64_t>(std::int64_t(sx) + fw, x0, W);
    for (int y = y0; y < y1; ++y) {
        float* v = run + std::size_t(y) * step;
        int* f = flags + std::size_t(y) * step;
        const std::int64_t row = std::int64_t(y) - sy;
        if (row < 0 || row >= fh || x0 == x1) {
            std::fill(v, v + W, 0.0f);
            std::fill(f, f + W, 0);
            continue;
        }
        const float* src = plane + std::size_t(row) * std::size_t(fw);
        std::fill(v, v + x0, 0.0f);
        std::fill(f, f + x0, 0);
        std::memcpy(v + x0, src + (x0 - sx), std::size_t(x1 - x0) * sizeof(float));
        std::fill(f + x0, f + x1, 1);
        std::fill(v + x1, v + W, 0.0f);
        std::fill(f + x1, f + W, 0);
    }
}

bool HasLanes8() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace

CImgMedianComposit::CImgMedianComposit(CZylImage* templ, int kind) : m_pTemplate(templ) {
    switch (kind) {
        case 1: m_nCaptionId = 6186; break;
        case 2: m_nCaptionId = 6188; break;
        case 3: m_nCaptionId = 6189; break;
        default: m_nCaptionId = 6141; break;
    }
    if (m_pTemplate) m_pTemplate->ShowProgressInit(m_nCaptionId);
}

CImgMedianComposit::~CImgMedianComposit() {
    if (m_pTemplate) m_pTemplate->ShowProgressEnd();
}

void CImgMedianComposit::AddNormalizeParam(const double* location, const double* scale) {
    SNormalizeItem item;
    for (int p = 0; p < 3; ++p) item.location[p] = location[p], item.scale[p] = scale[p];
    m_Items.push_back(item);
}

void CImgMedianComposit::SetRefNormalizeParam(const double* location, const double* scale) {
    for (int p = 0; p < 3; ++p) m_RefLocation[p] = location[p], m_RefScale[p] = scale[p];
}

int CImgMedianComposit::AllocateStoreBuffer(CZylImage* image, int frames, int band_lines) {
    if (!image || frames < 0 || band_lines < 0) return 0;
    const std::size_t n = m_Store.size();
    const std::size_t size =
        std::size_t(image->GetPlanes()) * std::size_t(image->GetWidth()) * (std::size_t(band_lines) + 1);
    if (size > std::size_t(std::numeric_limits<int>::max())) return 0;
    try {
        if (n < std::size_t(frames)) m_Store.resize(std::size_t(frames));
        for (std::size_t k = 0; k < m_Store.size(); ++k) {
            // Kept slots large enough stay; a smaller one could not hold the
            // new band.
            if (k < n && m_Store[k] && std::size_t(m_Store[k]->GetLength()) >= size) continue;
            m_Store[k] = std::make_unique<CLineData>(int(size));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void CImgMedianComposit::DeallocateStoreBuffer() { m_Store.clear(); }

int CImgMedianComposit::Store(int index, CZylImage* frame, int first, int last, double dx, double dy, double angle,
                              int use_std_centre, int add_offsets, const float* offsets, CInterp::Method method) {
    if (!m_pTemplate || !frame || !frame->GetVmImage() || index < 0 || index >= int(m_Store.size())) return 0;
    CLineData* slot = m_Store[std::size_t(index)].get();
    const int W = m_pTemplate->GetWidth(), P = m_pTemplate->GetPlanes(), L = last - first + 1;
    if (!slot || L <= 0 || W <= 0 || P <= 0) return 0;
    const std::size_t band = std::size_t(L) * std::size_t(P) * std::size_t(W);
    if (band > std::size_t(slot->GetLength())) return 0;
    float* values = slot->Values();
    int* flags = slot->Flags();
    const int fw = frame->GetWidth(), fh = frame->GetHeight(), fp = frame->GetPlanes();
    if (fw <= 0 || fh <= 0 || fp <= 0) return 0;

    const bool rotation = angle != 0.0;
    const bool fractional = !rotation && (!IsWhole(dx) || !IsWhole(dy));
    const double theta = angle * kPi / 180.0;
    const double sn = std::sin(theta), cs = std::cos(theta);

    bool stored = false;
    if (frame->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize) {
        stored = true;
        for (int p = 0; p < P && stored; ++p) {
            CVmImage::AutoReleaseHandle pin = frame->ScopedHandle();
            const float* plane = nullptr;
            try {
                plane = frame->GetImageAdr(0, 0, std::min(p, fp - 1), CZylImage::ModeReadLock, pin);
            } catch (const std::exception&) {
                plane = nullptr;
            }
            if (!plane) {
                stored = false;
                break;
            }
            // Plane p's run of every band line, written by the pipelines in
            // place: the lines of the run lie P x W elements apart.
            float* run = values + std::size_t(p) * W;
            Plane2D in(plane, kFloat, fw, fh), out(run, kFloat, W, L, P * W);
            Plane2D outMask(flags + std::size_t(p) * W, kInt32, W, L, P * W);
            int rv = 0, rm = 0;
            bool sampled = true;
            if (!rotation && !fractional) {
                const int sx = int(std::floor(dx)), sy = int(std::floor(dy)) - first;
                // A copy, on this thread: many frames' copies go together
                // through StoreFrames.
                StoreWholeShiftLines(plane, fw, fh, sx, sy, run, flags + std::size_t(p) * W, W, std::size_t(P) * W, 0,
                                     L);
            } else if (fractional) {
                const float sx = float(dx), sy = float(dy) - float(first);
                using K = int (*)(halide_buffer_t*, float, float, float, halide_buffer_t*);
                K k = nullptr;
                switch (method) {
                    case CInterp::BILINEAR: k = lumivex::kernels::translate_floatshift_bilinear_float; break;
                    case CInterp::BICUBIC: k = lumivex::kernels::translate_floatshift_bicubic_float; break;
                    case CInterp::LANCZOS2: k = lumivex::kernels::translate_floatshift_lanczos2_float; break;
                    case CInterp::LANCZOS3: k = lumivex::kernels::translate_floatshift_lanczos3_float; break;
                    case CInterp::NEAREST: k = lumivex::kernels::translate_floatshift_nearest_float; break;
                    default: break;
                }
                sampled = k != nullptr;
                if (k) rv = k(in.get(), sx, sy, 0.0f, out.get());
                rm = lumivex::kernels::translate_floatshift_mask(fw, fh, sx, sy, outMask.get());
            } else {
                float cx = float(fw * 0.5), cy = float(fh * 0.5);
                if (use_std_centre) {
                    const CfPoint c = frame->GetStdCtr();
                    cx = float(c.fx), cy = float(c.fy);
                }
                const float sx = -float(dx), sy = float(first) - float(dy);
                using K = int (*)(halide_buffer_t*, float, float, float, float, float, float, float, halide_buffer_t*);
                K k = nullptr;
                switch (method) {
                    case CInterp::BILINEAR: k = lumivex::kernels::rotate_bilinear_float; break;
                    case CInterp::BICUBIC: k = lumivex::kernels::rotate_bicubic_float; break;
                    case CInterp::LANCZOS2: k = lumivex::kernels::rotate_lanczos2_float; break;
                    case CInterp::LANCZOS3: k = lumivex::kernels::rotate_lanczos3_float; break;
                    case CInterp::NEAREST: k = lumivex::kernels::rotate_nearest_float; break;
                    default: break;
                }
                sampled = k != nullptr;
                if (k) rv = k(in.get(), sx, sy, cx, cy, float(cs), float(sn), 0.0f, out.get());
                rm = lumivex::kernels::rotate_mask(fw, fh, sx, sy, cx, cy, float(cs), float(sn), outMask.get());
            }
            if (rv != 0 || rm != 0) {
                stored = false;
                break;
            }
            // A method no pipeline samples by leaves values of 0, never what
            // the slot held from another band.
            if (!sampled)
                for (int y = 0; y < L; ++y)
                    std::fill(run + std::size_t(y) * P * W, run + std::size_t(y) * P * W + W, 0.0f);
        }
    }
    if (!stored) {
        const CInterp::ShiftMethod kind = rotation     ? CInterp::SHIFT_ROTATE
                                          : fractional ? CInterp::SHIFT_FLOAT
                                                       : CInterp::SHIFT_INT;
        CInterp interp(method);
        const double x0 = -dx, x1 = (W - 1) - dx;
        interp.SetBParam(kind, frame, x0, x1, 0, 0.0f, P, sn, cs, 1.0, use_std_centre);
        // The interpolator fetches floor(x1) - floor(x0) + 1 columns, which
        // rounding of large shifts can make other than W.
        const int m = int(std::floor(x1)) - int(std::floor(x0)) + 1;
        std::vector<float> lineValues;
        std::vector<int> lineFlags;
        if (m != W) lineValues.resize(std::size_t(std::max(m, 0)) * P), lineFlags.resize(lineValues.size());
        for (int y = first; y <= last; ++y) {
            float* v = values + std::size_t(y - first) * P * W;
            int* f = flags + std::size_t(y - first) * P * W;
            if (m == W) {
                interp.GetBLineMed(y - dy, v, f);
                continue;
            }
            std::fill(v, v + std::size_t(P) * W, 0.0f);
            std::fill(f, f + std::size_t(P) * W, 0);
            if (m <= 0) continue;
            interp.GetBLineMed(y - dy, lineValues.data(), lineFlags.data());
            for (int p = 0; p < P; ++p)
                for (int x = 0; x < std::min(m, W); ++x)
                    v[std::size_t(p) * W + x] = lineValues[std::size_t(p) * m + x],
                                           f[std::size_t(p) * W + x] = lineFlags[std::size_t(p) * m + x];
        }
    }
    if (add_offsets && offsets) {
        for (int y = 0; y < L; ++y)
            for (int p = 0; p < P; ++p) {
                float* v = values + (std::size_t(y) * P + p) * W;
                for (int x = 0; x < W; ++x) v[x] += offsets[p];
            }
    }
    return 1;
}

int CImgMedianComposit::StoreFrames(const std::vector<SStoreRequest>& requests, int first, int last,
                                    CInterp::Method method) {
    if (!m_pTemplate) return 0;
    const int W = m_pTemplate->GetWidth(), P = m_pTemplate->GetPlanes(), L = last - first + 1;
    // The copies: whole-pixel placements of frames in plane blocks into
    // distinct slots that hold the band. Anything else is stored by Store,
    // in request order.
    struct Copy {
        const float* plane;
        int fw, fh, sx, sy;
        float* run;
        int* flags;
    };
    std::vector<Copy> copies;
    std::vector<CVmImage::AutoReleaseHandle> pins;
    std::vector<char> used(m_Store.size(), 0);
    std::vector<const SStoreRequest*> others;
    pins.reserve(requests.size() * std::size_t(std::max(P, 0)));
    const std::size_t band = L > 0 && W > 0 && P > 0 ? std::size_t(L) * std::size_t(P) * std::size_t(W) : 0;
    for (const SStoreRequest& r : requests) {
        const bool slotted = r.index >= 0 && r.index < int(m_Store.size()) && m_Store[std::size_t(r.index)] &&
                             !used[std::size_t(r.index)];
        CZylImage* f = r.frame;
        const bool copied = slotted && band > 0 && f && f->GetVmImage() && r.angle == 0.0 && IsWhole(r.dx) &&
                            IsWhole(r.dy) && f->GetWidth() > 0 && f->GetHeight() > 0 && f->GetPlanes() > 0 &&
                            f->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize &&
                            band <= std::size_t(m_Store[std::size_t(r.index)]->GetLength());
        if (slotted) used[std::size_t(r.index)] = 1;
        if (!copied) {
            others.push_back(&r);
            continue;
        }
        CLineData* slot = m_Store[std::size_t(r.index)].get();
        const std::size_t mark = copies.size();
        for (int p = 0; p < P; ++p) {
            pins.push_back(f->ScopedHandle());
            const float* plane = nullptr;
            try {
                plane = f->GetImageAdr(0, 0, std::min(p, f->GetPlanes() - 1), CZylImage::ModeReadLock, pins.back());
            } catch (const std::exception&) {
                plane = nullptr;
            }
            if (!plane) break;
            copies.push_back({plane, f->GetWidth(), f->GetHeight(), int(std::floor(r.dx)),
                              int(std::floor(r.dy)) - first, slot->Values() + std::size_t(p) * W,
                              slot->Flags() + std::size_t(p) * W});
        }
        // A frame whose planes cannot all be had goes through Store, as
        // alone.
        if (copies.size() - mark != std::size_t(P)) copies.resize(mark), others.push_back(&r);
    }
    // Pieces of a few lines, so that every thread has work whatever the
    // frame count, handed out as threads come free: a thread the system
    // keeps waiting holds up no piece of the others.
    const int piece = 8;
    const int pieces = (L + piece - 1) / piece;
    const std::int64_t jobs = std::int64_t(copies.size()) * std::max(pieces, 0);
    const int threads = int(std::max<std::int64_t>(1, std::min<std::int64_t>(CParallel::GetMaxThreads(), jobs)));
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (threads > 1)
    for (std::int64_t i = 0; i < jobs; ++i) {
        const Copy& c = copies[std::size_t(i / pieces)];
        const int y0 = int(i % pieces) * piece;
        StoreWholeShiftLines(c.plane, c.fw, c.fh, c.sx, c.sy, c.run, c.flags, W, std::size_t(P) * W, y0,
                             std::min(y0 + piece, L));
    }
    pins.clear();
    int ok = 1;
    for (const SStoreRequest* r : others)
        if (!Store(r->index, r->frame, first, last, r->dx, r->dy, r->angle, r->use_std_centre, 0, nullptr, method))
            ok = 0;
    return ok;
}

// --- Combining ---

bool CImgMedianComposit::Band(int& first, int& last) const {
    if (!m_pTemplate || !m_pTemplate->GetVmImage() || m_pTemplate->GetBitsPixel() != DataTypeReal32) return false;
    first = std::max(first, 0);
    last = std::min(last, m_pTemplate->GetHeight() - 1);
    return last >= first && m_pTemplate->GetWidth() > 0;
}

void CImgMedianComposit::Progress(int last) {
    m_pTemplate->ShowProgressInit(m_nCaptionId);
    const int h = m_pTemplate->GetHeight();
    (void)m_pTemplate->ShowProgress(h > 0 ? int(std::int64_t(last) * 100 / h) : 100);  // stacking is not cancelled
}

void CImgMedianComposit::Calc(int first, int last) { Combine(Rule::Median, 0.0, first, last, false); }

void CImgMedianComposit::Calc(double factor, int first, int last, int keep_only) {
    Combine(keep_only ? Rule::SigmaKeep : Rule::Sigma, factor, first, last, false);
}

void CImgMedianComposit::MedianCalc(int first, int last) { Combine(Rule::Median, 0.0, first, last, true); }

void CImgMedianComposit::SigmaCalc(double factor, int first, int last) {
    Combine(Rule::SigmaNormalised, factor, first, last, true);
}

void CImgMedianComposit::CalcMax(int first, int last) { Combine(Rule::Max, 0.0, first, last, false); }

void CImgMedianComposit::CalcMin(int first, int last) { Combine(Rule::Min, 0.0, first, last, false); }

void CImgMedianComposit::Combine(Rule rule, double factor, int first, int last, bool parallel) {
    const int requestedLast = last;
    const int firstBand = first;
    if (!Band(first, last)) return;
    const int W = m_pTemplate->GetWidth(), P = m_pTemplate->GetPlanes();
    // Lines are addressed from the band start the store was filled for.
    const std::size_t need = std::size_t(last - firstBand + 1) * P * W;
    int n = int(m_Store.size());
    if (rule == Rule::SigmaNormalised) n = std::min(n, int(m_Items.size()));
    // Slots that cannot hold the band (or hold nothing) contribute nothing.
    std::vector<const float*> vals;
    std::vector<const int*> flgs;
    std::vector<int> items;
    for (int k = 0; k < n; ++k) {
        const CLineData* slot = m_Store[std::size_t(k)].get();
        if (!slot || std::size_t(slot->GetLength()) < need) continue;
        vals.push_back(const_cast<CLineData*>(slot)->Values());
        flgs.push_back(const_cast<CLineData*>(slot)->Flags());
        items.push_back(k);
    }
    const int slots = int(vals.size());

    const auto pixel = [&](std::size_t e, int p, float* sample) -> float {
        int m = 0;
        double sum = 0.0;
        if (rule == Rule::Max || rule == Rule::Min) {
            double best =
                rule == Rule::Max ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();
            for (int k = 0; k < slots; ++k) {
                if (!flgs[k][e]) continue;
                ++m;
                const double v = vals[k][e];
                best = rule == Rule::Max ? std::max(best, v) : std::min(best, v);
            }
            return m ? float(best) : 0.0f;
        }
        for (int k = 0; k < slots; ++k) {
            if (!flgs[k][e]) continue;
            float v = vals[k][e];
            double dv = v;
            if (rule == Rule::SigmaNormalised) {
                const SNormalizeItem& item = m_Items[std::size_t(items[k])];
                const double Lk = item.location[p], Sk = item.scale[p], Lr = m_RefLocation[p], Sr = m_RefScale[p];
                if (Sr < 0 || Sk < 0) {
                } else if (Sr == 0) {
                    dv = Lr;
                } else if (Sk != 0) {
                    dv = (double(v) - Lk) * (Sr / Sk) + Lr;
                }
                v = float(dv);
            }
            sample[m++] = v;
            sum += dv;
        }
        switch (rule) {
            case Rule::Median: return Median(sample, m);
            case Rule::Sigma: return Sigma(sample, m, sum, factor, false);
            case Rule::SigmaKeep: return Sigma(sample, m, sum, factor, true);
            case Rule::SigmaNormalised:
                if (m == 2) return (sample[0] + sample[1]) * 0.5f;
                return Sigma(sample, m, sum, factor, false);
            default: return 0.0f;
        }
    };

    // Eight pixels at once where the rule and the sample size allow it.
    const bool lanes = HasLanes8() && slots >= 3 && slots <= kMaxLanes && rule != Rule::Max && rule != Rule::Min;
    const std::vector<std::pair<int, int>> network = lanes ? SortNetwork(slots) : std::vector<std::pair<int, int>>();
    std::vector<LaneNormal> normal(rule == Rule::SigmaNormalised ? std::size_t(slots) : 0);
    LaneJob job;
    job.rule = rule == Rule::Median      ? LaneRule::Median
               : rule == Rule::Sigma     ? LaneRule::Sigma
               : rule == Rule::SigmaKeep ? LaneRule::SigmaKeep
                                         : LaneRule::SigmaNormalised;
    job.factor = factor;
    job.n = slots;
    job.values = vals.data();
    job.flags = flgs.data();
    job.normal = normal.data();
    job.network = network.data();
    job.steps = network.size();
    const auto planeNormal = [&](int p) {
        for (int k = 0; k < int(normal.size()); ++k) {
            const SNormalizeItem& item = m_Items[std::size_t(items[k])];
            const double Lk = item.location[p], Sk = item.scale[p], Lr = m_RefLocation[p], Sr = m_RefScale[p];
            LaneNormal& nm = normal[std::size_t(k)];
            nm.kind = (Sr < 0 || Sk < 0) ? 0 : Sr == 0 ? 1 : Sk != 0 ? 2 : 0;
            nm.location = Lk, nm.ratio = Sr / Sk, nm.reference = Lr;
        }
    };
    // One line of one plane: groups of eight where they qualify, the scalar
    // rule for the rest.
    const auto line = [&](std::size_t base, int p, float* out, float* sample) {
        int x = 0;
        if (lanes)
            for (; x + 8 <= W; x += 8)
                if (!Lanes8(job, base + x, out + x))
                    for (int i = 0; i < 8; ++i) out[x + i] = pixel(base + x + i, p, sample);
        for (; x < W; ++x) out[x] = pixel(base + x, p, sample);
    };

    const bool contiguous = m_pTemplate->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
    if (parallel && contiguous) {
        const int threads = std::max(1, CParallel::GetMaxThreads());
        std::vector<float> scratch(std::size_t(threads) * std::size_t(std::max(slots, 1)), 0.0f);
        for (int p = 0; p < P; ++p) {
            CVmImage::AutoReleaseHandle pin = m_pTemplate->ScopedHandle();
            float* plane = m_pTemplate->GetImageAdr(0, 0, p, CZylImage::ModeLock, pin);
            planeNormal(p);
            // Lines handed out as threads come free: on a busy machine a
            // thread kept waiting holds up no share of the band.
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
            for (int y = first; y <= last; ++y) {
                float* sample = scratch.data() + std::size_t(CParallel::GetThreadNum()) * std::max(slots, 1);
                line((std::size_t(y - firstBand) * P + p) * W, p, plane + std::size_t(y) * W, sample);
            }
        }
    } else {
        std::vector<float> sample(std::size_t(std::max(slots, 1)));
        for (int y = first; y <= last; ++y)
            for (int p = 0; p < P; ++p) {
                CVmImage::AutoReleaseHandle pin = m_pTemplate->ScopedHandle();
                float* out = m_pTemplate->GetImageAdr(0, y, p, CZylImage::ModeLock, pin);
                planeNormal(p);
                line((std::size_t(y - firstBand) * P + p) * W, p, out, sample.data());
            }
    }
    Progress(requestedLast);
}
