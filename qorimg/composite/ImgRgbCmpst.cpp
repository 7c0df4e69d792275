// The RGB and CMY composites: one engine for both, with the whole-plane path
// over the composite kernels and the row path over the interpolator.
#include "qorimg/ImgRgbCmpst.h"

#include "../geometry/GeometrySupport.h"
#include "CompositKernelPath.h"
#include "qorimg/ColorKernels.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ImgSupport.h"

#include <HalideRuntime.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A source image and its placement on the destination grid. The shifts are in pixels and rotate is
// in degrees; the sine and cosine are taken after a conversion by kPi / 180. The image is
// borrowed, never freed here.
struct Channel {
    CZylImage* src = nullptr;
    double sx = 0, sy = 0, rotate = 0, scale = 1;
    int plane = 0;  // the plane read from the source
};

// The resampling a placement needs. It picks the kernel name in KernelChannel and the CInterp
// shift method in RowPath, so both paths class a channel alike.
enum class Kind { Int, Float, Rotate };

// True when v is a whole number that an int32 can hold, so the cast in KernelChannel is exact. NaN
// fails the first comparison, since it never equals itself, and an infinity fails the range test.
bool IsIntegral32(double v) {
    return std::trunc(v) == v && v >= double(std::numeric_limits<std::int32_t>::min()) &&
           v <= double(std::numeric_limits<std::int32_t>::max());
}

// Rotation is tested first and outranks the rest. Shifts (3, -2) at scale 1 give Int and (3.5, -2)
// gives Float, but (3, -2) at scale 2 is Float as well, because scaled pixels no longer land on
// whole source pixels. The comparisons are exact: a rotation of 360 still counts as Rotate.
Kind KindOf(const Channel& c) {
    if (c.rotate != 0.0) return Kind::Rotate;
    return IsIntegral32(c.sx) && IsIntegral32(c.sy) && c.scale == 1.0 ? Kind::Int : Kind::Float;
}

// The null test must come first, as the rest dereferences the image. The 32-bit float type is
// required because the row and kernel code handles the pixels as float.
bool Usable(const CZylImage* image) {
    return image && image->GetVmImage() && image->GetWidth() > 0 && image->GetHeight() > 0 &&
           image->GetBitsPixel() == DataTypeReal32;
}

// The sampler's part of a kernel name. The strings are joined into the name that RunCompositKernel
// receives, so they must match the kernels' spelling. A null result means that no kernel samples
// by this method.
const char* SamplerName(CInterp::Method interpolation) {
    switch (interpolation) {
        case CInterp::BILINEAR: return "bilinear";
        case CInterp::BICUBIC: return "bicubic";
        case CInterp::LANCZOS2: return "lanczos2";
        case CInterp::LANCZOS3: return "lanczos3";
        case CInterp::NEAREST: return "nearest";
        default: return nullptr;
    }
}

// A float plane over caller memory, its first element at (x0, y0).
class FloatPlane {
public:
    // The stride is counted in floats, not bytes, and may exceed the width when the view covers
    // part of a wider plane. Halide's buffer has one non-const host pointer for inputs and outputs
    // alike, hence the const_cast. The caller's memory must stay valid for as long as the view is
    // used.
    FloatPlane(const float* host, int width, int lines, int stride, int x0 = 0, int y0 = 0) {
        dim_[0] = halide_dimension_t(x0, width, 1);
        dim_[1] = halide_dimension_t(y0, lines, stride);
        buf_.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(host));
        buf_.type = halide_type_t(halide_type_float, 32);
        buf_.dimensions = 2;
        buf_.dim = dim_;
    }
    // buf_.dim points at this object's own dim_ array; a member-wise copy would still point into
    // the object it was copied from.
    FloatPlane(const FloatPlane&) = delete;
    FloatPlane& operator=(const FloatPlane&) = delete;
    halide_buffer_t* get() { return &buf_; }

private:
    halide_dimension_t dim_[2];
    halide_buffer_t buf_{};
};

// A one-plane float image of the destination's size on its manager with
// every pixel 0; empty when it cannot be had.
std::unique_ptr<CZylImage> ZeroPlane(const CZylImage& dst) {
    // Failure is reported as null, standard exceptions included, so that KernelPath can fall back
    // to the row path instead of passing an error on.
    try {
        auto manager = dst.GetVmImage()->VmManager();
        if (!manager) return nullptr;
        auto image =
            std::make_unique<CZylImage>(manager, DataTypeReal32, dst.GetWidth(), dst.GetHeight(), 1, 1.0, 0.0, 1);
        // The fill below and the kernel path treat a plane as one contiguous block of width *
        // height floats, so a different allocation policy is refused here.
        if (!image->GetVmImage() || image->GetAllocationPolicy() != CVmManager::AllocationPolicy::PerPlane)
            return nullptr;
        CVmImage::AutoReleaseHandle pin = image->ScopedHandle();
        float* p = image->GetImageAdr(0, 0, 0, CZylImage::ModeLock, pin);
        // The width is widened to size_t before the multiplication, so the pixel count of a large
        // plane does not overflow int.
        std::fill(p, p + std::size_t(dst.GetWidth()) * dst.GetHeight(), 0.0f);
        return image;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The channel resampled into `w` (one plane) over the rectangle by the add
// kernel with a zero first operand.
bool KernelChannel(CZylImage& w, CZylImage& zero, const Channel& c, const CRect& rect, int use_center,
                   CInterp::Method interpolation) {
    lumivex::img::composite::CompositScalars s;
    // Destination pixels whose source position falls outside the channel take 0, as the row path's
    // cleared rows give.
    s.outside = 0.0f;
    const Kind kind = KindOf(c);
    // The kernel is looked up by a name put together here. Whole shifts give
    // composit_intshift_add_float; a rotation at scale 1 with BILINEAR gives
    // composit_rotate_bilinear_add_float; a fractional shift at scale 2 with BICUBIC gives
    // composit_floatshift_with_scale_bicubic_add_float.
    std::string name = "composit_";
    if (kind == Kind::Int) {
        name += "intshift_add_float";
        // Exact casts: KindOf returned Int only after checking that both shifts are whole and fit
        // in 32 bits.
        s.ishift_x = std::int32_t(c.sx);
        s.ishift_y = std::int32_t(c.sy);
    } else {
        // The sampler matters only off the whole-pixel grid, so an Int placement runs its kernel
        // even with a method that has no sampler name.
        const char* sampler = SamplerName(interpolation);
        if (!sampler) {
            // No kernel samples by this method: the channel stays 0.
            CVmImage::AutoReleaseHandle pin = w.ScopedHandle();
            float* p = w.GetImageAdr(0, 0, 0, CZylImage::ModeLock, pin);
            // The plane has to be cleared rather than left alone: w is reused for the three
            // channels, and the previous channel's pixels would otherwise be copied into this one.
            std::fill(p, p + std::size_t(w.GetWidth()) * w.GetHeight(), 0.0f);
            return true;
        }
        const bool scaled = c.scale != 1.0;
        name += kind == Kind::Rotate ? "rotate" : "floatshift";
        if (scaled) name += "_with_scale";
        name += std::string("_") + sampler + "_add_float";
        s.shift_x = float(c.sx);
        s.shift_y = float(c.sy);
        // The centre belongs to the source image, not the destination. With use_center it is the
        // source's own GetStdCtr; otherwise it is the middle of the frame, so a 100 x 50 source
        // turns about (50, 25).
        CfPoint centre = c.src->GetStdCtr();
        if (!use_center) centre.Set(c.src->GetWidth() * 0.5, c.src->GetHeight() * 0.5);
        s.center_x = float(centre.fx);
        s.center_y = float(centre.fy);
        const double theta = c.rotate * kPi / 180.0;
        s.cosR = float(std::cos(theta));
        s.sinR = float(std::sin(theta));
        s.scale = float(c.scale);
    }
    // The zero plane is the first operand of an adding kernel, so the sum left in w is the
    // resampled channel alone. The result tells KernelPath whether to go on.
    return lumivex::img::composite::RunCompositKernel(name, w, &zero, c.src, &rect, s, c.plane);
}

// Copies the rectangle of plane 0 of `from` into plane `plane` of `to`.
void CopyRect(CZylImage& from, CZylImage& to, int plane, const CRect& r) {
    // The rectangle is half-open: right and bottom are not copied. Both handles are taken afresh
    // for each row and released at its end, so no row stays held while the next one is fetched.
    for (int y = r.top; y < r.bottom; ++y) {
        CVmImage::AutoReleaseHandle a = from.ScopedHandle(), b = to.ScopedHandle();
        const float* src = from.GetImageAdr(0, y, 0, CZylImage::ModeReadLock, a);
        float* dst = to.GetImageAdr(0, y, plane, CZylImage::ModeLock, b);
        std::copy(src + r.left, src + r.right, dst + r.left);
    }
}

// One composite job, filled by the Do overloads and then read by the shared functions. The
// channels stand in the order red, green, blue, or cyan, magenta, yellow when cmy is set, and the
// index has that meaning throughout.
struct Request {
    Channel ch[3];
    // Set by the overloads that take scales, even if each scale is 1. It sends RowPath through
    // GetPixelGrayRaw instead of CInterp and adds the scales to the history parameters.
    bool scaled = false;
    bool cmy = false;
    // When false, Compose goes straight to the row path without trying the kernels.
    bool allowKernel = true;
    int use_center = 0;
    CInterp::Method interpolation = CInterp::BILINEAR;
    lumivex::ImageProcExecuteContext* context = nullptr;
    // Null, or three ints in channel order. RowPath skips a channel whose entry is 0.
    const int* flags = nullptr;
    int show_progress = 0;
    // An empty caption makes the progress display use caption_id instead.
    std::string caption;
    int caption_id = 6108;
};

// The gate before any work: the destination needs exactly three float planes, and each source must
// be usable. On false the Do methods return with the destination unchanged and nothing recorded.
// The later functions dereference the sources without a test of their own and rely on this one.
bool Accepts(const CZylImage& dst, const Request& rq) {
    if (!Usable(&dst) || dst.GetPlanes() != 3) return false;
    for (const Channel& c : rq.ch)
        if (!Usable(c.src)) return false;
    return true;
}

// Whole-plane path; false (and the destination's pixels untouched when a
// working image could not be made) when the row path must run.
bool KernelPath(CZylImage& dst, const Request& rq, const CRect& rect) {
    using Policy = CVmManager::AllocationPolicy;
    if (dst.GetAllocationPolicy() != Policy::PerPlane) return false;
    for (const Channel& c : rq.ch)
        if (c.src->GetAllocationPolicy() != Policy::PerPlane) return false;
    // w receives each channel in turn, and zero is the constant first operand of the add kernels.
    auto w = ZeroPlane(dst), zero = ZeroPlane(dst);
    if (!w || !zero) return false;
    std::unique_ptr<CZylImage> cmy;
    if (rq.cmy) {
        // The CMY channels are gathered in a separate image because each output plane is computed
        // from all three. Written straight into dst, the red result would overwrite an input that
        // green and blue still need.
        cmy = dst.CloneWithoutImage();
        if (!cmy || cmy->GetAllocationPolicy() != Policy::PerPlane) return false;
    }
    CZylImage& target = rq.cmy ? *cmy : dst;
    for (int k = 0; k < 3; ++k) {
        // A failure at k = 1 comes after plane 0 of an RGB destination has been written. Compose
        // then runs the row path over the same rectangle. For CMY the destination is still
        // untouched at this point, since the channels go to the clone.
        if (!KernelChannel(*w, *zero, rq.ch[k], rect, rq.use_center, rq.interpolation)) return false;
        CopyRect(*w, target, k, rect);
    }
    if (!rq.cmy) return true;
    // The three handles live until the function returns, because the conversions below read all
    // three planes through the raw addresses taken next.
    CVmImage::AutoReleaseHandle pc = cmy->ScopedHandle(), pm = cmy->ScopedHandle(), py = cmy->ScopedHandle();
    const int width = dst.GetWidth(), height = dst.GetHeight();
    FloatPlane c(cmy->GetImageAdr(0, 0, 0, CZylImage::ModeReadLock, pc), width, height, width);
    FloatPlane m(cmy->GetImageAdr(0, 0, 1, CZylImage::ModeReadLock, pm), width, height, width);
    FloatPlane y(cmy->GetImageAdr(0, 0, 2, CZylImage::ModeReadLock, py), width, height, width);
    using Conversion = int (*)(halide_buffer_t*, halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
    // Indexed by destination plane, so the order must stay red, green, blue.
    const Conversion conversions[3] = {lumivex::kernels::cmy2rgb_red_float, lumivex::kernels::cmy2rgb_green_float,
                                       lumivex::kernels::cmy2rgb_blue_float};
    for (int k = 0; k < 3; ++k) {
        CVmImage::AutoReleaseHandle pd = dst.ScopedHandle();
        float* plane = dst.GetImageAdr(0, 0, k, CZylImage::ModeLock, pd);
        // The output view starts at the rectangle's corner yet keeps the plane's full width as its
        // stride and the rectangle's own coordinates. The kernel therefore computes just the
        // rectangle and reads the inputs at matching positions. With width 100, left 10 and top 2,
        // the host pointer moves by 210 floats and stands for pixel (10, 2).
        FloatPlane out(plane + std::size_t(rect.top) * width + rect.left, rect.right - rect.left,
                       rect.bottom - rect.top, width, rect.left, rect.top);
        // Halide functions return 0 on success; another value sends the job to the row path.
        if (conversions[k](c.get(), m.get(), y.get(), out.get()) != 0) return false;
    }
    return true;
}

// The fallback, one destination row at a time: resample the three channels into float rows, then
// either combine them as CMY or copy them to the planes. It makes no demand on the images'
// allocation policy, since it asks for the address of each row.
void RowPath(CZylImage& dst, const Request& rq, const CRect& r) {
    const int width = r.right - r.left;
    bool compute[3] = {true, true, true};
    // Null flags, or three nonzero ones, leave all channels on. Flags {1, 0, 1} compute red and
    // blue, and the green plane of the destination keeps its contents.
    if (rq.flags && !(rq.flags[0] && rq.flags[1] && rq.flags[2]))
        for (int k = 0; k < 3; ++k) compute[k] = rq.flags[k] != 0;
    double sn[3], cs[3];
    for (int k = 0; k < 3; ++k) {
        const double theta = rq.ch[k].rotate * kPi / 180.0;
        sn[k] = std::sin(theta), cs[k] = std::cos(theta);
    }
    std::unique_ptr<CInterp> interp[3];
    int n[3] = {width, width, width};
    // Without scales, one interpolator per channel is set up once for the column range and then
    // used for each row. Scaled jobs leave these pointers null and must not reach GetBLine.
    if (!rq.scaled)
        for (int k = 0; k < 3; ++k) {
            const Channel& c = rq.ch[k];
            const Kind kind = KindOf(c);
            const CInterp::ShiftMethod shift = kind == Kind::Int     ? CInterp::SHIFT_INT
                                               : kind == Kind::Float ? CInterp::SHIFT_FLOAT
                                                                     : CInterp::SHIFT_ROTATE;
            // Destination column x reads source column x - sx, so the source range is the
            // rectangle's range moved back by the shift.
            const float x0 = float(r.left - c.sx), x1 = float(r.right - c.sx);
            interp[k] = std::make_unique<CInterp>(rq.interpolation);
            interp[k]->SetBParam(shift, c.src, x0, x1, 0, 0.0f, c.plane, sn[k], cs[k], 1.0, rq.use_center);
            // The number of source columns from x0 to x1: left 0, right 100 and shift 0.5 give
            // floor(99.5) - floor(-0.5) = 99 + 1 = 100. Rounding to float can make this differ
            // from the width, so it is used to size the buffer.
            n[k] = std::max(0, int(std::floor(x1)) - int(std::floor(x0)));
        }
    // Each row gets the largest length needed by a channel, so an interpolator that yields more
    // samples than the rectangle is wide does not run into the next channel's row.
    const int room = std::max({width, n[0], n[1], n[2]});
    // Three rows in one block; channel k starts at k * room, not at k * width.
    std::vector<float> rows(std::size_t(room) * 3);
    if (rq.caption.empty())
        dst.ShowProgressInit(rq.show_progress, rq.caption_id, r.bottom - r.top);
    else
        dst.ShowProgressInit(rq.show_progress, rq.caption.c_str(), r.bottom - r.top);
    for (int y = r.top; y < r.bottom; ++y) {
        // Cleared for each row, so positions that a channel does not fill read as 0 instead of
        // keeping samples from the row above.
        std::fill(rows.begin(), rows.end(), 0.0f);
        for (int k = 0; k < 3; ++k) {
            if (!compute[k]) continue;
            const Channel& c = rq.ch[k];
            float* row = rows.data() + std::size_t(k) * room;
            if (!rq.scaled) {
                // The vertical shift is applied here, per row; the horizontal one went into x0 and
                // x1 at setup.
                interp[k]->GetBLine(y - c.sy, row);
                continue;
            }
            for (int x = r.left; x < r.right; ++x)
                row[x - r.left] = c.src->GetPixelGrayRaw(x, y, c.sx, c.sy, sn[k], cs[k], rq.use_center, c.scale,
                                                         c.plane, 0.0, 0, nullptr, nullptr, nullptr);
        }
        if (rq.cmy) {
            const float* C = rows.data();
            const float* M = C + room;
            const float* Y = M + room;
            float* out[3];
            CVmImage::AutoReleaseHandle pins[3] = {dst.ScopedHandle(), dst.ScopedHandle(), dst.ScopedHandle()};
            for (int k = 0; k < 3; ++k) out[k] = dst.GetImageAdr(0, y, k, CZylImage::ModeLock, pins[k]) + r.left;
            for (int x = 0; x < width; ++x) {
                // The inputs are taken as C = (G + B) / 2, M = (R + B) / 2 and Y = (R + G) / 2,
                // and solved for R, G and B. With C = 10, M = 20, Y = 30, t is 40 (red), green is
                // 2 * (30 - 20) = 20 and blue is 2 * (20 - 20) = 0. The sums are done in double
                // and rounded to float once. Results can be negative and are not clamped.
                const double t = double(M[x]) + double(Y[x]) - double(C[x]);
                out[0][x] = float(t);
                out[1][x] = float(2.0 * (double(Y[x]) - t / 2.0));
                out[2][x] = float(2.0 * (double(M[x]) - t / 2.0));
            }
        } else {
            for (int k = 0; k < 3; ++k) {
                if (!compute[k]) continue;
                CVmImage::AutoReleaseHandle pin = dst.ScopedHandle();
                float* out = dst.GetImageAdr(0, y, k, CZylImage::ModeLock, pin) + r.left;
                // Copies width samples even when room is larger; the surplus at the end of a row
                // is dropped.
                std::copy(rows.data() + std::size_t(k) * room, rows.data() + std::size_t(k) * room + width, out);
            }
        }
        (void)dst.ShowProgress(1);  // the composite always runs to the end
    }
    dst.ShowProgressEnd();
}

// Gives each destination plane a display range derived from its sources' ranges, read from the
// same source planes as the pixels.
void SetLevels(CZylImage& dst, const Request& rq) {
    const auto lo = [&](int k) { return rq.ch[k].src->GetLevelMin(rq.ch[k].plane); };
    const auto hi = [&](int k) { return rq.ch[k].src->GetLevelMax(rq.ch[k].plane); };
    if (!rq.cmy) {
        // The CImage:: qualifier calls the base class version directly, without virtual dispatch.
        for (int k = 0; k < 3; ++k) (void)dst.CImage::SetLevel(k, lo(k), hi(k));  // a level change cannot fail here
        return;
    }
    // Red from magenta and yellow, green from cyan and yellow, blue from
    // magenta and cyan (channels 0 cyan, 1 magenta, 2 yellow).
    const int pairs[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    // Each limit is the mean of the two channels that add to the colour: magenta and yellow minima
    // of 100 and 200 give red a minimum of 150.
    for (int k = 0; k < 3; ++k) {
        const int a = pairs[k][0], b = pairs[k][1];
        (void)dst.CImage::SetLevel(k, (lo(a) + lo(b)) * 0.5, (hi(a) + hi(b)) * 0.5);  // cannot fail here
    }
}

// Exact comparisons, so a tiny shift already counts as moved.
bool Unmoved(const Channel& c) { return c.sx == 0.0 && c.sy == 0.0 && c.rotate == 0.0 && c.scale == 1.0; }

// The composite's pixels show its channels' sources placed onto one grid:
// the destination takes the plate solution of an unmoved channel's source,
// else of the first one that has one, moved by that channel's placement.
void FollowChannels(CZylImage& dst, const Request& rq, const char* operation) {
    namespace geo = lumivex::img::geometry;
    const auto placed = [&](const Channel& c) {
        return geo::Placed{c.src, geo::PlacedRead(*c.src, c.sx, c.sy, c.rotate, c.scale, rq.use_center)};
    };
    int order[3] = {0, 1, 2};
    // Brings the unmoved channels to the front and keeps the order within both groups. If only
    // channel 1 is unmoved, the order becomes 1, 0, 2, and its solution is considered first.
    std::stable_partition(order, order + 3, [&](int k) { return Unmoved(rq.ch[k]); });
    geo::FollowFirstSolved(dst, {placed(rq.ch[order[0]]), placed(rq.ch[order[1]]), placed(rq.ch[order[2]])}, operation);
}

// The common sequence for RGB and CMY. NormalizeRect sets the rectangle from the context. Levels
// are set before the empty-rectangle test, so they change even when no pixel is computed; the
// plate solution is handled after the pixels and is skipped for an empty rectangle.
void Compose(CZylImage& dst, const Request& rq, const char* operation) {
    int left = 0, top = 0, right = 0, bottom = 0;
    dst.NormalizeRect(rq.context, left, top, right, bottom);
    SetLevels(dst, rq);
    if (right <= left || bottom <= top) return;
    const CRect rect{left, top, right, bottom};
    if (!(rq.allowKernel && KernelPath(dst, rq, rect))) RowPath(dst, rq, rect);
    FollowChannels(dst, rq, operation);
}

// Collects the history parameters under keys such as r_shift_x or c_rotate. Scales are added only
// for scaled jobs and centres only with use_center. It must run after Accepts, because the centre
// is read through the source pointer.
void Record(lumivex::ImageParameters& params, const Request& rq, const char* const prefixes[3]) {
    for (int k = 0; k < 3; ++k) {
        const std::string p = prefixes[k];
        params.set(p + "_shift_x", rq.ch[k].sx).set(p + "_shift_y", rq.ch[k].sy).set(p + "_rotate", rq.ch[k].rotate);
        if (rq.scaled) params.set(p + "_scale", rq.ch[k].scale);
    }
    if (rq.use_center)
        for (int k = 0; k < 3; ++k) {
            const CfPoint c = rq.ch[k].src->GetStdCtr();
            params.set(std::string(prefixes[k]) + "_center", std::vector<double>{c.fx, c.fy});
        }
    params.set("interpolation", rq.interpolation);
}

Channel MakeChannel(CZylImage* src, double sx, double sy, double rotate, double scale, int colourPlane) {
    Channel c;
    c.src = src, c.sx = sx, c.sy = sy, c.rotate = rotate, c.scale = scale;
    // A colour source supplies the plane named by the caller; a mono source has its data in plane
    // 0. A null source is let through here and rejected later by Accepts.
    c.plane = src && src->IsColor() ? colourPlane : 0;
    return c;
}

void RunRgb(CZylImage& dst, Request& rq) {
    if (!Accepts(dst, rq)) return;
    lumivex::ImageParameters params;
    const char* const prefixes[3] = {"r", "g", "b"};
    Record(params, rq, prefixes);
    // The committer is made before the composite and committed after it, so an exception thrown
    // from Compose leaves before commit is reached.
    auto record = lumivex::make_ternary_history_committer(&dst, "rgb_composite", rq.ch[0].src, rq.ch[1].src,
                                                          rq.ch[2].src, params, nullptr);
    Compose(dst, rq, "rgb_composite");
    record.commit();
}

}  // namespace

void CImgRgbCmpst::Do(CZylImage* r_image, double r_shift_x, double r_shift_y, double r_rotate, CZylImage* g_image,
                      double g_shift_x, double g_shift_y, double g_rotate, CZylImage* b_image, double b_shift_x,
                      double b_shift_y, double b_rotate, int use_center, CInterp::Method interpolation,
                      lumivex::ImageProcExecuteContext* context, int* channel_flags, int show_progress,
                      std::string caption) {
    Request rq;
    // This overload has no scales, so scaled stays false and the row path works through CInterp.
    // Colour sources give their planes 0, 1 and 2 to red, green and blue.
    rq.ch[0] = MakeChannel(r_image, r_shift_x, r_shift_y, r_rotate, 1.0, 0);
    rq.ch[1] = MakeChannel(g_image, g_shift_x, g_shift_y, g_rotate, 1.0, 1);
    rq.ch[2] = MakeChannel(b_image, b_shift_x, b_shift_y, b_rotate, 1.0, 2);
    rq.use_center = use_center, rq.interpolation = interpolation, rq.context = context, rq.flags = channel_flags;
    rq.show_progress = show_progress, rq.caption = std::move(caption);
    RunRgb(*this, rq);
}

void CImgRgbCmpst::Do(CZylImage* r_image, double r_shift_x, double r_shift_y, double r_rotate, double r_scale,
                      CZylImage* g_image, double g_shift_x, double g_shift_y, double g_rotate, double g_scale,
                      CZylImage* b_image, double b_shift_x, double b_shift_y, double b_rotate, double b_scale,
                      int use_center, CInterp::Method interpolation, lumivex::ImageProcExecuteContext* context,
                      int* channel_flags, int show_progress, std::string caption) {
    Request rq;
    // Set regardless of the scale values: with scales of 1 the history still holds them, and the
    // row path still samples pixel by pixel.
    rq.scaled = true;
    rq.ch[0] = MakeChannel(r_image, r_shift_x, r_shift_y, r_rotate, r_scale, 0);
    rq.ch[1] = MakeChannel(g_image, g_shift_x, g_shift_y, g_rotate, g_scale, 1);
    rq.ch[2] = MakeChannel(b_image, b_shift_x, b_shift_y, b_rotate, b_scale, 2);
    rq.use_center = use_center, rq.interpolation = interpolation, rq.context = context, rq.flags = channel_flags;
    rq.show_progress = show_progress, rq.caption = std::move(caption);
    RunRgb(*this, rq);
}

void CImgCmyComposit::Do(CZylImage* c_image, double c_shift_x, double c_shift_y, double c_rotate, double c_scale,
                         CZylImage* m_image, double m_shift_x, double m_shift_y, double m_rotate, double m_scale,
                         CZylImage* y_image, double y_shift_x, double y_shift_y, double y_rotate, double y_scale,
                         int use_center, CInterp::Method interpolation, lumivex::ImageProcExecuteContext* context,
                         int /*unused*/, int show_progress) {
    Request rq;
    rq.scaled = true, rq.cmy = true, rq.caption_id = 6136;
    // From colour sources, cyan reads plane 2, magenta plane 0 and yellow plane 1. The flags stay
    // null in both CMY overloads, so all three channels are computed, as the conversion needs.
    rq.ch[0] = MakeChannel(c_image, c_shift_x, c_shift_y, c_rotate, c_scale, 2);
    rq.ch[1] = MakeChannel(m_image, m_shift_x, m_shift_y, m_rotate, m_scale, 0);
    rq.ch[2] = MakeChannel(y_image, y_shift_x, y_shift_y, y_rotate, y_scale, 1);
    rq.use_center = use_center, rq.interpolation = interpolation, rq.context = context;
    rq.show_progress = show_progress;
    if (!Accepts(*this, rq)) return;
    lumivex::ImageParameters params;
    const char* const prefixes[3] = {"c", "m", "y"};
    Record(params, rq, prefixes);
    auto record =
        lumivex::make_ternary_history_committer(this, "cmy_composite", c_image, m_image, y_image, params, nullptr);
    Compose(*this, rq, "cmy_composite");
    record.commit();
}

void CImgCmyComposit::Do(CZylImage* c_image, double c_shift_x, double c_shift_y, double c_rotate, CZylImage* m_image,
                         double m_shift_x, double m_shift_y, double m_rotate, CZylImage* y_image, double y_shift_x,
                         double y_shift_y, double y_rotate, int use_center, CInterp::Method interpolation,
                         lumivex::ImageProcExecuteContext* context, int /*unused*/, int show_progress) {
    Request rq;
    // With the kernels switched off, this overload takes the row path and, being unscaled, samples
    // through CInterp.
    rq.cmy = true, rq.allowKernel = false, rq.caption_id = 6136;
    rq.ch[0] = MakeChannel(c_image, c_shift_x, c_shift_y, c_rotate, 1.0, 2);
    rq.ch[1] = MakeChannel(m_image, m_shift_x, m_shift_y, m_rotate, 1.0, 0);
    rq.ch[2] = MakeChannel(y_image, y_shift_x, y_shift_y, y_rotate, 1.0, 1);
    rq.use_center = use_center, rq.interpolation = interpolation, rq.context = context;
    rq.show_progress = show_progress;
    if (!Accepts(*this, rq)) return;
    Compose(*this, rq, "cmy_composite");
}
