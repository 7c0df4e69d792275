// Bindings of the whole-plane transfers to their pipelines.
//
// The three transfers are copies of a rectangle between float planes, which
// the image class library's paste pipeline computes exactly:
//   paste(x, y) = input(x - start_x + shift_x, y - start_y + shift_y).
// Each function below states its own mapping onto it; a dedicated pipeline
// of this library replaces the call inside the function and nothing else.
#include "ZylPlaneKernels.h"

#include "qorcim/PasteKernels.h"

#include <HalideRuntime.h>

namespace lumivex::img {
namespace {

// A float plane over caller memory: width x lines, lines contiguous.
class FloatPlane {
public:
    FloatPlane(const float* host, int width, int lines) {
        dim_[0] = halide_dimension_t(0, width, 1);
        dim_[1] = halide_dimension_t(0, lines, width);
        buf_.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(host));
        buf_.type = halide_type_t(halide_type_float, 32);
        buf_.dimensions = 2;
        buf_.dim = dim_;
    }
    FloatPlane(const FloatPlane&) = delete;
    FloatPlane& operator=(const FloatPlane&) = delete;
    halide_buffer_t* get() { return &buf_; }

private:
    halide_dimension_t dim_[2];
    halide_buffer_t buf_{};
};

}  // namespace

bool PastePlane(const float* src, int srcWidth, int srcHeight, float* dst, int width, int height, int left, int top,
                int right, int bottom) {
    FloatPlane in(src, srcWidth, srcHeight);
    FloatPlane out(dst, width, height);
    return kernels::cim::paste_float(in.get(), left, right, top, bottom, left, top, out.get()) == 0;
}

bool CropPlane(const float* src, int srcWidth, int srcHeight, float* dst, int dstWidth, int dstHeight, int left,
               int top) {
    FloatPlane in(src, srcWidth, srcHeight);
    FloatPlane out(dst, dstWidth, dstHeight);
    return kernels::cim::paste_float(in.get(), 0, dstWidth, 0, dstHeight, left, top, out.get()) == 0;
}

bool LiftPlane(const float* copy, float* plane, int width, int height, int count) {
    if (count >= height) return true;  // nothing moves
    FloatPlane in(copy, width, height);
    FloatPlane out(plane, width, height);
    return kernels::cim::paste_float(in.get(), 0, width, 0, height - count, 0, count, out.get()) == 0;
}

}  // namespace lumivex::img
