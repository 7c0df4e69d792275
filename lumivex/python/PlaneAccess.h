// What the hand-written functions of lumivex.processing share: defining an
// overload, the float-pixel check, a plane as a dense float buffer (in place
// or gathered) and a zeroed result shaped like an argument.
#pragma once

#include "lumivex/python/LumivexException.h"

#include "qorimg/ZylImage.h"

#include <HalideRuntime.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumivex::python {

using ImagePtr = std::shared_ptr<CZylImage>;

// Defines `f` under `name`; an attribute of that name already there becomes
// its sibling, so the new function joins it as a further overload.
template <class F, class... Extra>
inline void Define(pybind11::module_& scope, const char* name, F&& f, const Extra&... extra) {
    pybind11::cpp_function function(std::forward<F>(f), pybind11::name(name), pybind11::scope(scope),
                                    pybind11::sibling(pybind11::getattr(scope, name, pybind11::none())), extra...);
    scope.add_object(name, function, true);
}

// `who` names the caller in the message ("the math functions need ...").
inline void RequireFloatPixels(const CZylImage& image, const char* who = "the math functions") {
    const CVmImage* vm = image.GetVmImage();
    if (image.GetBitsPixel() != DataTypeReal32 || !vm || vm->GetBytesPixel() != 4 ||
        vm->GetWidth() != image.GetWidth() || vm->GetHeight() != image.GetHeight() ||
        vm->GetPlanes() != image.GetPlanes())
        throw LumivexException(std::string("Unsupported pixel type: ") + who + " need an image of REAL32 pixels");
}

// One plane of an image as a two-dimensional float buffer (x stride 1, y
// stride width), in place or gathered; Finish() scatters a gathered result.
class Plane {
public:
    Plane(const CZylImage& image, int plane, bool write) : image_(image), plane_(plane), write_(write) {
        CVmImage& vm = *image.GetVmImage();
        const std::int64_t w = image.GetWidth(), h = image.GetHeight();
        const std::int64_t perBlock = vm.GetLinesPerBlock();
        const std::int64_t first = std::int64_t(plane) * h, last = first + h - 1;
        float* data = nullptr;
        if (perBlock > 0 && first / perBlock == last / perBlock && vm.GetBytesPerLine() == w * 4) {
            pin_ = std::make_unique<CVmImage::AutoReleaseHandle>(vm.ScopedHandle());
            data = reinterpret_cast<float*>(vm.GetImageAdr(0, 0, plane, !write, true, *pin_));
        }
        if (!data) {
            copy_.resize(std::size_t(w * h));
            if (!write)
                for (std::int64_t y = 0; y < h; ++y)
                    std::memcpy(copy_.data() + y * w, image.GetImageAdr(0, int(y), plane, CZylImage::ModeRead, nullptr),
                                std::size_t(w) * 4);
            data = copy_.data();
        }
        Describe(data, int(w), int(h));
    }
    // A dense work plane of its own.
    Plane(const CZylImage& shape, std::vector<float>& work) : image_(shape), plane_(0), write_(false) {
        Describe(work.data(), shape.GetWidth(), shape.GetHeight());
    }
    Plane(const Plane&) = delete;
    Plane& operator=(const Plane&) = delete;

    halide_buffer_t* buffer() { return &buffer_; }

    void Finish() {
        if (!write_ || copy_.empty()) return;
        const std::int64_t w = image_.GetWidth(), h = image_.GetHeight();
        for (std::int64_t y = 0; y < h; ++y)
            std::memcpy(image_.GetImageAdr(0, int(y), plane_, CZylImage::ModeWrite, nullptr), copy_.data() + y * w,
                        std::size_t(w) * 4);
    }

private:
    void Describe(float* data, int w, int h) {
        dim_[0] = halide_dimension_t(0, w, 1);
        dim_[1] = halide_dimension_t(0, h, w);
        buffer_.host = reinterpret_cast<std::uint8_t*>(data);
        buffer_.type = halide_type_t(halide_type_float, 32);
        buffer_.dimensions = 2;
        buffer_.dim = dim_;
    }

    const CZylImage& image_;
    int plane_;
    bool write_;
    std::unique_ptr<CVmImage::AutoReleaseHandle> pin_;
    std::vector<float> copy_;
    halide_dimension_t dim_[2];
    halide_buffer_t buffer_{};
};

inline ImagePtr NewResult(const CZylImage& shape) {
    RequireFloatPixels(shape);
    std::unique_ptr<CZylImage> result = shape.CloneWithoutImage();
    if (!result) throw LumivexException("Could not allocate the result image");
    return ImagePtr(std::move(result));
}

}  // namespace lumivex::python
