// The numerical cores of the Richardson-Lucy and maximum-entropy
// deconvolutions and their two Fourier transforms, as plain functions on raw
// arrays so that tests and benchmarks call them directly.
//
// Shared rules: arrays are row-major 32-bit floats (a complex value is two
// floats, real then imaginary); block positions inside a frame are 1-based
// (column, line). Sums and scalars are double, rounded to float on storing.
// Results are int codes; every function frees the work memory it takes.
// Nothing here is process-wide: each deconvolution owns its transform
// tables and operator state, so any number of them may run at once on
// different threads.
#pragma once

#include "qorimg/Export.h"

#include <cstdint>
#include <vector>

class CZylImage;

namespace lumivex::deconv {

// --- Small helpers ---

// round(number x numerator / denominator) from a 64-bit product, halves away
// from zero; -1 for a zero denominator or a result outside int.
QORIMG_EXPORT int MulDiv(int number, int numerator, int denominator) noexcept;

// Copies count floats; backwards when the destination lies above the source
// so that overlapping ranges are safe. Nothing for count <= 0 or src == dst.
QORIMG_EXPORT void MoveFloats(const float* source, float* destination, std::int64_t count) noexcept;

// Test seam: the n-th core allocation on the calling thread from now on
// fails (n >= 1); 0 switches the failure off.
QORIMG_EXPORT void FailCoreAllocationAfter(int n) noexcept;

// --- Mixed-radix single-precision complex FFT (any length) ---
//
// The work array of length n holds 4n + 15 floats: a scratch area of n
// complex values, the twiddle table, and the factor table (n, the number
// of factors, the factors in pass order) as 32-bit integers. Neither
// direction scales; one work array serves one transform at a time.

QORIMG_EXPORT void ComplexFftInit(int n, float* work) noexcept;
// X[k] = sum_j x[j] exp(-2 pi i j k / n), in place.
QORIMG_EXPORT void ComplexFftForward(int n, float* sequence, float* work) noexcept;
// The same with exp(+2 pi i j k / n).
QORIMG_EXPORT void ComplexFftBackward(int n, float* sequence, float* work) noexcept;
// Eight sequences of the same length at once, element by element side by
// side (lane j of element e is element e of sequence j): each lane gets
// exactly the values of the one-sequence transform. The scratch holds 2n
// lane values; the work array only lends its tables.
struct FloatLanes {
    float v[8];
    FloatLanes& operator+=(const FloatLanes& o) noexcept {
        for (int j = 0; j < 8; ++j) v[j] += o.v[j];
        return *this;
    }
};
inline FloatLanes operator+(FloatLanes a, const FloatLanes& b) noexcept { return a += b; }
inline FloatLanes operator-(FloatLanes a, const FloatLanes& b) noexcept {
    for (int j = 0; j < 8; ++j) a.v[j] -= b.v[j];
    return a;
}
inline FloatLanes operator*(float s, FloatLanes a) noexcept {
    for (int j = 0; j < 8; ++j) a.v[j] = s * a.v[j];
    return a;
}
QORIMG_EXPORT void ComplexFftForwardLanes(int n, FloatLanes* sequence, FloatLanes* scratch, const float* work) noexcept;
QORIMG_EXPORT void ComplexFftBackwardLanes(int n, FloatLanes* sequence, FloatLanes* scratch,
                                           const float* work) noexcept;
// The factors of an initialised work array, in pass order.
QORIMG_EXPORT std::vector<int> ComplexFftFactors(int n, const float* work);

// --- Richardson-Lucy core ---

// The two work arrays of the frame's line and column lengths and a column
// buffer, for the 2-D transforms of a G x F frame.
struct QORIMG_EXPORT FftPlan2D {
    std::vector<float> lineWork, columnWork, column;
    // False when the memory cannot be had.
    [[nodiscard]] bool Create(int G, int F);
};

// Forward: every line then every column with exp(-i...), then divided by
// G x F. Backward: the same with exp(+i...) unscaled, the real parts into
// out. Progress from start to end percent through the target (null: none);
// 0 when the target answered a cancel, else 1.
QORIMG_EXPORT int Fft2DForward(FftPlan2D& plan, const float* in, float* out, int G, int F, CZylImage* progress,
                               int start, int end);
QORIMG_EXPORT int Fft2DBackward(FftPlan2D& plan, float* in, float* out, int G, int F, CZylImage* progress, int start,
                                int end);

// Restores one W x H plane in place with the 64 x 64 psf: 0 done, 1 out of
// memory, 2 cancelled (1 and 2 leave the plane as it was). A plane whose
// every pixel is rejected keeps its values (result 0).
QORIMG_EXPORT int LucyDeconvolvePlane(float* plane, int W, int H, const float* psf, int iterations, double adu,
                                      double noise, double chiLimit, double reject, CZylImage* progress, int label);

// --- Power-of-two real FFT with its twiddle table ---
//
// G(k) = (1 / sqrt n) sum_j x(j) exp(+2 pi i j k / n) in the packed
// half-complex layout: element k holds Re G(k) for k = 0 .. n/2, element
// n/2 + k holds Im G(k) for k = 1 .. n/2 - 1. The 2-D layout keeps rows
// 0 .. ny/2 and ny/2 + 1 .. ny - 1 of the non-redundant half, columns 0 and
// nx/2 in the 1-D layout along the columns.
class QORIMG_EXPORT RealFftTable {
public:
    // Sets the table up for n = 2^m (m = -1: as it is). False when the
    // memory cannot be had.
    [[nodiscard]] bool Setup(int m);
    // Transform the work area's first half in place; the result lands in
    // Result().
    void Forward();
    void Inverse();
    float* Input() noexcept { return work_.data(); }
    float* Result() noexcept { return work_.data() + resultOffset_; }
    int Length() const noexcept { return n_; }
    double Scale() const noexcept { return scale_; }

private:
    int m_ = -1, n_ = 0;
    int resultOffset_ = 0;
    double scale_ = 1.0;
    std::vector<float> cosine_, sine_, work_;
    std::vector<int> reverse_;
};

// The blur operator's state: the grid's logarithms, its first-use flags and
// the transform table, owned by one plane's deconvolution.
struct QORIMG_EXPORT MemOperatorState {
    int log2x = 0, log2y = 0;
    bool gridChecked = false, firstCallSeen = false, firstSpectrum = false, secondSpectrum = false;
    bool firstWasMode3 = false;
    RealFftTable table;
    void Reset() noexcept;
};

// 2^m as unsigned (1 for m <= 0); the non-zero logarithm of a one-row or
// one-column grid, else -1.
QORIMG_EXPORT unsigned PowerOfTwo(int m) noexcept;
QORIMG_EXPORT int SingleAxisLog2(int log2x, int log2y) noexcept;
// The smallest m with 2^m >= n (n >= 1), from integer bits.
QORIMG_EXPORT int CeilLog2(int n) noexcept;

// One-dimensional transform of 2^m values (sign 1 forward, -1 inverse);
// in and out may be the same array. False when out of memory.
[[nodiscard]] QORIMG_EXPORT bool RealFft1D(RealFftTable& table, int m, const float* in, float* out, int sign);
// The separable pass over the grid of the state's logarithms.
[[nodiscard]] QORIMG_EXPORT bool RealFft2DSeparable(MemOperatorState& state, const float* in, float* out, int sign);
// The combination step in place: 0, or 1 when the scratch cannot be had.
QORIMG_EXPORT int Fft2DCombine(const MemOperatorState& state, float* grid, int sign);
QORIMG_EXPORT void Fft2DCombineWith(float* grid, int log2x, int log2y, int sign, float* scratch);
// out = a x b (sign 1) or a x conj b (sign -1) in the layout of the state's
// grid; out may be a.
QORIMG_EXPORT void SpectrumMultiply(const MemOperatorState& state, float* out, const float* a, const float* b,
                                    int sign);

// --- Maximum-entropy core ---

struct MemControl {
    double rmsChangeLimit = 0.5, maxChangeLimit = 1.0, dataChangeLimit = 0.05, iterationLimit = 0;
};

// Lays the (2 halfWidth + 1) x (2 halfHeight + 1) kernel out on the nx x ny
// grid with its centre on element (0, 0).
QORIMG_EXPORT void WrapKernel(const float* kernel, float* grid, int halfWidth, int halfHeight, int nx, int ny);

// mode -1 reset, 1 convolution, 2 correlation, 3 convolution with the
// first call's kernel; the status (0, 1 bad mode or grid, 7 out of memory,
// 8 cancelled) is returned.
QORIMG_EXPORT int MemPsfOperator(MemOperatorState& state, float* out, const float* in, const float* kernel,
                                 float* fftWork, int nx, int ny, int halfWidth, int halfHeight, int mode,
                                 CZylImage* progress, int start, int end);

// Restores one width x height plane with the 63 x 63 kernel into result:
// 0 or 5 done, 1 variance not above 0 or a data sum not above 0, 3 operator
// failure, 7 out of memory, 8 cancelled. data may be destroyed. Planes under
// 64 on an axis are padded to 64.
QORIMG_EXPORT int MemDeconvolvePlane(float* data, float* result, int width, int height, const float* kernel,
                                     double variance, int iterationLimit, CZylImage* progress, int label,
                                     MemControl* control = nullptr);

// The padded grid side of a plane side: the next power of two, at least 64.
QORIMG_EXPORT int MemGridSide(int side) noexcept;

}  // namespace lumivex::deconv
