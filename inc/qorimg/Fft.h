// The serial two-dimensional Fourier transform of the processing library,
// with what the Wiener deconvolution needs.
//
// CFft owns two complex planes of one power-of-two size, array A and array
// B (nArray 0 and 1; any other value makes a member do nothing), row-major,
// element (x, y) at index y * W + x. Everything runs on the calling thread
// and reports no progress. The transform scales by 1 / sqrt(N) per line in
// both directions: forward exp(-2 pi i jk / N), inverse exp(+2 pi i jk / N),
// so over a plane the factor is 1 / sqrt(W H) each way. Amplitude/phase form
// is quadrant-swapped (frequency 0 at (W / 2, H / 2)).
//
// A transform reserves its work lines before it changes a line: a failed
// allocation leaves the planes as they were and returns -1.
#pragma once

#include "qorimg/Export.h"

#include <cstddef>

struct complex {
    float re;
    float im;
};

class QORIMG_EXPORT CFft {
public:
    CFft();
    virtual ~CFft();
    // The planes are owned: a copy would free them twice.
    CFft(const CFft&) = delete;
    CFft& operator=(const CFft&) = delete;
    CFft(CFft&& other) noexcept;
    CFft& operator=(CFft&& other) noexcept;

    // W, H: w and h rounded up to powers of two; two zero-filled planes.
    // 1, or 0 for a side below 1, an overflowing size or a failed allocation.
    [[nodiscard]] int Create(int w, int h);
    void Init();
    // 0, or -1 when the work lines cannot be had (planes untouched).
    [[nodiscard]] int Do(int nDirection, int nArray);
    void ToAmpPhase(int nArray);
    void ToReIm(int nArray);
    // Raised cosine about (W / 2, H / 2) of radius W / 2 (the width alone).
    void Windowing(int nArray);
    // A <- conj(A) B / |conj(A) B| (unchanged where 0). With one array in
    // amplitude/phase form and the other not, tells the user through the
    // processing library's notifier and changes nothing; both in that form
    // are converted back first.
    void CalcPOC();
    // Centroid peak of A's real parts after a Swap of A: x, y relative to
    // (W / 2, H / 2). No value above 0: x = y = 0. A window whose weights sum
    // to 0: the integer peak's offsets.
    void PeakOfPOC(double& x, double& y);
    // A Gaussian of peak 1000 / (2 * 3.14159) centred on (0, 0) with
    // wrap-around into A's real parts (imaginary parts 0); B untouched.
    void SetGauss(double sigma);
    // Smallest and largest re^2 + im^2 over A (0 and 0 for no plane).
    void GetMinMax(double* pMin, double* pMax) const;
    // A <- A conj(O) / (|O|^2 + k) with O the other object's array A; an
    // element whose denominator is 0 becomes 0.
    void Convolution(CFft* pOther, double k);
    // Bilinear log-polar resampling of one array's real parts (centre
    // (W / 2 - 0.5, H / 2 - 0.5), radii from the width). 1, or 0 when the
    // temporary plane cannot be had (array untouched).
    [[nodiscard]] int ToLogPolar(int nRMin, int bInscribed, int nAngleStart, int nAngleEnd, int bLogTone, int nArray);

    complex* GetImageAdrA() noexcept { return pA; }
    complex* GetImageAdrB() noexcept { return pB; }
    [[nodiscard]] int GetWidth() const noexcept { return nWidth; }
    [[nodiscard]] int GetHeight() const noexcept { return nHeight; }
    [[nodiscard]] int IsAmpPhase(int nArray) const noexcept {
        return nArray == 0 ? bAmpPhaseA : nArray == 1 ? bAmpPhaseB : 0;
    }
    // Quadrant swap (public for the tests and the deconvolution).
    void Swap(int nArray);

    // The twiddle line exp(-2 pi i k / N) (N <= the work length) and its
    // reader; exposed for the tests. CalcW allocates the line when no
    // transform holds one: 1, or 0 when memory ran out.
    [[nodiscard]] int CalcW(int N);
    [[nodiscard]] complex GetW(int span, int j, int N) const;
    // Sample of a plane (real or imaginary parts), nearest (0) or bilinear
    // (1); any other mode gives 0.
    [[nodiscard]] double Interp(const complex* plane, int bImaginary, int bBilinear, double x, double y) const;

private:
    [[nodiscard]] int NewWorkArea();
    void DeleteWorkArea();
    complex* LineFFT(int N, int nBits, int nDirection);
    complex* Array(int nArray) noexcept { return nArray == 0 ? pA : nArray == 1 ? pB : nullptr; }
    void Release() noexcept;

    int nWidth = 0;
    int nWidthBits = 0;
    int nHeight = 0;
    int nHeightBits = 0;
    complex* pA = nullptr;
    complex* pB = nullptr;
    complex* pWork1 = nullptr;
    complex* pWork2 = nullptr;
    complex* pWork3 = nullptr;
    int bAmpPhaseA = 0;
    int bAmpPhaseB = 0;
    int nWorkLen = 0;
};
