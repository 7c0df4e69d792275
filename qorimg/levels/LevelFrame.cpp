// The shared frame of the level and tone operations and the unary history
// record that these and many other operations open.
#include "LevelFrame.h"

#include "qorimg/GeometryKernels.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"
#include "qorsys/System.h"

#include <cstring>
#include <memory>

namespace lumivex {

// Opens the history record of a one-source operation, tests whether images can go through the
// float loops, and runs a kernel on one plane. FloatPixels is the base test, and SourceUsable
// applies it to both images before comparing their sizes. RunPlaneKernel addresses a plane from
// its first pixel, so both images must keep their planes in one block, the condition WholePlanes
// tests. FloatPlane and FloatTable only describe caller memory to Halide and never own it.
ImageHistoryCommitter make_unary_history_committer(CImage* target, const std::string& name, CImage* source,
                                                   const ImageParameters& params, ImageProcExecuteContext* context) {
    ImageHistoryCommitter::ContextPtr processing = context ? context->processing_context() : nullptr;
    return ImageHistoryCommitter(target, ImageHistoryCommitter::Type::UnaryProcessing, name, source, params,
                                 processing);
}

}  // namespace lumivex

namespace lumivex::img::levels {

bool FloatPixels(const CZylImage& image) {
    return !image.IsEmpty() && image.GetBitsPixel() == DataTypeReal32 && image.GetWidth() > 0 &&
           image.GetHeight() > 0 && image.GetPlanes() >= 1 && (!image.IsColor() || image.GetPlanes() >= 3);
}

bool ValidPlane(const CZylImage& image, int plane) {
    return !image.IsColor() || (plane >= 0 && plane < image.GetPlanes());
}

bool SourceUsable(const CZylImage& destination, const CZylImage* source) {
    return source && FloatPixels(destination) && FloatPixels(*source) && source->GetWidth() >= destination.GetWidth() &&
           source->GetHeight() >= destination.GetHeight() && source->GetPlanes() >= destination.GetPlanes();
}

bool WholePlanes(const CZylImage& a, const CZylImage& b) {
    using Policy = CVmManager::AllocationPolicy;
    return !a.IsEmpty() && !b.IsEmpty() && a.GetAllocationPolicy() != Policy::FixedSize &&
           b.GetAllocationPolicy() != Policy::FixedSize;
}

bool ParallelRows() { return (lumivex::System::SIMD() & lumivex::System::SIMD_SSE) != 0; }

PlaneRows::PlaneRows(const CZylImage& image, int plane, bool write)
    : image_(image), plane_(plane), write_(write), width_(std::size_t(image.GetWidth())) {
    if (image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        whole_.emplace(image, 0, 0, plane, write);
}

Rect ProcessingRect(const CZylImage& image, lumivex::ImageProcExecuteContext* context) {
    Rect r;
    image.NormalizeRect(context, r.left, r.top, r.right, r.bottom);
    return r;
}

// Pixel (x, y) lies at host[(y - y0) * width + (x - x0)], so lines must follow each other without
// padding.
FloatPlane::FloatPlane(const float* host, int width, int lines, int x0, int y0) {
    dim_[0] = halide_dimension_t(x0, width, 1);
    dim_[1] = halide_dimension_t(y0, lines, width);
    // Constness is dropped because one wrapper serves inputs and outputs alike; a kernel must not
    // write through a buffer wrapped around read-locked memory.
    buf_.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(host));
    buf_.type = halide_type_t(halide_type_float, 32);
    buf_.dimensions = 2;
    // The buffer points into this object's own dim_, so a copied wrapper would still refer to the
    // first one; that is why copying is deleted.
    buf_.dim = dim_;
}

FloatTable::FloatTable(const float* host, int count) {
    dim_[0] = halide_dimension_t(0, count, 1);
    buf_.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(host));
    buf_.type = halide_type_t(halide_type_float, 32);
    buf_.dimensions = 1;
    buf_.dim = dim_;
}

bool RunPlaneKernel(const CZylImage& source, CZylImage& destination, int plane, const Rect& rect,
                    const PlaneKernel& kernel) {
    // An empty rectangle counts as success, and no plane is locked for it.
    if (rect.Empty()) return true;
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = destination.GetWidth(), dh = destination.GetHeight();
    CVmImage::AutoReleaseHandle sp = source.ScopedHandle(), dp = destination.ScopedHandle();
    const float* s = source.GetImageAdr(0, 0, plane, CZylImage::ModeReadLock, sp);
    float* d = destination.GetImageAdr(0, 0, plane, CZylImage::ModeLock, dp);
    if (!s || !d) return false;
    FloatPlane in(s, sw, sh);
    if (rect.Whole(destination) && s != d) {
        FloatPlane out(d, dw, dh);
        return kernel(in.get(), out.get()) == 0;
    }
    std::vector<float> temp(std::size_t(rect.Width()) * std::size_t(rect.Height()), 0.0f);
    // The temporary carries image coordinates, so the kernel reads the matching source pixels. For
    // left 10 and right 30 it is 20 wide and covers x 10 to 29.
    FloatPlane part(temp.data(), rect.Width(), rect.Height(), rect.left, rect.top);
    if (kernel(in.get(), part.get()) != 0) return false;
    // The paste receives the rectangle separately, so the temporary is renumbered from 0 first; in
    // that example x 10 to 29 becomes 0 to 19.
    part.MoveTo(0, 0);
    FloatPlane out(d, dw, dh);
    return lumivex::kernels::paste_float(part.get(), rect.left, rect.right, rect.top, rect.bottom, 0, 0, out.get()) ==
           0;
}

}  // namespace lumivex::img::levels
