// Arithmetic with a constant on the stored values, in three forms that give
// the same pixels (division: a product with the reciprocal in the kernel and
// parallel forms, a true quotient serially, within one rounding).
#include "LevelFrame.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/Kernels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace lv = lumivex::img::levels;
using Op = CImgCalculation::Operator;

namespace {

constexpr int kCaption = 6109;

// No arithmetic is done for a zero divisor or an unknown operator: the
// source is copied, on every form, so the result never depends on the form.
bool CopiesOnly(Op method, double value) {
    return (method == CImgCalculation::DIV && value == 0.0) || method < CImgCalculation::ADD ||
           method > CImgCalculation::DIV;
}

void Serial(CZylImage& dst, float c, Op method, int cut_zero, const CZylImage& src, const lv::Rect& r) {
    const bool copy = CopiesOnly(method, double(c));
    for (int p = 0; p < dst.GetPlanes(); ++p) {
        const lv::PlaneRows drows(dst, p, true), srows(src, p);
        for (int y = r.top; y < r.bottom; ++y) {
            std::optional<lv::HeldRow> dh, sh;
            float* d = drows.Row(r.left, y, dh);
            const float* s = srows.Row(r.left, y, sh);
            const int n = r.Width();
            if (copy) {
                if (d != s) std::memmove(d, s, std::size_t(n) * sizeof(float));
            } else {
                switch (method) {
                    case CImgCalculation::ADD:
                        for (int i = 0; i < n; ++i) d[i] = s[i] + c;
                        break;
                    case CImgCalculation::SUB:
                        if (cut_zero)
                            for (int i = 0; i < n; ++i) d[i] = std::max(s[i] - c, 0.0f);
                        else
                            for (int i = 0; i < n; ++i) d[i] = s[i] - c;
                        break;
                    case CImgCalculation::MUL:
                        for (int i = 0; i < n; ++i) d[i] = s[i] * c;
                        break;
                    default:
                        for (int i = 0; i < n; ++i) d[i] = s[i] / c;
                        break;
                }
            }
            (void)dst.ShowProgress(1);  // the operation always runs to its end
        }
    }
}

// One line: single pixels up to a multiple of 4, then four lanes, then the
// rest.
template <class F>
inline void Lanes(float* d, const float* s, int left, int right, F f) {
    int x = left;
    for (; x < right && (x & 3) != 0; ++x) d[x - left] = f(s[x - left]);
    for (; x + 4 <= right; x += 4) {
        float* dd = d + (x - left);
        const float* ss = s + (x - left);
#pragma omp simd
        for (int k = 0; k < 4; ++k) dd[k] = f(ss[k]);
    }
    for (; x < right; ++x) d[x - left] = f(s[x - left]);
}

template <class F>
void ParallelPlane(CZylImage& dst, const CZylImage& src, int p, const lv::Rect& r, F f) {
    const lv::PlaneRows drows(dst, p, true), srows(src, p);
    lv::LineErrors errors;
#pragma omp parallel for schedule(static)
    for (int y = r.top; y < r.bottom; ++y) {
        errors.Run([&] {
            std::optional<lv::HeldRow> dh, sh;
            float* d = drows.Row(r.left, y, dh);
            const float* s = srows.Row(r.left, y, sh);
            Lanes(d, s, r.left, r.right, f);
            (void)dst.ShowProgress(1);  // the operation always runs to its end
        });
    }
    errors.Rethrow();
}

void Parallel(CZylImage& dst, float c, Op method, int cut_zero, const CZylImage& src, const lv::Rect& r) {
    for (int p = 0; p < dst.GetPlanes(); ++p) {
        switch (method) {
            case CImgCalculation::ADD: ParallelPlane(dst, src, p, r, [c](float v) { return v + c; }); break;
            case CImgCalculation::SUB:
                if (cut_zero)
                    ParallelPlane(dst, src, p, r, [c](float v) { return std::max(v - c, 0.0f); });
                else
                    ParallelPlane(dst, src, p, r, [c](float v) { return v - c; });
                break;
            case CImgCalculation::MUL: ParallelPlane(dst, src, p, r, [c](float v) { return v * c; }); break;
            default: break;
        }
    }
}

// False when a kernel failed on some plane (that plane then needs a line
// form; the others are done).
bool Kernel(CZylImage& dst, float c, Op method, int cut_zero, const CZylImage& src, const lv::Rect& r,
            std::vector<int>& failed) {
    using KernelFn = int (*)(halide_buffer_t*, float, halide_buffer_t*);
    KernelFn fn = nullptr;
    switch (method) {
        case CImgCalculation::ADD: fn = lumivex::kernels::add_scalar_float; break;
        case CImgCalculation::SUB:
            fn = cut_zero ? lumivex::kernels::sub0_scalar_float : lumivex::kernels::sub_scalar_float;
            break;
        default: fn = lumivex::kernels::mul_scalar_float; break;
    }
    for (int p = 0; p < dst.GetPlanes(); ++p) {
        const bool ok = lv::RunPlaneKernel(src, dst, p, r,
                                           [&](halide_buffer_t* in, halide_buffer_t* out) { return fn(in, c, out); });
        if (!ok) failed.push_back(p);
    }
    return failed.empty();
}

}  // namespace

void CImgCalculation::Do(double value, Operator method, int cut_zero, CZylImage* source,
                         lumivex::ImageProcExecuteContext* context, int progress) {
    Run(*this, value, method, cut_zero, source, context, progress);
}

void CImgCalculation::Run(CZylImage& dst, double value, Operator method, int cut_zero, CZylImage* source,
                          lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lv::SourceUsable(dst, source)) return;
    lumivex::ImageParameters params;
    params.set("value", value);
    params.set("method", method);
    params.set("cut_zero", cut_zero != 0);
    auto record = lumivex::make_unary_history_committer(&dst, "arithmetic_calculation", source, params, context);

    const lv::Rect r = lv::ProcessingRect(dst, context);
    dst.ShowProgressInit(progress, kCaption, std::max(r.Height(), 0) * dst.GetPlanes());
    const bool large = r.Width() >= 64 && r.Height() >= 32;
    const bool copyOnly = CopiesOnly(method, value);
    // Division multiplies by the reciprocal, rounded once to float, in the
    // kernel and parallel forms.
    const float c = float(value);
    const float k = method == DIV && !copyOnly ? float(1.0 / value) : c;

    bool done = false;
    if (!copyOnly && large && lv::WholePlanes(dst, *source) && (source != &dst || dst.GetWidth() % 8 != 0)) {
        std::unique_ptr<CZylImage> clone;
        const CZylImage* from = source;
        if (source == &dst) {
            clone = dst.Clone();
            from = clone && !clone->IsEmpty() ? clone.get() : nullptr;
        }
        // Without a copy to read, the serial form runs instead.
        if (from) {
            std::vector<int> failed;
            done = Kernel(dst, k, method, cut_zero, *from, r, failed);
            if (!done && failed.size() < std::size_t(dst.GetPlanes())) {
                // Redo every plane serially from the copy: one form for the
                // whole result.
                Serial(dst, c, method, cut_zero, *from, r);
                done = true;
            }
        }
    }
    if (!done && !copyOnly && large && lv::ParallelRows() && source->GetWidth() % 8 == 0 && dst.GetWidth() % 8 == 0) {
        Parallel(dst, k, method == DIV ? MUL : method, cut_zero, *source, r);
        done = true;
    }
    if (!done) Serial(dst, c, method, cut_zero, *source, r);
    dst.ShowProgressEnd();
    record.commit();
}
