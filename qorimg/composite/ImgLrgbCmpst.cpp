// The LRGB composite with its alignment previews, and the Lab composite with
// its whole-plane kernel path.
#include "qorimg/ImgLrgbCmpst.h"

#include "../geometry/GeometrySupport.h"
#include "qorimg/ColorKernels.h"
#include "qorimg/GeometryKernels.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ZylColor.h"

#include <HalideRuntime.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCaption = 6103;

// The code below reads and writes pixels as 32-bit floats through raw pointers, so another pixel
// type has to be refused here, along with null and empty images.
bool Usable(const CZylImage* image) {
    return image && image->GetVmImage() && image->GetWidth() > 0 && image->GetHeight() > 0 &&
           image->GetBitsPixel() == DataTypeReal32;
}

// A float plane over caller memory, its first element at (x0, y0).
class FloatPlane {
public:
    // host is the address of element (x0, y0), not of (0, 0), and stride counts floats, not bytes.
    // The memory is borrowed and must outlive the object. The const is cast away because output
    // planes are wrapped by this constructor too.
    FloatPlane(const float* host, int width, int lines, int stride, int x0 = 0, int y0 = 0) {
        dim_[0] = halide_dimension_t(x0, width, 1);
        dim_[1] = halide_dimension_t(y0, lines, stride);
        buf_.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(host));
        buf_.type = halide_type_t(halide_type_float, 32);
        buf_.dimensions = 2;
        buf_.dim = dim_;
    }
    // buf_.dim points into this object's own dim_, so a copied object would still refer to the
    // dimensions of the first.
    FloatPlane(const FloatPlane&) = delete;
    FloatPlane& operator=(const FloatPlane&) = delete;
    halide_buffer_t* get() { return &buf_; }
    // Renumbers the coordinates only; the host pointer and the pixels stay where they are.
    void MoveTo(int x0, int y0) { dim_[0].min = x0, dim_[1].min = y0; }

private:
    halide_dimension_t dim_[2];
    halide_buffer_t buf_{};
};

// Every destination plane takes the luminance image's plane-0 level.
void SetLevels(CZylImage& dst, const CZylImage& l) {
    for (int k = 0; k < 3; ++k) (void)dst.CImage::SetLevel(k, l.GetLevelMin(0), l.GetLevelMax(0));  // cannot fail
}

// A colour value in 0..1 on the destination's level of the plane.
inline float Out(const CZylImage& dst, int k, double c) {
    // Reads the destination's level, so SetLevels has to run first. With a range of 4000 and a
    // minimum of 100, 0.5 becomes 2100. Values above 1 are not clipped and land above the range.
    return float(double(float(c * 255.0)) / 255.0 * dst.GetLevelRange(k) + dst.GetLevelMin(k));
}

// The second image's keys are built from the given prefix, so "rgb" yields rgb_shift_x and "ab"
// yields ab_shift_x. Centres are stored only if use_center is set, because the placement depends
// on them only then.
void Record(lumivex::ImageParameters& params, const char* second, CZylImage* l, CZylImage* s, double lsx, double lsy,
            double lrot, double ssx, double ssy, double srot, int use_center) {
    const std::string p = second;
    params.set("l_shift_x", lsx).set("l_shift_y", lsy).set("l_rotate", lrot);
    params.set(p + "_shift_x", ssx).set(p + "_shift_y", ssy).set(p + "_rotate", srot);
    if (use_center) {
        const CfPoint a = l->GetStdCtr(), b = s->GetStdCtr();
        params.set("l_center", std::vector<double>{a.fx, a.fy});
        params.set(p + "_center", std::vector<double>{b.fx, b.fy});
    }
}

void FollowSides(CZylImage& dst, const CZylImage& l, double lsx, double lsy, double lrot, const CZylImage& colour,
                 double csx, double csy, double crot, int use_center, double scale, const char* operation) {
    // The luminance gives the detail: its placement, else the colour side's.
    namespace geo = lumivex::img::geometry;
    // The order of the list is the preference, so the luminance image must stay first. Its scale
    // is fixed at 1.0; only the colour side is scaled.
    geo::FollowFirstSolved(dst,
                           {geo::Placed{&l, geo::PlacedRead(l, lsx, lsy, lrot, 1.0, use_center)},
                            geo::Placed{&colour, geo::PlacedRead(colour, csx, csy, crot, scale, use_center)}},
                           operation);
}

}  // namespace

void CImgLrgbCmpst::DoLrgb(CZylImage* l_image, double l_shift_x, double l_shift_y, double l_rotate,
                           CZylImage* rgb_image, double rgb_shift_x, double rgb_shift_y, double rgb_rotate,
                           int use_center, double scale, lumivex::ImageProcExecuteContext* context, int preview,
                           unsigned preview_mode, int show_progress) {
    if (!Usable(this) || GetPlanes() != 3 || !Usable(l_image) || !Usable(rgb_image)) return;
    lumivex::ImageParameters params;
    Record(params, "rgb", l_image, rgb_image, l_shift_x, l_shift_y, l_rotate, rgb_shift_x, rgb_shift_y, rgb_rotate,
           use_center);
    params.set("scale", scale);
    auto record =
        lumivex::make_binary_history_committer(this, "lrgb_composite_preview", l_image, rgb_image, params, context);
    // The history record is prepared above, before the pixels change, and committed as the last
    // step. An unusable image returns earlier and leaves neither changed pixels nor a record.
    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(context, left, top, right, bottom);
    const double tl = l_rotate * kPi / 180.0, tc = rgb_rotate * kPi / 180.0;
    const double sl = std::sin(tl), cl = std::cos(tl), sc = std::sin(tc), cc = std::cos(tc);
    ShowProgressInit(show_progress && !preview, kCaption, bottom - top);
    SetLevels(*this, *l_image);
    // The span from minimum to maximum on the 0 to 255 scale, which is 255 when the level range
    // equals maximum minus minimum. The inverted preview subtracts from it.
    const double top255 = 255.0 * (l_image->GetLevelMax(0) - l_image->GetLevelMin(0)) / l_image->GetLevelRange(0);
    for (int y = top; y < bottom; ++y) {
        float* rows[3];
        // The pins hold the three row locks for one pass of the loop, so the row pointers must not
        // be kept beyond it.
        CVmImage::AutoReleaseHandle pins[3] = {ScopedHandle(), ScopedHandle(), ScopedHandle()};
        for (int k = 0; k < 3; ++k) rows[k] = GetImageAdr(0, y, k, ModeLock, pins[k]);
        for (int x = left; x < right; ++x) {
            double L[3], C[3];
            // Both images are sampled at the same destination pixel, each with its own shift and
            // rotation, and the scale is applied to the colour image alone.
            l_image->GetPixelRgb256f(x, y, l_shift_x, l_shift_y, sl, cl, use_center, 1.0, &L[0], &L[1], &L[2], 0.0,
                                     nullptr, nullptr, nullptr);
            rgb_image->GetPixelRgb256f(x, y, rgb_shift_x, rgb_shift_y, sc, cc, use_center, scale, &C[0], &C[1], &C[2],
                                       0.0, nullptr, nullptr, nullptr);
            if (preview) {
                for (int k = 0; k < 3; ++k) {
                    const double d = std::fabs(L[k] - C[k]);
                    // Mode 1 shows the difference, mode 2 the inverted difference and other modes
                    // the mean. For 200 and 180 with top255 at 255, these are 20, 235 and 190.
                    // Previews skip the clamping and the Lab step below.
                    const double v = preview_mode == 1 ? d : preview_mode == 2 ? top255 - d : (L[k] + C[k]) / 2.0;
                    rows[k][x] = float(double(float(v)) / 255.0 * GetLevelRange(k) + GetLevelMin(k));
                }
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                // Negative samples are cut to 0 before the Lab conversion, but the upper bound is
                // far above 255, so highlights beyond the level maximum keep their differences:
                // 510 becomes 2.0 rather than 1.0.
                L[k] = std::clamp(L[k], 0.0, 5000.0) / 255.0;
                C[k] = std::clamp(C[k], 0.0, 5000.0) / 255.0;
            }
            CColor lum, col;
            lum.RgbToLab(L[0], L[1], L[2]);
            col.RgbToLab(C[0], C[1], C[2]);
            CColor out;
            // Lightness comes from the luminance image and the two colour axes from the other, so
            // the luminance image's own colour and the colour image's own lightness are dropped.
            out.LabToRgb(lum.GetL(), col.Geta(), col.Getb());
            rows[0][x] = Out(*this, 0, out.GetR());
            rows[1][x] = Out(*this, 1, out.GetG());
            rows[2][x] = Out(*this, 2, out.GetB());
        }
        (void)ShowProgress(1);  // the composite always runs to the end
    }
    ShowProgressEnd();
    FollowSides(*this, *l_image, l_shift_x, l_shift_y, l_rotate, *rgb_image, rgb_shift_x, rgb_shift_y, rgb_rotate,
                use_center, scale, preview ? "lrgb_composite_preview" : "lrgb_composite");
    record.commit();
}

void CImgLrgbCmpst::DoLab(CZylImage* l_image, double l_shift_x, double l_shift_y, double l_rotate, CZylImage* ab_image,
                          double ab_shift_x, double ab_shift_y, double ab_rotate, int use_center, double scale,
                          CInterp::Method interpolation, int level_cut, lumivex::ImageProcExecuteContext* context,
                          int show_progress) {
    // The colour image needs two planes because a is read from plane 0 and b from plane 1.
    if (!Usable(this) || GetPlanes() != 3 || !Usable(l_image) || !Usable(ab_image) || ab_image->GetPlanes() < 2) return;
    lumivex::ImageParameters params;
    Record(params, "ab", l_image, ab_image, l_shift_x, l_shift_y, l_rotate, ab_shift_x, ab_shift_y, ab_rotate,
           use_center);
    params.set("interpolation", interpolation).set("scale", scale);
    if (level_cut) params.set("level_cut", true);
    auto record = lumivex::make_binary_history_committer(this, "lab_composit", l_image, ab_image, params, context);
    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(context, left, top, right, bottom);
    const double tl = l_rotate * kPi / 180.0, ta = ab_rotate * kPi / 180.0;
    const double sl = std::sin(tl), cl = std::cos(tl), sa = std::sin(ta), ca = std::cos(ta);
    SetLevels(*this, *l_image);
    // The levels have already been set by now, so the record is still committed. Leaving here also
    // keeps a negative width or height away from the buffer size worked out below.
    if (right <= left || bottom <= top) {
        record.commit();
        return;
    }

    using Policy = CVmManager::AllocationPolicy;
    bool done = false;
    // The kernel path takes the address of pixel (0, 0) and walks the whole plane with a stride of
    // one image width, so the three images must keep their planes in that form. Otherwise done
    // stays false and the row loop does the work.
    if (GetAllocationPolicy() == Policy::PerPlane && l_image->GetAllocationPolicy() == Policy::PerPlane &&
        ab_image->GetAllocationPolicy() == Policy::PerPlane) {
        const auto centre = [&](const CZylImage* im) {
            // The kernel is given explicit centres, so the choice that use_center makes has to be
            // settled here. Without it the centre is half the size: 101 by 50 gives (50.5, 25).
            return use_center ? im->GetStdCtr() : CfPoint(im->GetWidth() * 0.5, im->GetHeight() * 0.5);
        };
        const CfPoint lc = centre(l_image), ac = centre(ab_image);
        const float lmin = float(l_image->GetLevelMin(0)), lrange = float(l_image->GetLevelRange(0));
        CVmImage::AutoReleaseHandle pl = l_image->ScopedHandle(), pa = ab_image->ScopedHandle(),
                                    pb = ab_image->ScopedHandle();
        FloatPlane inL(l_image->GetImageAdr(0, 0, 0, ModeReadLock, pl), l_image->GetWidth(), l_image->GetHeight(),
                       l_image->GetWidth());
        FloatPlane inA(ab_image->GetImageAdr(0, 0, 0, ModeReadLock, pa), ab_image->GetWidth(), ab_image->GetHeight(),
                       ab_image->GetWidth());
        FloatPlane inB(ab_image->GetImageAdr(0, 0, 1, ModeReadLock, pb), ab_image->GetWidth(), ab_image->GetHeight(),
                       ab_image->GetWidth());
        const int w = GetWidth(), h = GetHeight(), rw = right - left, rh = bottom - top;
        const bool whole = left == 0 && top == 0 && right == w && bottom == h;
        CVmImage::AutoReleaseHandle pins[3] = {ScopedHandle(), ScopedHandle(), ScopedHandle()};
        float* planes[3];
        for (int k = 0; k < 3; ++k) planes[k] = GetImageAdr(0, 0, k, ModeLock, pins[k]);
        // A partial rectangle is computed into one block holding three planes in a row. For
        // columns 100 to 300 and rows 50 to 150 a plane takes 20000 floats, so the green part
        // starts at 20000 and the blue at 40000. A whole image needs no block, as the kernel
        // writes straight into the destination.
        std::vector<float> temp(whole ? 0 : std::size_t(rw) * rh * 3, 0.0f);
        // The origin (left, top) makes the kernel compute for destination coordinates although the
        // buffer holds only the rectangle: with left = 100 and top = 50, its first float is pixel
        // (100, 50).
        FloatPlane oR(whole ? planes[0] : temp.data(), whole ? w : rw, whole ? h : rh, whole ? w : rw, left, top);
        FloatPlane oG(whole ? planes[1] : temp.data() + std::size_t(rw) * rh, whole ? w : rw, whole ? h : rh,
                      whole ? w : rw, left, top);
        FloatPlane oB(whole ? planes[2] : temp.data() + 2 * std::size_t(rw) * rh, whole ? w : rw, whole ? h : rh,
                      whole ? w : rw, left, top);
        // The kernel takes the shifts with the opposite sign.
        done = lumivex::kernels::lrgb_composit_float(
                   inL.get(), inA.get(), inB.get(), float(-l_shift_x), float(-l_shift_y), float(lc.fx), float(lc.fy),
                   float(cl), float(sl), float(-ab_shift_x), float(-ab_shift_y), float(ac.fx), float(ac.fy), float(ca),
                   float(sa), float(scale), 0.0f, lmin, lrange, lmin, lrange, lmin, lrange, oR.get(), oG.get(),
                   oB.get()) == 0;
        // A kernel result of 0 means success. The rectangle is then pasted plane by plane, and the
        // first failed paste ends the loop with done false.
        if (done && !whole) {
            FloatPlane* outs[3] = {&oR, &oG, &oB};
            for (int k = 0; k < 3 && done; ++k) {
                // The paste is given a source offset of 0, 0, so the buffer is renumbered to start
                // there; the destination position comes from left and top.
                outs[k]->MoveTo(0, 0);
                FloatPlane dst(planes[k], w, h, w);
                done = lumivex::kernels::paste_float(outs[k]->get(), left, right, top, bottom, 0, 0, dst.get()) == 0;
            }
        }
    }
    // Also reached after a failed kernel or paste. The loop writes the complete rectangle in three
    // planes, so partly written output is replaced. The whole-plane locks ended with the block
    // above, and rows are now locked one at a time.
    if (!done) {
        ShowProgressInit(show_progress, kCaption, bottom - top);
        CInterp il(interpolation), iab(interpolation);
        // Here too the scale comes before the centre flag, the reverse of the GetPixelRgb256f
        // calls in DoLrgb.
        il.SetBParam(l_image, l_shift_x, l_shift_y, sl, cl, 1.0, use_center, 0, 0.0f);
        iab.SetBParam(ab_image, ab_shift_x, ab_shift_y, sa, ca, scale, use_center, 0, 0.0f);
        for (int y = top; y < bottom; ++y) {
            float* rows[3];
            CVmImage::AutoReleaseHandle pins[3] = {ScopedHandle(), ScopedHandle(), ScopedHandle()};
            for (int k = 0; k < 3; ++k) rows[k] = GetImageAdr(0, y, k, ModeLock, pins[k]);
            for (int x = left; x < right; ++x) {
                double a = 0, b = 0;
                const double L = il.GetPixelL(x, y);
                iab.GetPixelAb(x, y, &a, &b);
                CColor out;
                // The samples are already Lab values and go into the conversion as read, without
                // the 255 scaling that DoLrgb applies to its RGB input.
                out.LabToRgb(L, a, b);
                rows[0][x] = Out(*this, 0, out.GetR());
                rows[1][x] = Out(*this, 1, out.GetG());
                rows[2][x] = Out(*this, 2, out.GetB());
            }
            (void)ShowProgress(1);  // the composite always runs to the end
        }
        ShowProgressEnd();
    }
    // Both the kernel path and the row loop arrive here, so placement and history are handled the
    // same way for either.
    FollowSides(*this, *l_image, l_shift_x, l_shift_y, l_rotate, *ab_image, ab_shift_x, ab_shift_y, ab_rotate,
                use_center, scale, "lab_composit");
    record.commit();
}
