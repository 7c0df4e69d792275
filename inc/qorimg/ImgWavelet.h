// The orthonormal Daubechies wavelet engine of the multiband sharpening.
//
// The transforms work in place on a buffer image the caller makes
// (CalcBufferSize, CopyToBuffer); this image serves only for progress. Level
// k (0 the finest) works on columns 0 .. (W >> k) - 1 and rows
// 0 .. (H >> k) - 1 of the buffer; within it the top-left quarter is the
// low band, the top-right high along rows, the bottom-left high along
// columns and the bottom-right high along both. Lines wrap around
// (periodic extension). Passes run in parallel over lines and stop, between
// passes, when the user cancels (the result is then 0 and the buffer partly
// transformed). Nothing is recorded: the caller owns the history.
//
// A type outside Haar .. Daubechies10, levels below 1 or so many that
// 2^(levels + 1) overflows, too few weights, or a transform before
// SetDaubechyParams throw std::invalid_argument.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <vector>

class QORIMG_EXPORT CImgWavelet : public CZylImage {
public:
    enum WaveletType : int {
        Haar = 0,
        Daubechies2,
        Daubechies3,
        Daubechies4,
        Daubechies5,
        Daubechies6,
        Daubechies7,
        Daubechies8,
        Daubechies9,
        Daubechies10
    };

    CImgWavelet() = default;
    CImgWavelet(const CImgWavelet& other);
    CImgWavelet& operator=(const CImgWavelet& other);
    ~CImgWavelet() override = default;

    void SetDaubechyParams(WaveletType type);
    // (0, 0, W, H): the area's sides rounded up to multiples of 2^levels,
    // at least 2^(levels + 1).
    void CalcBufferSize(const CRect* area, int levels, CRect* buffer) const;
    // Buffer row j from source row top + j, columns from left on, clipped to
    // both images; the rest of each row repeats its last value, the rows
    // below repeat the last copied row.
    void CopyToBuffer(CZylImage* buffer, CZylImage* source, const CRect* area) const;
    [[nodiscard]] int DoMultiResSubbandDecomposition(CZylImage* buffer, int levels, int progress);
    // Weights per level k (0 the finest): w1 the top-right, w2 the
    // bottom-left, w3 the bottom-right quarter; lowWeight the residual band
    // about the plane's mid level.
    [[nodiscard]] int DoMultiResSubbandComposition(CZylImage* buffer, int levels, float lowWeight,
                                                   const std::vector<float>& w1, const std::vector<float>& w2,
                                                   const std::vector<float>& w3, int progress);
    // Buffer rows and columns of the area's size to (left, top + row) of the
    // destination, clipped to both images.
    void CopyFromBuffer(CZylImage* destination, const CRect* area, CZylImage* buffer) const;

    [[nodiscard]] int FilterLength() const noexcept { return m_nLength; }
    const float* SynthesisLow() const noexcept { return m_h; }
    const float* SynthesisHigh() const noexcept { return m_g; }

protected:
    void Wavelet1d(std::vector<float>& line) const;
    void InvWavelet1d(std::vector<float>& line) const;
    [[nodiscard]] int Wavelet2d(CZylImage* buffer, const CRect* region);
    [[nodiscard]] int InvWavelet2d(CZylImage* buffer, const CRect* region, float low, float w1, float w2, float w3);

private:
    // One pass over the rows (bRows) or columns of the region of one plane.
    template <class F>
    [[nodiscard]] bool Pass(CZylImage* buffer, int plane, int w, int h, bool bRows, F transform);

    int m_nLength = -1;
    float m_h[20] = {};
    float m_g[20] = {};
    float m_ha[20] = {};
    float m_ga[20] = {};
};
