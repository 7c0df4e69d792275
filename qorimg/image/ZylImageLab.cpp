// Lab planes of the processing image in the program's own Lab (CIE RGB with a
// brightness weighting and an equal-energy white, see CColor).
#include "qorimg/ZylImage.h"

#include "qorcim/UnclearedImageScope.h"
#include "qorcim/ZylImageProcHistory.h"

#include "qorimg/ZylColor.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

enum class Want { L, Ab, Lab };

}  // namespace

namespace {

// The per-pixel makers. With `raw` a colour source's planes are taken as RGB
// on a 0..1 scale with negatives raised to 0 (the contract of the lightness
// kernels, which the second makers stand in for; these loops also serve
// block-wise stores).
std::unique_ptr<CZylImage> MakePlanes(CZylImage& self, Want want, double clampTop, int caption, bool raw = false) {
    auto manager = self.VmManager();
    if (!manager || self.IsEmpty()) return nullptr;
    const int w = self.GetWidth(), h = self.GetHeight();
    const int planes = want == Want::L ? 1 : want == Want::Ab ? 2 : 3;
    std::unique_ptr<CZylImage> out;
    try {
        // Every row of every plane is written below.
        const lumivex::UnclearedImageScope uncleared;
        out = std::make_unique<CZylImage>(manager, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
        if (out->IsEmpty()) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const lumivex::CVmMemoryAllocationError&) {
        return nullptr;
    }
    self.ShowProgressInit(1, caption, h);
    out->SetStdCtr(self.GetStdCtr());
    // The planes show the image's own pixels: its header, the plate solution
    // with it, goes along.
    if (out->GetHeader() && self.GetHeader()) *out->GetHeader() = *self.GetHeader();
    const bool colour = self.IsColor() && self.GetPlanes() >= 3;
    double lmin[3], lrange[3];
    for (int p = 0; p < (colour ? 3 : 1); ++p) lmin[p] = self.GetLevelMin(p), lrange[p] = self.GetLevelRange(p);
    CZylImage* dst = out.get();
    // Rows in groups handed to the threads as they come free (a thread
    // slowed by other work on the machine holds up no other); small images
    // stay on the calling thread, where waking a team would cost more than
    // their work.
#pragma omp parallel for schedule(dynamic, 8) if (double(w) * h >= 65536.0)
    for (int y = 0; y < h; ++y) {
        CVmImage::AutoReleaseHandle s0 = self.ScopedHandle(), s1 = self.ScopedHandle(), s2 = self.ScopedHandle();
        CVmImage::AutoReleaseHandle d0 = dst->ScopedHandle(), d1 = dst->ScopedHandle(), d2 = dst->ScopedHandle();
        const float* src[3] = {self.GetImageAdr(0, y, 0, CZylImage::ModeReadLock, s0), nullptr, nullptr};
        if (colour) {
            src[1] = self.GetImageAdr(0, y, 1, CZylImage::ModeReadLock, s1);
            src[2] = self.GetImageAdr(0, y, 2, CZylImage::ModeReadLock, s2);
        }
        float* o[3] = {dst->GetImageAdr(0, y, 0, CZylImage::ModeLock, d0), nullptr, nullptr};
        if (planes > 1) o[1] = dst->GetImageAdr(0, y, 1, CZylImage::ModeLock, d1);
        if (planes > 2) o[2] = dst->GetImageAdr(0, y, 2, CZylImage::ModeLock, d2);
        // The scale of each channel, then the conversion of a chunk of the
        // row at once, in float.
        constexpr int kChunk = 256;
        float rgb[3][kChunk], lab[3][kChunk];
        for (int x0 = 0; x0 < w; x0 += kChunk) {
            const int n = std::min(kChunk, w - x0);
            for (int p = 0; p < (colour ? 3 : 1); ++p) {
                const float* in = src[p] + x0;
                float* scaled = rgb[p];
                // The clamp in float (its bounds are floats, a NaN passes),
                // written without branches so that the loops run in vectors.
                const float top = float(clampTop);
                if (raw && colour) {
                    for (int i = 0; i < n; ++i) scaled[i] = in[i] < 0.0f ? 0.0f : in[i];
                } else if (colour) {
                    const float m = float(lmin[p]), r = float(lrange[p]);
                    for (int i = 0; i < n; ++i) {
                        float v = (in[i] - m) * 255.0f / r;
                        v = v < 0.0f ? 0.0f : v;
                        v = top < v ? top : v;
                        scaled[i] = float(double(v) / 255.0);
                    }
                } else {
                    const double m = lmin[0], r = lrange[0];
                    for (int i = 0; i < n; ++i) {
                        float v = float((double(in[i]) - m) * 255.0 / r);
                        v = v < 0.0f ? 0.0f : v;
                        v = top < v ? top : v;
                        scaled[i] = float(double(v) / 255.0);
                    }
                }
            }
            if (!colour) std::copy(rgb[0], rgb[0] + n, rgb[1]), std::copy(rgb[0], rgb[0] + n, rgb[2]);
            const int first = want == Want::Ab ? 1 : 0, last = want == Want::L ? 0 : 2;
            // The planes wanted are written straight into the rows.
            float* dstL = first == 0 ? o[0] + x0 : lab[0];
            float* dstA = last == 2 ? o[1 - first] + x0 : lab[1];
            float* dstB = last == 2 ? o[2 - first] + x0 : lab[2];
            CColor::RgbToLab(rgb[0], rgb[1], rgb[2], n, dstL, dstA, dstB);
        }
        self.ShowProgress(1);
    }
    if (want == Want::L) out->SetLevel(0, self.GetLevelMin(0), self.GetLevelMax(0));
    if (self.History()) out->History() = self.History()->clone();
    self.ShowProgressEnd();
    return out;
}

}  // namespace

std::shared_ptr<CZylImage> CZylImage::MakeLPlane() { return MakePlanes(*this, Want::L, 5000.0, 6101); }
std::shared_ptr<CZylImage> CZylImage::MakeAbPlane(int limit) {
    // A gray source always clamps at 5000.
    return MakePlanes(*this, Want::Ab, limit && IsColor() ? 255.0 : 5000.0, 6102);
}
std::shared_ptr<CZylImage> CZylImage::MakeLabPlane() { return MakePlanes(*this, Want::Lab, 5000.0, 6133); }
std::unique_ptr<CZylImage> CZylImage::MakeLPlane2() { return MakePlanes(*this, Want::L, 5000.0, 6101, true); }
std::unique_ptr<CZylImage> CZylImage::MakeLabPlane2() { return MakePlanes(*this, Want::Lab, 5000.0, 6133, true); }

namespace {

void MapPosition(const CZylImage& image, int x, int y, double dx, double dy, double sinR, double cosR, double scale,
                 double& sx, double& sy) {
    const CfPoint c = image.GetStdCtr();
    const double cx = c.fx, cy = c.fy;
    if (cosR != 1.0 || sinR != 0.0) {
        const double u = x - cx - dx, w = cy - y + dy;
        sx = (u * cosR - w * sinR) * scale + cx;
        sy = cy - (u * sinR + w * cosR) * scale;
    } else if (scale != 1.0) {
        sx = (x - cx - dx) * scale + cx;
        sy = (y - cy - dy) * scale + cy;
    } else {
        sx = x - dx;
        sy = y - dy;
    }
}

}  // namespace

float CZylImage::GetPixelL(int x, int y, double dx, double dy, double sinR, double cosR, double scale,
                           double outside) const {
    double sx, sy;
    MapPosition(*this, x, y, dx, dy, sinR, cosR, scale, sx, sy);
    if (sx >= 0 && sx < GetWidth() && sy >= 0 && sy < GetHeight()) return GetPixelGrayRaw(sx, sy, 0);
    return float(outside);
}

void CZylImage::GetPixelAb(int x, int y, double dx, double dy, double sinR, double cosR, double scale, double* a,
                           double* b, double outside) const {
    double sx, sy;
    MapPosition(*this, x, y, dx, dy, sinR, cosR, scale, sx, sy);
    if (sx >= 0 && sx < GetWidth() && sy >= 0 && sy < GetHeight() && GetPlanes() >= 2) {
        *a = GetPixelGrayRaw(sx, sy, 0);
        *b = GetPixelGrayRaw(sx, sy, 1);
    } else {
        *a = *b = outside;
    }
}

double CZylImage::CalcBrightL(double red, double green, double blue) {
    red = std::clamp(red, -5000.0, 5000.0);
    green = std::clamp(green, -5000.0, 5000.0);
    blue = std::clamp(blue, -5000.0, 5000.0);
    CColor c;
    c.RgbToLab(red / 255.0, green / 255.0, blue / 255.0);
    CColor n;
    n.LabToRgb(c.GetL(), 0.0, 0.0);
    return 255.0 * n.GetR();
}
