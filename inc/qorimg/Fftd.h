// The parallel two-dimensional Fourier transform of the processing library.
//
// CFftd owns two complex planes of one power-of-two size, array A and array
// B (nArray 0 and 1; any other value makes a member do nothing). Planes are
// row-major, element (x, y) at index y * W + x, 16-byte aligned. In
// amplitude/phase form `re` holds the amplitude and `im` the phase in
// radians, with the quadrants swapped so that frequency 0 lies at
// (W / 2, H / 2).
//
// Sign and scale conventions (per line of length N, not interchangeable):
// - Do forward:   X[k] = sum x[j] exp(+2 pi i jk / N), unscaled; its
//                 inverse divides by N per line (rows, then columns).
// - Do1D forward: X[k] = sum x[j] exp(-2 pi i jk / N) per row, unscaled; its
//                 inverse divides by N.
// For real input the two mirror the spectrum (k lands at N - k), which
// leaves amplitudes and phase-only correlation unchanged.
//
// Loops run in parallel (OpenMP, static schedule) over rows or columns and
// report one progress step per line to the image named by SetProgressImg
// (null: none); the progress counter of CZylImage accepts steps from worker
// threads. A transform reserves everything it needs before it changes a
// line, so a failed allocation leaves the planes as they were and returns -1.
//
// CFftdCache keeps one transformed reference plane between calls of the
// shift and rotation estimates.
#pragma once

#include "qorimg/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CZylImage;

struct dcomplex {
    float re;
    float im;
};

class QORIMG_EXPORT CFftd {
public:
    // The smallest power of two not below n (1 for n <= 1, 0 for n <= 0 or
    // beyond 2^30), by integer bit arithmetic.
    [[nodiscard]] static int GetCeilPowerOf2(int n);
    // The largest power of two not above n (0 for n <= 0).
    [[nodiscard]] static int GetFloorPowerOf2(int n);

    CFftd();
    virtual ~CFftd();
    // The planes are owned: a copy would free them twice.
    CFftd(const CFftd&) = delete;
    CFftd& operator=(const CFftd&) = delete;
    CFftd(CFftd&& other) noexcept;
    CFftd& operator=(CFftd&& other) noexcept;

    void SetProgressImg(CZylImage* img) noexcept { pProgressImg = img; }

    // Sizes W and H to the powers of two not below w and h and allocates two
    // zero-filled planes: 1, or 0 for a side below 1, a plane whose byte
    // count overflows, or a failed allocation (planes held before are
    // released first).
    [[nodiscard]] int Create(int w, int h);
    // As Create, but the planes keep whatever the allocator gives: for a
    // caller that writes every element of a plane before anything reads
    // it (Zero clears a plane it does not cover).
    [[nodiscard]] int CreateUnfilled(int w, int h);
    // Zero-fills both planes, one progress step per row.
    void Init();
    // Zero-fills one array, without progress.
    void Zero(int nArray);

    // 2-D transform in place (nDirection 0 forward, 1 inverse): 0, or -1
    // when the scratch memory cannot be had (planes untouched).
    [[nodiscard]] int Do(int nDirection, int nArray);
    // 1-D transform of every row in place; results as Do.
    [[nodiscard]] int Do1D(int nDirection, int nArray);

    // Exchanges the left and right halves of every row, then the upper and
    // lower halves (its own inverse for even sizes).
    void Swap(int nArray);
    // Only the exchange of the left and right halves of every row.
    void SwapX(int nArray);
    // (re, im) -> (|z|, arg z), then Swap; the array's flag becomes 1.
    void ToAmpPhase(int nArray);
    // Swap, then (a, phi) -> (a cos phi, a sin phi); the flag becomes 0.
    void ToReIm(int nArray);
    // Radial raised cosine 0.5 + 0.5 cos(pi d / R) about (W / 2, H / 2),
    // R = min(W, H) / 2, 0 at d >= R.
    void Windowing(int nArray);
    // A <- a W x H plane of floats (row-major) as real parts with zero
    // imaginary parts, windowed: what filling A with it and Windowing(0)
    // give, in one pass (Windowing's progress steps).
    void PutWindowed(const float* plane);
    // The same into either array (nArray as for Windowing).
    void PutWindowed(const float* plane, int nArray);

    dcomplex* GetImageAdrA() noexcept { return pA; }
    dcomplex* GetImageAdrB() noexcept { return pB; }
    [[nodiscard]] int GetWidth() const noexcept { return nWidth; }
    [[nodiscard]] int GetHeight() const noexcept { return nHeight; }
    [[nodiscard]] int IsAmpPhase(int nArray) const noexcept {
        return nArray == 0 ? bAmpPhaseA : nArray == 1 ? bAmpPhaseB : 0;
    }

    // --- Phase-only correlation ---

    // A <- conj(A) B / |conj(A) B| (left unchanged where the product is 0);
    // B is not changed, so a transformed reference in B can be cached.
    void CalcPOC();
    // The same against a spectrum of W x H elements held elsewhere (a
    // cached reference), which B would otherwise have to receive first.
    void CalcPOC(const dcomplex* reference);
    // A <- conj(R) B / |conj(R) B| for a first spectrum R held elsewhere:
    // what CalcPOC gives once R has been copied into A.
    void CalcPOCFrom(const dcomplex* first);
    // The same per row for the columns below W / 4 and from 3 W / 4 on;
    // the columns between become 0 (half of the band of unswapped rows).
    void CalcPOC1D();
    // Peak of the real parts of A (the swapped correlation surface): with
    // both pointers the integer peak is (*col, *row), else the first largest
    // value above 0. x, y: the sub-pixel displacement relative to
    // (W / 2, H / 2); peak: the real part at the integer peak. Without any
    // value above 0 the result is x = y = 0 and peak 0.
    void PeakOfPOC(const int* col, const int* row, double& x, double& y, double& peak);
    // The same for a surface of the whole band that was blurred by a
    // Gaussian of radius `blur` before the peak is read: the sub-pixel
    // position is that of the peak shape the blur leaves, fitted along the
    // peak's row and column. A blur of 0 or less reads the surface as
    // limited to half the band, as above. `centreRemoved`: the value at
    // (W / 2, H / 2) was set to 0 before the blur; along a line whose
    // samples meet what that leaves, the half-band evaluation is kept.
    void PeakOfPOC(const int* col, const int* row, double& x, double& y, double& peak, double blur,
                   bool centreRemoved = false);
    // Peak of one row, relative to W / 2 (x = 0 when nothing exceeds 0).
    void PeakOfPOC1D(int row, double& x);
    // Peak of the mean of rows 20 .. H - 21 (written into row 0); needs
    // H > 40, else x is left as it was.
    void PeakOfPOC1D(double& x);
    // Log-polar resampling of one array in place (angles in degrees): column
    // x the angle, row y the logarithm of the radius. 1, or 0 when the
    // temporary plane cannot be had or a pipeline fails (array untouched).
    [[nodiscard]] int ToLogPolar(int nRMin, int bInscribed, int nAngleStart, int nAngleEnd, int bLogTone, int nArray);
    // The same with the temporary plane in `scratch` (W x H elements, not
    // the array itself; its contents are lost); null allocates one.
    [[nodiscard]] int ToLogPolar(int nRMin, int bInscribed, int nAngleStart, int nAngleEnd, int bLogTone, int nArray,
                                 dcomplex* scratch);

    // --- Line kernels (public for the tests; they need their tables) ---

    // Split-radix line transform in place (N samples, a power of two):
    // forward exp(+2 pi i jk / N) unscaled, inverse exp(-2 pi i jk / N) / N.
    // Needs the split-radix tables of N or of any longer line (a longer
    // table holds every shorter one's sections). Returns the line.
    dcomplex* LineFFT_SR(dcomplex* line, int N, int nDirection);
    // Radix-2 decimation-in-time transform in place: forward
    // exp(-2 pi i jk / N) unscaled, inverse exp(+2 pi i jk / N) / N. Needs
    // MakeTable(N).
    dcomplex* LineFFT(dcomplex* line, int N, int nDirection);
    // The same transform with two-sample vector butterflies and the last
    // stage in a loop of its own; same tables, same result.
    dcomplex* LineFFT_x(dcomplex* line, int N, int nDirection);
    // Tables of the split-radix family: pTable (N floats, the cos/sin table
    // w of nw = N / 2) and pIndex (max(N, 2) ints, ip). 1, or 0 when memory
    // ran out (the tables held before stay).
    [[nodiscard]] int MakeTableSR(int N);
    // Tables of the radix-2 family: sines (N + N / 4 floats) and the bit
    // reversal (N ints). 1, or 0 when memory ran out.
    [[nodiscard]] int MakeTable(int N);
    const float* GetTable() const noexcept { return pTable; }
    const std::int32_t* GetIndex() const noexcept { return pIndex; }
    [[nodiscard]] std::size_t GetTableLength() const noexcept { return nTableLen; }
    // The twiddle line W[k] = exp(-2 pi i k / N) into a line of its own; no
    // transform reads it. 1, or 0 when memory ran out.
    [[nodiscard]] int CalcW(int N);
    // W[(j (N / span)) mod N] = exp(-2 pi i j / span).
    [[nodiscard]] dcomplex GetW(int span, int j, int N) const;

private:
    [[nodiscard]] int NewWorkArea(int nLen);
    void DeleteWorkArea();
    void DeleteTables();
    void ShowProgress();
    dcomplex* Array(int nArray) noexcept { return nArray == 0 ? pA : nArray == 1 ? pB : nullptr; }
    void Release() noexcept;

    void SubPixPeakPEF(int col, int row, int bBoth, double& x, double& y);
    void SubPixPeakBlurred(int col, int row, double blur, bool centreRemoved, double& x, double& y);
    double u(double band, int n, int line, int a, int bHorizontal) const;
    double v(double band, int n, int line, int a, int bHorizontal) const;
    double SurfaceAt(int n, int line, int bHorizontal) const;

    // The split-radix package's routines, in single precision. n counts
    // floats (two per sample); w and ip are the tables of MakeTableSR and nw
    // the w section length they were built with (ip[0]).
    static void makeipt(int nw, std::int32_t* ip);
    static void btfly_32(int n, float* a, const float* w);
    static void btfly_I32(int n, float* a, const float* w);
    static void bitrv2(int n, const std::int32_t* ip, float* a);
    static void bitrv2conj(int n, const std::int32_t* ip, float* a);
    static void bitrv216(float* a);
    static void bitrv216neg(float* a);
    static void bitrv208(float* a);
    static void bitrv208neg(float* a);
    static void cftrec4(int n, float* a, int nw, const float* w);
    static int cfttree(int n, int j, int k, float* a, int nw, const float* w);
    static void cftleaf(int n, int isplt, float* a, int nw, const float* w);
    static void cftmdl1(int n, float* a, const float* w);
    static void cftmdl2(int n, float* a, const float* w);
    static void cftfx41(int n, float* a, int nw, const float* w);
    static void cftf161(float* a, const float* w);
    static void cftf162(float* a, const float* w);
    static void cftf081(float* a, const float* w);
    static void cftf082(float* a, const float* w);
    static void cftf040(float* a);
    static void cftb040(float* a);
    static void cftx020(float* a);

    int nWidth = 0;
    int nWidthBits = 0;
    int nHeight = 0;
    int nHeightBits = 0;
    CZylImage* pProgressImg = nullptr;
    dcomplex* pA = nullptr;
    dcomplex* pB = nullptr;
    dcomplex* pWork1 = nullptr;
    dcomplex* pWork2 = nullptr;
    dcomplex* pWork3 = nullptr;
    int bAmpPhaseA = 0;
    int bAmpPhaseB = 0;
    int nWorkLen = 0;
    float* pTable = nullptr;
    std::int32_t* pIndex = nullptr;
    std::size_t nTableLen = 0;
    // The line length the split-radix tables were built for (0: the tables
    // held are the radix-2 ones, or none).
    int nTableN = 0;
};

class QORIMG_EXPORT CFftdCache {
public:
    enum Type : int { Shift = 1, Rotation = 2 };

    // width * height zero elements; a negative count throws
    // std::length_error.
    CFftdCache(Type t, int width, int height);
    // The same with the first min(available, width * height) elements
    // taken from `source` (the rest zero), without clearing them first.
    CFftdCache(Type t, int width, int height, const dcomplex* source, std::size_t available);
    // A copy takes the plane, not the scratch transform.
    CFftdCache(const CFftdCache& other);
    CFftdCache(CFftdCache&& other) noexcept;
    CFftdCache& operator=(const CFftdCache& other);
    CFftdCache& operator=(CFftdCache&& other) noexcept;
    ~CFftdCache() = default;

    [[nodiscard]] Type type() const noexcept { return eType; }
    [[nodiscard]] int Width() const noexcept { return nWidth; }
    [[nodiscard]] int Height() const noexcept { return nHeight; }
    [[nodiscard]] const dcomplex* GetImageAdr() const noexcept { return data.data(); }
    dcomplex* GetImageAdr() noexcept { return data.data(); }
    [[nodiscard]] std::size_t Size() const noexcept { return data.size(); }

    // The transform the last estimate worked in, kept for the next one of
    // the same size so that its planes are neither allocated nor faulted in
    // again; null when none is kept.
    [[nodiscard]] CFftd* Workspace() noexcept { return work.get(); }
    void KeepWorkspace(CFftd&& f);

private:
    Type eType;
    int nWidth;
    int nHeight;
    std::vector<dcomplex> data;
    std::unique_ptr<CFftd> work;
};
