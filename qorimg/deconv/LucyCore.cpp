// The accelerated Richardson-Lucy iteration under a CCD noise model, on a
// frame of at least 64 x 64 elements with circular convolutions through the
// mixed-radix transform.
#include "qorimg/DeconvolutionCore.h"
#include "CoreMemory.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace lumivex::deconv {
namespace {

// Restores one image plane by an accelerated Richardson-Lucy iteration. LucyDeconvolvePlane
// centres the plane in a frame, builds the mask, a flat first estimate and the embedded kernel;
// LucyIterate turns the kernel into a transfer function, then repeats correction, accelerated step
// and chi-square test until the limit or the iteration count is reached. LucyFrame carries the
// state between steps, and estimate and blurred model must change together. Convolutions go
// through the 2-D transforms, whose progress reports can end the run. Result 0 is success, 1 bad
// input or lack of memory, 2 a cancel.
thread_local int t_failAfter = 0;

// Below this many elements a loop runs on the caller's thread alone: a
// team costs more than the work.
constexpr std::size_t kParallelMin = std::size_t(1) << 16;

void* Take(std::size_t bytes, bool zero) { return CoreTake(bytes, zero); }

float* TakeFloats(std::size_t n, bool zero) { return CoreTakeFloats(n, zero); }

// The loaded text serves as the printf pattern, so its conversions must match the integers passed;
// snprintf cuts the result at 255 characters.
std::string Format(int id, int a) {
    char buf[256];
    std::snprintf(buf, sizeof buf, lumivex::img::LoadString(id).c_str(), a);
    return buf;
}

std::string Format(int id, int a, int b) {
    char buf[256];
    std::snprintf(buf, sizeof buf, lumivex::img::LoadString(id).c_str(), a, b);
    return buf;
}

// The progress reports of one stage: only a changed percentage goes out.
struct Reporter {
    // Null means that no progress is shown, and then a report cannot cancel.
    CZylImage* target;
    // The start value -1 lets a first report of 0 percent through. LucyChiSquare starts at 90
    // instead, so 90 is not sent again.
    int last = -1;
    // False when the user asked to cancel.
    bool Report(int percent) {
        if (!target || percent == last) return true;
        last = percent;
        return target->ShowProgress(percent) != 0;
    }
};

// State of one plane run: arrays of G x F elements stored line by line, with the W x H image
// centred at column (G - W) / 2 and line (F - H) / 2. LucyDeconvolvePlane owns mask, psf and
// estimate; LucyAllocWork and LucyFreeWork handle the other four.
struct LucyFrame {
    int G = 0, F = 0, W = 0, H = 0;
    // 1 on image pixels that count, 0 on rejected pixels and on the margin around the image.
    float* mask = nullptr;
    // The embedded kernel at first; LucyIterate overwrites it with the normalisation once the
    // transfer function has been made.
    float* psf = nullptr;
    float* estimate = nullptr;
    // The estimate convolved with the kernel. It is not recomputed per iteration: the blurred step
    // is added with the same factor as the step itself.
    float* model = nullptr;
    // The last step taken, after blurring; previousStep is the same step before blurring. Both
    // serve to build the next search direction.
    float* previousBlurredStep = nullptr;
    float* previousStep = nullptr;
    float* transfer = nullptr;  // N complex values
};

std::size_t Count(const LucyFrame& f) { return std::size_t(f.G) * std::size_t(f.F); }

// Reads the first element unconditionally, so n must be at least 1.
float ArrayMax(const float* v, std::size_t n) {
    float m = v[0];
    for (std::size_t i = 1; i < n; ++i)
        if (v[i] > m) m = v[i];
    return m;
}

void DivideArrays(const float* a, const float* b, float* out, std::size_t n) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) out[i] = float(double(a[i]) / double(b[i]));
}

void MultiplyArrays(const float* a, const float* b, float* out, std::size_t n) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) out[i] = float(double(a[i]) * double(b[i]));
}

void SubtractArrays(const float* a, const float* b, float* out, std::size_t n) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) out[i] = float(double(a[i]) - double(b[i]));
}

// n counts complex elements, hence 2n floats; input and output may be the same array.
void ScaleComplexArray(const float* in, double divisor, float* out, std::size_t n) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(2 * n); ++i) out[i] = float(double(in[i]) / divisor);
}

// Both parts are computed before either is stored, so out may be one of the inputs.
void MultiplyComplex(const float* a, const float* b, float* out) {
    const double re = double(a[0]) * b[0] - double(a[1]) * b[1];
    const double im = double(b[1]) * a[0] + double(a[1]) * b[0];
    out[0] = float(re);
    out[1] = float(im);
}

// out = conj(a) x b per complex element.
void MultiplyConjugate(const float* a, const float* b, float* out, std::size_t n) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) {
        const float ac[2] = {a[2 * i], -a[2 * i + 1]};
        const float bb[2] = {b[2 * i], b[2 * i + 1]};
        MultiplyComplex(ac, bb, out + 2 * i);
    }
}

// Multiplying a spectrum by the transfer function is a circular convolution with the kernel; the
// conjugate product above is the matching correlation.
void MultiplyByTransfer(const float* transfer, float* x, std::size_t n) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) {
        const float xx[2] = {x[2 * i], x[2 * i + 1]};
        MultiplyComplex(transfer + 2 * i, xx, x + 2 * i);
    }
}

// The maximum; its line the first whose maximum beats all lines before, its
// column the first of that line equal to it (both 1-based).
void FindPeak(const float* v, int columns, int lines, float& best, int& column, int& line) {
    best = v[0];
    line = 1;
    for (int y = 0; y < lines; ++y) {
        const float m = ArrayMax(v + std::size_t(y) * columns, std::size_t(columns));
        if (y == 0 || m > best) {
            best = m;
            line = y + 1;
        }
    }
    const float* row = v + std::size_t(line - 1) * columns;
    column = 1;
    for (int x = 0; x < columns; ++x)
        if (row[x] == best) {
            column = x + 1;
            break;
        }
}

// A minimum does not depend on the order of its comparisons.
double MaxPositiveStep(const float* e, const float* d, std::size_t n) {
    // The largest factor that keeps e + factor * d from falling below zero, set by the shrinking
    // elements: e = 2 with d = -0.5 allows 4. If no element shrinks, 100 stands in for no limit.
    float best = std::numeric_limits<float>::infinity();
#pragma omp parallel for schedule(static) reduction(min : best) if (n >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i)
        if (d[i] < 0.0f) best = std::min(best, -(e[i] / d[i]));
    return std::isinf(best) ? 100.0 : double(best);
}

// Clears the frame, then copies the block so that its first element lands at the 1-based column
// and line. A 50 wide image in a 64 wide frame has a margin of 7, so callers pass column 8.
void EmbedInFrame(const float* block, float* frame, int G, int F, int W, int H, int column, int line) {
    std::memset(frame, 0, std::size_t(G) * F * sizeof(float));
    for (int y = 0; y < H; ++y)
        std::memcpy(frame + std::size_t(line - 1 + y) * G + (column - 1), block + std::size_t(y) * W,
                    std::size_t(W) * sizeof(float));
}

// The inverse of the centred embedding; stride is the line length of the destination plane.
void ExtractFromFrame(float* plane, const float* frame, int G, int F, int W, int H, int stride) {
    const int m = (G - W) / 2, l = (F - H) / 2;
    for (int y = 0; y < H; ++y)
        std::memcpy(plane + std::size_t(y) * stride, frame + std::size_t(l + y) * G + m,
                    std::size_t(W) * sizeof(float));
}

// Clears the flag of pixels below minus threshold times noise / adu. With noise 10, adu 2 and
// threshold 5 the square root gives 5, so values under -25 are dropped while weaker negatives stay
// as ordinary noise.
void RejectNegativePixels(const float* data, std::uint16_t* flags, int G, int W, int H, int m, int l, double noise,
                          double adu, double threshold) {
    double t = (noise * noise / adu) / adu;
    t = t < 0.0 ? 0.0 : threshold * std::sqrt(t);
    for (int y = l; y < l + H; ++y)
        for (int x = m; x < m + W; ++x) {
            const std::size_t i = std::size_t(y) * G + x;
            if (double(data[i]) < -t) flags[i] = 0;
        }
}

// The remainder is taken twice because it can be negative in C++: length 64 and shift -32 send
// element 0 to -32, then to 32, and element 32 to 0.
void RotateRow(int length, int shift, const float* src, float* dst) {
    for (int x = 0; x < length; ++x) dst[((x + shift) % length + length) % length] = src[x];
}

void RotateFrame(int columns, int lines, int columnShift, int lineShift, const float* src, float* dst) {
    for (int y = 0; y < lines; ++y)
        RotateRow(columns, columnShift, src + std::size_t(y) * columns,
                  dst + std::size_t(((y + lineShift) % lines + lines) % lines) * columns);
}

// The lines [first, last) of the 1-based line numbers whose percentage
// start + MulDiv(half, y, count) is the same run through body in parallel,
// each group after its report: the reports are those of a serial loop.
template <class Body>
bool InGroups(int count, int start, int half, Reporter& rep, const Body& body) {
    int y = 1;
    while (y <= count) {
        const int pct = start + MulDiv(half, y, count);
        int last = y;
        while (last + 1 <= count && start + MulDiv(half, last + 1, count) == pct) ++last;
        if (!rep.Report(pct)) return false;
        body(y - 1, last);
        y = last + 1;
    }
    return true;
}

template <bool Forward>
void LaneTransform(int n, FloatLanes* seq, FloatLanes* scratch, const float* work) {
    if constexpr (Forward)
        ComplexFftForwardLanes(n, seq, scratch, work);
    else
        ComplexFftBackwardLanes(n, seq, scratch, work);
}

// Transforms the G x F complex array c in place, lines first and then columns, each taking half of
// the progress span. A cancel returns 0 and leaves c partly transformed, so its contents are then
// of no use.
template <bool Forward>
int Fft2D(FftPlan2D& plan, float* c, int G, int F, CZylImage* progress, int start, int end) {
    constexpr int kLanes = 8;
    // Integer halving may stop short of end: a span from 10 to 25 gives halves of 7, and the last
    // report is 24.
    const int half = (end - start) / 2;
    Reporter rep{progress};
    // Over batches of up to eight lines or columns of [first, last), each
    // worker with lane buffers of its own.
    auto batches = [&](int first, int last, int length, std::size_t perBatch, const auto& gather, const auto& scatter,
                       const float* work) {
        // Rounded up, so 20 lines make three batches of 8, 8 and 4.
        const int count = (last - first + kLanes - 1) / kLanes;
        const bool wide = std::size_t(count) * perBatch >= kParallelMin;
#pragma omp parallel if (wide)
        {
            std::vector<FloatLanes> seq, scratch;
#pragma omp for schedule(static)
            for (int b = 0; b < count; ++b) {
                // Buffers are made with a worker's first batch, so a worker without one allocates
                // nothing. Re and im parts take separate entries, hence twice the length.
                if (seq.empty()) {
                    seq.resize(2 * std::size_t(length));
                    scratch.resize(2 * std::size_t(length));
                }
                const int at = first + b * kLanes, lanes = std::min(kLanes, last - at);
                gather(at, lanes, seq.data());
                LaneTransform<Forward>(length, seq.data(), scratch.data(), work);
                scatter(at, lanes, seq.data());
            }
        }
    };
    auto rows = [&](int first, int last) {
        batches(
            first, last, G, std::size_t(G) * kLanes,
            [&](int y0, int lanes, FloatLanes* seq) {
                for (std::size_t e = 0; e < 2 * std::size_t(G); ++e) {
                    for (int j = 0; j < lanes; ++j) seq[e].v[j] = c[2 * std::size_t(y0 + j) * G + e];
                    // Unused lanes are zeroed so that the transform works on defined values;
                    // scatter copies back just the used ones.
                    for (int j = lanes; j < kLanes; ++j) seq[e].v[j] = 0.0f;
                }
            },
            [&](int y0, int lanes, const FloatLanes* seq) {
                for (std::size_t e = 0; e < 2 * std::size_t(G); ++e)
                    for (int j = 0; j < lanes; ++j) c[2 * std::size_t(y0 + j) * G + e] = seq[e].v[j];
            },
            plan.lineWork.data());
    };
    if (!InGroups(F, start, half, rep, rows)) return 0;
    auto columns = [&](int first, int last) {
        batches(
            first, last, F, std::size_t(F) * kLanes,
            [&](int x0, int lanes, FloatLanes* seq) {
                for (int y = 0; y < F; ++y) {
                    // A column batch reads up to eight neighbouring columns from each line, which
                    // keeps the access along memory rather than down one column at a time.
                    const float* row = c + 2 * (std::size_t(y) * G + std::size_t(x0));
                    FloatLanes& re = seq[2 * std::size_t(y)];
                    FloatLanes& im = seq[2 * std::size_t(y) + 1];
                    for (int j = 0; j < lanes; ++j) {
                        re.v[j] = row[2 * j];
                        im.v[j] = row[2 * j + 1];
                    }
                    for (int j = lanes; j < kLanes; ++j) re.v[j] = im.v[j] = 0.0f;
                }
            },
            [&](int x0, int lanes, const FloatLanes* seq) {
                for (int y = 0; y < F; ++y) {
                    float* row = c + 2 * (std::size_t(y) * G + std::size_t(x0));
                    for (int j = 0; j < lanes; ++j) {
                        row[2 * j] = seq[2 * std::size_t(y)].v[j];
                        row[2 * j + 1] = seq[2 * std::size_t(y) + 1].v[j];
                    }
                }
            },
            plan.columnWork.data());
    };
    if (!InGroups(G, start + half, half, rep, columns)) return 0;
    return 1;
}

void ReportCancel(CZylImage* progress) {
    if (progress) progress->ShowProgressEnd();
}

struct Work {
    FftPlan2D plan;
    float* complexWork = nullptr;
    float* floatWork = nullptr;
};

// Tries each buffer even after one has failed, so the caller must run LucyFreeWork on failure as
// well. The zeroed previous steps are what the first iteration expects to find.
int LucyAllocWork(LucyFrame& f, Work& w) {
    const std::size_t N = Count(f);
    f.model = TakeFloats(N, true);
    f.previousBlurredStep = TakeFloats(N, true);
    f.previousStep = TakeFloats(N, true);
    f.transfer = TakeFloats(2 * N, true);
    w.complexWork = TakeFloats(2 * N, true);
    w.floatWork = TakeFloats(N, true);
    bool planOk = false;
    if (f.model && f.previousBlurredStep && f.previousStep && f.transfer && w.complexWork && w.floatWork)
        planOk = w.plan.Create(f.G, f.F);
    return planOk ? 1 : 0;
}

// Handles a partly filled set, since freeing null does nothing, and clears the pointers so that a
// second call is harmless.
void LucyFreeWork(LucyFrame& f, Work& w) {
    std::free(f.model);
    std::free(f.previousBlurredStep);
    std::free(f.previousStep);
    std::free(f.transfer);
    std::free(w.complexWork);
    std::free(w.floatWork);
    f.model = f.previousBlurredStep = f.previousStep = f.transfer = nullptr;
    w.complexWork = w.floatWork = nullptr;
    w.plan = FftPlan2D{};
}

// Sums over lines: each line's partial sum in parallel, then the lines in
// order, so the result does not depend on the number of workers.
template <class T, class Fn>
T SumLines(int first, int count, std::size_t perLine, const Fn& fn) {
    // Kept between calls to spare an allocation per sum. Partial sums are stored per line because
    // floating-point addition depends on its order.
    thread_local std::vector<T> parts;
    parts.assign(std::size_t(count), T{});
    // The pointer is taken before the parallel region: inside it, the thread_local name would mean
    // each worker's own vector, not the caller's.
    T* out = parts.data();
#pragma omp parallel for schedule(static) if (std::size_t(count) * perLine >= kParallelMin)
    for (int i = 0; i < count; ++i) out[i] = fn(first + i);
    T total{};
    for (int i = 0; i < count; ++i) total += out[i];
    return total;
}

// Lets SumLines gather two sums in one pass; it relies on the zero start values and on +=.
struct Pair {
    double a = 0, b = 0;
    Pair& operator+=(const Pair& o) {
        a += o.a;
        b += o.b;
        return *this;
    }
};

// Finds the step length by Newton's method on the Poisson likelihood of the data given model +
// lambda * p. The slope is g, the negated curvature h. One pixel with data 20, model 10, p 5 and w
// 0 starts at lambda 1 with S = 15, moves by 0.75 to 1.75, and heads for 2, where model and data
// agree.
double LucyLineSearch(const float* model, const float* p, const float* d, const float* mask, int G, int W, int H, int m,
                      int l, double w, double upper, double lower) {
    double lambda = 1.0;
    for (int round = 0; round < 20; ++round) {
        const Pair s = SumLines<Pair>(l, H, std::size_t(W), [&](int y) {
            Pair part;
            for (int x = m; x < m + W; ++x) {
                const std::size_t i = std::size_t(y) * G + x;
                // Masked pixels carry no information and must not pull on the step length.
                if (!(mask[i] > 0.0f)) continue;
                const double R = double(d[i]) * mask[i] + w;
                const double S = (double(model[i]) + lambda * p[i]) * mask[i] + w;
                if (S == 0.0) continue;
                const double U = float(p[i] * mask[i]);
                part.a += (R / S - 1.0) * U;
                part.b += (U / S) * R * (U / S);
            }
            return part;
        });
        const double g = s.a, h = s.b;
        // No counted pixel changes along p, or the quotient is unusable: the factor reached so far
        // is kept.
        if (!(h != 0.0) || !std::isfinite(g / h)) break;
        // A move that would reach a bound goes half the way to it instead: from lambda 1 with
        // upper 3, a delta of 5 becomes 1 and lambda 2. This holds the factor inside the range
        // where the estimate stays non-negative.
        double delta = g / h;
        if (lambda + delta >= upper)
            delta = (upper - lambda) * 0.5;
        else if (lambda + delta <= lower)
            delta = (lower - lambda) * 0.5;
        lambda += delta;
        if (std::fabs(delta) <= 0.01) break;
    }
    return lambda;
}

// Reduced chi-square over the counted pixels: the squared difference times adu squared, over model
// * adu + noise squared, summed and divided by the count less one. Model 110 against data 100 with
// adu 2 and noise 10 adds 400 / 320 = 1.25. After a cancel the returned 0.0 has no meaning, so the
// flag must be looked at first.
double LucyChiSquare(const float* d, const float* model, const float* mask, int G, int F, double adu, double noise,
                     CZylImage* progress, int& cancel) {
    cancel = 0;
    Reporter rep{progress, 90};
    Pair total;  // (chi, count)
    auto lines = [&](int first, int last) {
        total += SumLines<Pair>(first, last - first, std::size_t(G), [&](int y) {
            Pair part;
            for (int x = 0; x < G; ++x) {
                const std::size_t i = std::size_t(y) * G + x;
                if (!(mask[i] > 0.0f)) continue;
                part.b += 1.0;
                const double a = double(mask[i]) * adu;
                const double v = double(model[i]) * a + noise * noise;
                if (v != 0.0) {
                    const double diff = double(float(model[i] - d[i])) * a;
                    part.a += diff * diff / v;
                }
            }
            return part;
        });
    };
    if (!InGroups(F, 90, 10, rep, lines)) {
        cancel = 1;
        return 0.0;
    }
    const auto count = std::int64_t(total.b);
    return total.a / double(float(count - 1));
}

// Takes the plain correction in D, blurs it into p, combines it with the previous step and moves
// estimate and model by the best factor. Returns 0 when memory fails; a cancel returns 1 with the
// flag set, before estimate or model has changed. D and cwork are overwritten.
int LucyAcceleratedStep(const float* plane, LucyFrame& f, float* D, float* cwork, FftPlan2D& plan, double w, double adu,
                        int iteration, CZylImage* progress, int& cancel) {
    cancel = 0;
    const int G = f.G, F = f.F, W = f.W, H = f.H;
    const int m = (G - W) / 2, l = (F - H) / 2;
    const std::size_t N = Count(f);
    // One block holds both p and d, so a single free releases them. It need not be zeroed, as both
    // halves are filled before being read.
    float* two = TakeFloats(2 * N, false);
    if (!two) return 0;
    float* p = two;
    float* d = two + N;
    if (!Fft2DForward(plan, D, cwork, G, F, progress, 40, 65)) {
        cancel = 1;
        std::free(two);
        return 1;
    }
    MultiplyByTransfer(f.transfer, cwork, N);
    if (!Fft2DBackward(plan, cwork, p, G, F, progress, 65, 90)) {
        cancel = 1;
        std::free(two);
        return 1;
    }
    // The data are embedded afresh because the caller's work array now holds the correction.
    EmbedInFrame(plane, d, G, F, W, H, m + 1, l + 1);
    float* e = f.estimate;
    float* A = f.previousBlurredStep;
    float* B = f.previousStep;
    // The first iteration has no previous step to combine with.
    if (iteration >= 2) {
        const Pair s = SumLines<Pair>(0, F, std::size_t(G), [&](int y) {
            Pair part;
            for (std::size_t i = std::size_t(y) * G; i < std::size_t(y + 1) * G; ++i) {
                if (!(f.mask[i] != 0.0f)) continue;
                const double ew = double(e[i]) + w;
                if (ew == 0.0) continue;
                // This weight approximates the curvature of the likelihood. Choosing beta = -num /
                // den makes the weighted product of the new blurred direction with the previous
                // one zero, so the new step does not undo the last: num 6 and den 3 give -2.
                const double u = double(f.mask[i]) * adu * (double(d[i]) + w) / (ew * ew);
                part.a += u * A[i] * p[i];
                part.b += u * A[i] * A[i];
            }
            return part;
        });
        const double num = s.a, den = s.b;
        // A previous blurred step that vanishes on every weighted element
        // gives no conjugate direction.
        const double beta = den != 0.0 && std::isfinite(num / den) ? -num / den : 0.0;
#pragma omp parallel for schedule(static) if (N >= kParallelMin)
        for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(N); ++i) {
            // The mixed direction goes into D and p, while the plain correction and its blur are
            // parked in B and A, replacing the previous step. They are the fallback should the
            // mixed direction prove too short.
            const float D0 = D[i], p0 = p[i];
            D[i] = float(double(D0) + beta * B[i]);
            p[i] = float(double(p0) + beta * A[i]);
            B[i] = D0;
            A[i] = p0;
        }
    }
#pragma omp parallel for schedule(static) if (N >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(N); ++i)
        if (e[i] < 0.0f) {
            // A negative element would give MaxPositiveStep a negative limit, so it is put to zero
            // and held there for this step.
            e[i] = 0.0f;
            D[i] = 0.0f;
        }
    double upper = MaxPositiveStep(e, D, N);
    // For the plain correction a factor of 1 is the ordinary Richardson-Lucy step, so the search
    // does not go below it.
    double lower = 1.0;
    if (iteration >= 2) {
        if (upper < 1.0) {
            // The mixed direction would drive an element negative before a full step: return to
            // the parked correction and recompute the limit for it.
            MoveFloats(B, D, std::int64_t(N));
            MoveFloats(A, p, std::int64_t(N));
            upper = MaxPositiveStep(e, D, N);
            lower = 1.0;
        } else {
            // The mixed direction may also be followed backwards. Growing elements then shrink and
            // set the limit: e = 2 with D = 0.5 allows down to -4, and the value nearest zero
            // wins. Without one, -100 is used.
            float best = -std::numeric_limits<float>::infinity();
#pragma omp parallel for schedule(static) reduction(max : best) if (N >= kParallelMin)
            for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(N); ++i)
                if (D[i] > 0.0f) best = std::max(best, -(e[i] / D[i]));
            lower = std::isinf(best) ? -100.0 : double(best);
        }
    }
    const double lambda = LucyLineSearch(f.model, p, d, f.mask, G, W, H, m, l, w, upper, lower);
    const float lf = float(lambda);
#pragma omp parallel for schedule(static) if (N >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(N); ++i) {
        // Step and blurred step are scaled by the same factor before being added, which keeps
        // model equal to the blurred estimate without another transform.
        D[i] = D[i] * lf;
        p[i] = p[i] * lf;
        e[i] = e[i] + D[i];
        f.model[i] = f.model[i] + p[i];
    }
    // The step actually taken, factor included, replaces whatever B and A held and becomes the
    // previous step of the next iteration.
    MoveFloats(D, B, std::int64_t(N));
    MoveFloats(p, A, std::int64_t(N));
    std::free(two);
    return 1;
}

// Prepares transfer function, normalisation and first model, then iterates. It expects mask,
// kernel and start estimate in the frame, overwrites the kernel, and frees the work buffers on
// each way out; the three frame arrays stay with the caller.
int LucyIterate(LucyFrame& f, double adu, double noise, int iterations, double chiLimit, const float* plane,
                CZylImage* progress, int label) {
    const int G = f.G, F = f.F, W = f.W, H = f.H;
    const int m = (G - W) / 2, l = (F - H) / 2;
    const std::size_t N = Count(f);
    if (progress) {
        if (label == 0)
            progress->ShowProgressInit(lumivex::img::LoadString(6154).c_str());
        else
            progress->ShowProgressInit(Format(6155, label).c_str());
    }
    // The constant noise share that is added to data and model alike, so that the noise floor
    // takes part in the ratios and weights. Noise 10 and adu 2 give 50.
    const double w = noise * noise / adu;
    Work work;
    if (!LucyAllocWork(f, work)) {
        LucyFreeWork(f, work);
        if (progress) progress->ShowProgressEnd();
        return 1;
    }
    auto cancelled = [&]() {
        ReportCancel(progress);
        LucyFreeWork(f, work);
        return 2;
    };
    auto report = [&](int pct) { return !progress || progress->ShowProgress(pct) != 0; };
    float* fw = work.floatWork;
    float* cw = work.complexWork;
    if (!report(5)) return cancelled();
    float peak = 0.0f;
    int c0 = 1, r0 = 1;
    // The kernel's peak has to sit at the first element, or each convolution would shift the
    // image. A peak in 1-based column 33 gives a shift of -32.
    FindPeak(f.psf, G, F, peak, c0, r0);
    if (!report(10)) return cancelled();
    RotateFrame(G, F, 1 - c0, 1 - r0, f.psf, fw);
    if (!Fft2DForward(work.plan, fw, f.transfer, G, F, progress, 10, 25)) return cancelled();
    // The first element of the spectrum is proportional to the kernel's sum, so dividing by it
    // makes blurring preserve the total. It also removes the scale Fft2DForward put into the
    // kernel. The divisor is passed by value and survives being overwritten in the array.
    ScaleComplexArray(f.transfer, double(f.transfer[0]), f.transfer, N);
    if (!report(30)) return cancelled();
    if (!Fft2DForward(work.plan, f.mask, cw, G, F, progress, 30, 45)) return cancelled();
    // Correlating the mask with the kernel tells how much of each element's blurred light lands on
    // counted pixels. This normalisation takes the kernel's place in psf, which is no longer
    // needed.
    MultiplyConjugate(f.transfer, cw, cw, N);
    if (!Fft2DBackward(work.plan, cw, f.psf, G, F, progress, 45, 60)) return cancelled();
    float* norm = f.psf;
    // Where less than a thousandth of the peak normalisation remains, the division would blow up
    // noise. Such elements get a divisor of 1 and an estimate of 0, and since the correction
    // multiplies the estimate they stay at 0.
    const float t = float(0.001 * double(ArrayMax(norm, N)));
    for (std::size_t i = 0; i < N; ++i)
        if (norm[i] < t) {
            norm[i] = 1.0f;
            f.estimate[i] = 0.0f;
        }
    // The first model must be made after the loop above has zeroed elements of the estimate, or
    // the two would disagree.
    if (!Fft2DForward(work.plan, f.estimate, cw, G, F, progress, 60, 75)) return cancelled();
    MultiplyByTransfer(f.transfer, cw, N);
    if (!Fft2DBackward(work.plan, cw, f.model, G, F, progress, 75, 90)) return cancelled();
    // Each pass of the loop below starts with the embedded data in fw.
    EmbedInFrame(plane, fw, G, F, W, H, m + 1, l + 1);
    if (progress) progress->ShowProgressEnd();
    if (iterations < 1) {
        LucyFreeWork(f, work);
        return 0;
    }
    for (int i = 1;; ++i) {
        if (progress) {
            if (label == 0)
                progress->ShowProgressInit(Format(6156, i).c_str());
            else
                progress->ShowProgressInit(Format(6157, label, i).c_str());
        }
        if (!report(0)) return cancelled();
        const float* mask = f.mask;
        const float* model = f.model;
#pragma omp parallel for schedule(static) if (N >= kParallelMin)
        for (std::ptrdiff_t j = 0; j < std::ptrdiff_t(N); ++j) {
            // Ratio of data to model, both raised by w: data 30, model 10 and w 10 give 40 / 20 =
            // 2. A zero divisor is replaced by 1, and the mask turns the ratio into 0 on pixels
            // that do not count.
            const float a = float(double(fw[j]) + w);
            float b = float(double(model[j]) + w);
            if (b == 0.0f) b = 1.0f;
            fw[j] = a / b * mask[j];
        }
        if (!Fft2DForward(work.plan, fw, cw, G, F, progress, 0, 20)) return cancelled();
        MultiplyConjugate(f.transfer, cw, cw, N);
        if (!Fft2DBackward(work.plan, cw, fw, G, F, progress, 20, 40)) return cancelled();
        // The back-projected ratio becomes a step instead of a new estimate: a normalised ratio of
        // 1.2 on an estimate of 10 gives 12 and leaves 2, the form the accelerated step needs.
        DivideArrays(fw, norm, fw, N);
        MultiplyArrays(fw, f.estimate, fw, N);
        SubtractArrays(fw, f.estimate, fw, N);
        int cancel = 0;
        if (!LucyAcceleratedStep(plane, f, fw, cw, work.plan, w, adu, i, progress, cancel)) {
            if (progress) progress->ShowProgressEnd();
            LucyFreeWork(f, work);
            return 1;
        }
        if (cancel) return cancelled();
        // The accelerated step left its own values in fw; the data are restored here for the
        // chi-square and for the next pass.
        EmbedInFrame(plane, fw, G, F, W, H, m + 1, l + 1);
        const double chi = LucyChiSquare(fw, f.model, f.mask, G, F, adu, noise, progress, cancel);
        if (cancel) return cancelled();
        if (progress) progress->ShowProgressEnd("");
        if (chi <= chiLimit || i == iterations) break;
    }
    LucyFreeWork(f, work);
    return 0;
}

}  // namespace

// Computes in 64 bits and rounds halves away from zero: 7 * 5 / 2 gives 18 and -7 * 5 / 2 gives
// -18. A zero denominator or a result beyond int gives -1.
int MulDiv(int number, int numerator, int denominator) noexcept {
    if (denominator == 0) return -1;
    const std::int64_t p = std::int64_t(number) * numerator;
    const std::int64_t d = denominator;
    const std::int64_t ap = p < 0 ? -p : p, ad = d < 0 ? -d : d;
    std::int64_t q = (ap + ad / 2) / ad;
    if ((p < 0) != (d < 0)) q = -q;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return int(q);
}

// Overlapping ranges are allowed: copying runs from the end when the destination lies higher, so
// that source values are read before they are overwritten.
void MoveFloats(const float* source, float* destination, std::int64_t count) noexcept {
    if (count <= 0 || source == destination) return;
    if (destination > source)
        for (std::int64_t i = count - 1; i >= 0; --i) destination[i] = source[i];
    else
        for (std::int64_t i = 0; i < count; ++i) destination[i] = source[i];
}

// The armed request, counted per thread, returns null and later ones work again: set to 3, two
// succeed and the third fails. A request for zero bytes takes one, so that null means failure. The
// memory belongs to std::free, not delete.
void* CoreTake(std::size_t bytes, bool zero) {
    if (t_failAfter > 0 && --t_failAfter == 0) return nullptr;
    return zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
}

// Arms the counter for the calling thread; zero or a negative n disarms it. FftPlan2D::Create
// counts as one request as well.
void FailCoreAllocationAfter(int n) noexcept { t_failAfter = n > 0 ? n : 0; }

bool FftPlan2D::Create(int G, int F) {
    // The vectors may throw; a plan that cannot be had is a failure.
    if (t_failAfter > 0 && --t_failAfter == 0) return false;
    try {
        lineWork.assign(4 * std::size_t(G) + 15, 0.0f);
        columnWork.assign(4 * std::size_t(F) + 15, 0.0f);
        column.assign(2 * std::size_t(F), 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The tables depend on the lengths, so a plan serves just the G and F it was created with.
    ComplexFftInit(G, lineWork.data());
    ComplexFftInit(F, columnWork.data());
    return true;
}

// Expects N real values in and room for 2N floats in out. The result is divided by the number of
// elements, 4096 for a 64 x 64 frame, so that the unscaled backward transform restores the
// original values.
int Fft2DForward(FftPlan2D& plan, const float* in, float* out, int G, int F, CZylImage* progress, int start, int end) {
    const std::size_t N = std::size_t(G) * F;
    // Lines enter as real values with zero imaginary parts.
#pragma omp parallel for schedule(static) if (N >= kParallelMin)
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(N); ++i) {
        out[2 * i] = in[i];
        out[2 * i + 1] = 0.0f;
    }
    if (!Fft2D<true>(plan, out, G, F, progress, start, end)) return 0;
    const double divisor = double(float(double(G) * double(F)));
    ScaleComplexArray(out, divisor, out, N);
    return 1;
}

// Destroys its input, which is transformed in place.
int Fft2DBackward(FftPlan2D& plan, float* in, float* out, int G, int F, CZylImage* progress, int start, int end) {
    const std::size_t N = std::size_t(G) * F;
    if (!Fft2D<false>(plan, in, G, F, progress, start, end)) return 0;
#pragma omp parallel for schedule(static) if (N >= kParallelMin)
    // The spectra used here belong to real arrays, so the imaginary parts hold no more than
    // rounding error and are dropped.
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(N); ++i) out[i] = in[2 * i];
    return 1;
}

// The kernel must have 64 x 64 elements. The plane is overwritten on success alone; if each pixel
// is rejected, 0 is returned and the plane stays as it was.
int LucyDeconvolvePlane(float* plane, int W, int H, const float* psf, int iterations, double adu, double noise,
                        double chiLimit, double reject, CZylImage* progress, int label) {
    if (!plane || !psf || W <= 0 || H <= 0) return 1;
    LucyFrame f;
    f.W = W;
    f.H = H;
    // The frame has to hold the kernel, so a 50 wide image gets a 64 wide frame with 7 empty
    // columns on either side. From 64 up there is no margin, and convolutions wrap around at the
    // image edges.
    f.G = std::max(W, 64);
    f.F = std::max(H, 64);
    const int G = f.G, F = f.F;
    const int m = (G - W) / 2, l = (F - H) / 2;
    const std::size_t N = Count(f);
    f.mask = TakeFloats(N, true);
    f.psf = TakeFloats(N, true);
    f.estimate = TakeFloats(N, true);
    auto freeFrames = [&]() {
        std::free(f.mask);
        std::free(f.psf);
        std::free(f.estimate);
    };
    if (!f.mask || !f.psf || !f.estimate) {
        freeFrames();
        return 1;
    }
    // The estimate array serves as a holder for the data until the mask and the mean are done.
    EmbedInFrame(plane, f.estimate, G, F, W, H, m + 1, l + 1);
    for (int y = l; y < l + H; ++y)
        for (int x = m; x < m + W; ++x) f.mask[std::size_t(y) * G + x] = 1.0f;
    auto* flags = static_cast<std::uint16_t*>(Take(N * sizeof(std::uint16_t), true));
    if (!flags) {
        freeFrames();
        return 1;
    }
    for (int y = l; y < l + H; ++y)
        for (int x = m; x < m + W; ++x) flags[std::size_t(y) * G + x] = 1;
    RejectNegativePixels(f.estimate, flags, G, W, H, m, l, noise, adu, reject);
    // After this the mask weights just the image pixels that passed the test; the margin has been
    // zero in both arrays from the start.
    for (std::size_t i = 0; i < N; ++i) f.mask[i] = f.mask[i] * float(flags[i]);
    std::free(flags);
    double sumMd = 0.0, sumM = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        sumMd += double(f.mask[i] * f.estimate[i]);
        sumM += double(f.mask[i]);
    }
    if (!(sumM > 0.0)) {
        // Every pixel rejected: nothing constrains the estimate.
        freeFrames();
        return 0;
    }
    // The iteration starts from a flat image at the mean of the counted pixels. A negative mean is
    // replaced by 1, since the first step would clip a negative estimate to zero and hold it
    // there.
    double mean = sumMd / sumM;
    if (mean < 0.0) mean = 1.0;
    // The kernel's place in the frame is not critical, as LucyIterate moves its peak to the
    // origin.
    EmbedInFrame(psf, f.psf, G, F, 64, 64, (G - 64) / 2 + 1, (F - 64) / 2 + 1);
    for (std::size_t i = 0; i < N; ++i)
        if (f.psf[i] < 0.0f) f.psf[i] = 0.0f;
    std::memset(f.estimate, 0, N * sizeof(float));
    const float meanF = float(mean);
    for (int y = l; y < l + H; ++y)
        for (int x = m; x < m + W; ++x) f.estimate[std::size_t(y) * G + x] = meanF;
    const int rc = LucyIterate(f, adu, noise, iterations, chiLimit, plane, progress, label);
    if (rc == 0) ExtractFromFrame(plane, f.estimate, G, F, W, H, W);
    freeFrames();
    return rc;
}

}  // namespace lumivex::deconv
