// Undefined (NaN) pixels held out of computations that cannot take them.
//
// One NaN spreads through a Fourier transform, an iterative restoration or
// an inpainting to every pixel it reaches, which for these operations is
// the whole image. So before such a computation each undefined pixel is
// given a value from its defined surroundings (the mean of its defined
// 8-neighbours, the rim of a hole first and its inside from the rim
// inward; 0 in a plane without a defined pixel), and after it the same
// pixels are made NaN again: the defined pixels stay defined, the undefined
// ones stay undefined. Planes without a NaN are neither copied nor touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CZylImage;

namespace lumivex::img {

class UndefinedPixels {
public:
    // One plane of width x height floats, element (x, y) at
    // data[y * rowStride + x * pixelStep]: every NaN filled and its place
    // kept.
    void Fill(float* data, int width, int height, std::ptrdiff_t rowStride, std::ptrdiff_t pixelStep);
    // The kept places of a plane of the same layout made NaN again.
    void Restore(float* data, std::ptrdiff_t rowStride, std::ptrdiff_t pixelStep) const;
    bool Empty() const noexcept { return where_.empty(); }
    std::size_t Count() const noexcept { return where_.size(); }
    // The kept places as y * width + x, in row order.
    const std::vector<std::int64_t>& Where() const noexcept { return where_; }

private:
    int width_ = 0;
    std::vector<std::int64_t> where_;  // y * width + x
};

// Every plane of a 32-bit float image filled in place while the object
// lives and made undefined again when it ends, on every path out.
class UndefinedPixelsHeld {
public:
    explicit UndefinedPixelsHeld(CZylImage& image);
    ~UndefinedPixelsHeld();
    UndefinedPixelsHeld(const UndefinedPixelsHeld&) = delete;
    UndefinedPixelsHeld& operator=(const UndefinedPixelsHeld&) = delete;

private:
    CZylImage& image_;
    std::vector<UndefinedPixels> planes_;
};

}  // namespace lumivex::img
