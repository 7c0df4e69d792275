// Bindings of the whole-plane transfers to this library's copy pipelines.
//
// Planes are float32, lines contiguous (x: minimum 0, stride 1; y: minimum 0,
// stride width); each function states its mapping onto its pipeline.
#include "ZylPlaneKernels.h"

#include "qorimg/GeometryKernels.h"

#include <HalideBuffer.h>

namespace lumivex::img {
namespace {

Halide::Runtime::Buffer<float, 2> Plane(const float* host, int width, int lines) {
    return Halide::Runtime::Buffer<float, 2>(const_cast<float*>(host), width, lines);
}

}  // namespace

// Source pixel (x, y) to (x, y) for x in [left, right), y in [top, bottom);
// every other pixel of the destination stays.
bool PastePlane(const float* src, int srcWidth, int srcHeight, float* dst, int width, int height, int left, int top,
                int right, int bottom) {
    auto in = Plane(src, srcWidth, srcHeight);
    auto out = Plane(dst, width, height);
    return kernels::paste_float(in.raw_buffer(), left, right, top, bottom, left, top, out.raw_buffer()) == 0;
}

// New pixel (x, y) = source pixel (x + left, y + top) over the whole new plane.
bool CropPlane(const float* src, int srcWidth, int srcHeight, float* dst, int dstWidth, int dstHeight, int left,
               int top) {
    auto in = Plane(src, srcWidth, srcHeight);
    auto out = Plane(dst, dstWidth, dstHeight);
    return kernels::crop_float(in.raw_buffer(), left, top, out.raw_buffer()) == 0;
}

// Lines count .. height - 1 of the copy become lines 0 .. height - count - 1
// of the plane; the last `count` lines of the plane stay.
bool LiftPlane(const float* copy, float* plane, int width, int height, int count) {
    if (count >= height) return true;  // nothing moves
    auto in = Plane(copy, width, height);
    auto out = Plane(plane, width, height);
    return kernels::paste_rect_float(in.raw_buffer(), 0, width, count, height, 0, count, out.raw_buffer()) == 0;
}

}  // namespace lumivex::img
