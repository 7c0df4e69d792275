// Helpers of the pixel-type conversion tests: stored samples written into and
// read out of an image as doubles (plane after plane, line after line),
// through the block memory, whatever the pixel type.
#pragma once

#include "qorcim/Image.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace converttest {

template <class F>
void WithStoredType(const CImage& image, F&& f) {
    switch (image.GetBitsPixel()) {
        case DataTypeInt8: f(std::uint8_t{}); break;
        case DataTypeInt16: image.IsSigned() ? f(std::int16_t{}) : f(std::uint16_t{}); break;
        case DataTypeInt32: image.IsSigned() ? f(std::int32_t{}) : f(std::uint32_t{}); break;
        case DataTypeReal32: f(float{}); break;
        case DataTypeReal64: f(double{}); break;
        default: break;
    }
}

// Each value is converted to the stored type by a plain cast (integers must
// be in range).
inline void WriteValues(CImage& image, const std::vector<double>& values) {
    CVmImage& vm = *image.GetVmImage();
    WithStoredType(image, [&](auto t) {
        using T = decltype(t);
        std::size_t i = 0;
        for (std::int64_t p = 0; p < vm.GetPlanes(); ++p)
            for (std::int64_t y = 0; y < vm.GetHeight(); ++y) {
                std::uint8_t* line = vm.GetImageAdr(0, y, p, false, false);
                for (std::int64_t x = 0; x < vm.GetWidth(); ++x) {
                    const T v = static_cast<T>(values.at(i++));
                    std::memcpy(line + x * sizeof(T), &v, sizeof(T));
                }
            }
    });
}

inline std::vector<double> ReadValues(const CImage& image) {
    std::vector<double> out;
    CVmImage& vm = *image.GetVmImage();
    WithStoredType(image, [&](auto t) {
        using T = decltype(t);
        for (std::int64_t p = 0; p < vm.GetPlanes(); ++p)
            for (std::int64_t y = 0; y < vm.GetHeight(); ++y) {
                const std::uint8_t* line = vm.GetImageAdr(0, y, p, true, false);
                for (std::int64_t x = 0; x < vm.GetWidth(); ++x) {
                    T v;
                    std::memcpy(&v, line + x * sizeof(T), sizeof(T));
                    out.push_back(static_cast<double>(v));
                }
            }
    });
    return out;
}

// The stored bytes in store order.
inline std::vector<std::uint8_t> ReadBytes(const CImage& image) {
    std::vector<std::uint8_t> out;
    CVmImage& vm = *image.GetVmImage();
    for (std::int64_t p = 0; p < vm.GetPlanes(); ++p)
        for (std::int64_t y = 0; y < vm.GetHeight(); ++y) {
            const std::uint8_t* line = vm.GetImageAdr(0, y, p, true, false);
            out.insert(out.end(), line, line + vm.GetBytesPerLine());
        }
    return out;
}

}  // namespace converttest
