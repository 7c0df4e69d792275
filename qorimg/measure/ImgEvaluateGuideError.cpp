// Stars in four central windows of a binned high pass, their axis and
// diagonal widths, and the guide-error measure from their elongation.
#include "qorimg/ImgEvaluateGuideError.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterBlur.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/Kernels.h"
#include "qorimg/MeasureKernels.h"
#include "qorimg/Psf.h"

#include <HalideBuffer.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using Policy = CVmManager::AllocationPolicy;

bool Readable(const CZylImage& image) {
    return !image.IsEmpty() && image.GetBitsPixel() == DataTypeReal32 && image.GetWidth() > 0 &&
           image.GetHeight() > 0 && image.GetPlanes() >= 1;
}

bool Whole(const CZylImage& image) { return !image.IsEmpty() && image.GetAllocationPolicy() != Policy::FixedSize; }

// A one-plane image of the source's type and size with the given levels.
CZylImage OnePlane(const CZylImage& like, double low, double high) {
    CZylImage image(like.GetVmImage()->VmManager(), like.GetBitsPixel(), like.GetWidth(), like.GetHeight(), 1, 1.0, 0.0,
                    like.IsSigned());
    if (image.IsEmpty()) throw std::bad_alloc();
    (void)image.SetLevel(0, low, high);
    return image;
}

// detection = max(detection - background, 0).
void HighPass(CZylImage& detection, const CZylImage& background) {
    const int w = detection.GetWidth(), h = detection.GetHeight();
    if (Whole(detection) && Whole(background)) {
        CVmImage::AutoReleaseHandle a = detection.ScopedHandle(), b = background.ScopedHandle();
        float* d = detection.GetImageAdr(0, 0, 0, CZylImage::ModeLock, a);
        const float* s = background.GetImageAdr(0, 0, 0, CZylImage::ModeReadLock, b);
        if (d && s) {
            try {
                std::vector<float> out(std::size_t(w) * std::size_t(h));
                Halide::Runtime::Buffer<float, 2> lhs(d, w, h), rhs(const_cast<float*>(s), w, h),
                    result(out.data(), w, h);
                if (lumivex::kernels::sub0_float(lhs.raw_buffer(), rhs.raw_buffer(), result.raw_buffer()) == 0) {
                    std::copy(out.begin(), out.end(), d);
                    return;
                }
            } catch (const std::bad_alloc&) {
                // The row loop needs no buffer.
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        CVmImage::AutoReleaseHandle a = detection.ScopedHandle(), b = background.ScopedHandle();
        float* d = detection.GetImageAdr(0, y, 0, CZylImage::ModeLock, a);
        const float* s = background.GetImageAdr(0, y, 0, CZylImage::ModeReadLock, b);
        if (!d || !s) continue;
        for (int x = 0; x < w; ++x) {
            const float v = d[x] - s[x];
            d[x] = v > 0.0f ? v : 0.0f;
        }
    }
}

// The brightest pixel of the rectangle by the scan: pixels inside a found
// star's rectangle (its edges divided by the binning) are skipped; only
// values above the best so far and not below the threshold count.
float Scan(const CZylImage& image, int x0, int y0, int x1, int y1, double threshold, const std::vector<CStarPos>& found,
           int bin, int& px, int& py) {
    float best = 0.0f;
    px = py = -1;
    for (int y = y0; y < y1; ++y) {
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const float* row = image.GetImageAdr(0, y, 0, CZylImage::ModeReadLock, pin);
        if (!row) continue;
        for (int x = x0; x < x1; ++x) {
            const float v = row[x];
            if (!(v > best && double(v) >= threshold)) continue;
            bool inside = false;
            for (const CStarPos& s : found)
                if (x >= s.rect.left / bin && x < s.rect.right / bin && y >= s.rect.top / bin &&
                    y < s.rect.bottom / bin) {
                    inside = true;
                    break;
                }
            if (!inside) best = v, px = x, py = y;
        }
    }
    return best;
}

}  // namespace

std::int64_t CImgEvaluateGuideError::DetectStars(CZylImage& detection, CZylImage* grey, int bin, CRect* window,
                                                 int rounds, std::vector<CStarPos>& found) {
    found.clear();
    if (!grey || !Readable(detection) || !Readable(*grey) || bin < 1) return 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    detection.NormalizeRect(window, x0, y0, x1, y1);
    const int dW = detection.GetWidth(), dH = detection.GetHeight();
    const double tDet = detection.GetAvrGrayRaw(0);
    const double tGray = grey->GetAvrGrayRaw(0);
    std::vector<float> search;
    if (Whole(detection)) search = detection.CopyPlaneToVector(0);
    Halide::Runtime::Buffer<float, 2> copy;
    if (!search.empty()) copy = Halide::Runtime::Buffer<float, 2>(search.data(), dW, dH);

    PSF psf(grey);
    for (int round = 0; round < rounds; ++round) {
        float v = 0.0f;
        int px = -1, py = -1;
        bool scanned = false;
        if (!search.empty() && dW > 8) {
            auto value = Halide::Runtime::Buffer<float>::make_scalar();
            auto column = Halide::Runtime::Buffer<std::int32_t>::make_scalar();
            auto row = Halide::Runtime::Buffer<std::int32_t>::make_scalar();
            if (lumivex::kernels::peak_float(copy.raw_buffer(), x0, x1, y0, y1, value.raw_buffer(), column.raw_buffer(),
                                             row.raw_buffer()) == 0)
                v = value(), px = column(), py = row(), scanned = true;
        }
        if (!scanned) v = Scan(detection, x0, y0, x1, y1, tDet, found, bin, px, py);
        if (tDet > double(v)) break;
        if (px < 0 || px >= dW || py < 0 || py >= dH) continue;

        const CPoint point{bin * px + bin / 2, bin * py + bin / 2};
        double l = 0, r = 0, u = 0, d = 0;
        if (!psf.GetFWHMXY(point, &l, &r, &u, &d, nullptr)) continue;
        const int G = int(std::max({l, r, u, d}) * 1.8 + 0.5);
        CRect around{point.x - G, point.y - G, point.x + G, point.y + G};
        double cx = 0, cy = 0;
        grey->GetCentroid(cx, cy, &around);
        cx += 0.5, cy += 0.5;
        if (!std::isfinite(cx) || !std::isfinite(cy)) continue;
        CStarPos star;
        star.rect = CRect{int(cx - G), int(cy - G), int(cx + G), int(cy + G)};
        star.x = cx, star.y = cy;
        const int gx = int(cx + 0.5), gy = int(cy + 0.5);
        // A centre off the grey image reads nothing: the star is rejected.
        if (gx < 0 || gx >= grey->GetWidth() || gy < 0 || gy >= grey->GetHeight()) continue;
        if (tGray > double(grey->GetPixelGrayRaw(gx, gy, 0))) continue;
        found.push_back(star);
        if (!search.empty()) {
            const auto bound = [bin](double v, int limit) { return std::clamp(int(v / bin), 0, limit); };
            const int fx0 = bound(cx - G - 1.5, dW), fx1 = bound(cx + G + 1.5, dW);
            const int fy0 = bound(cy - G - 1.5, dH), fy1 = bound(cy + G + 1.5, dH);
            (void)lumivex::kernels::fill_area_float(float(tDet), fx0, fx1, fy0, fy1, copy.raw_buffer());  // clipped
        }
    }
    return std::int64_t(found.size());
}

double CImgEvaluateGuideError::Evaluate(CZylImage* image, int* success, CStarPosEx* out) {
    if (success) *success = 0;
    if (out) out->RemoveAll();
    if (!image || !Readable(*image)) return 0.0;
    try {
        const int W = image->GetWidth(), H = image->GetHeight();
        const int bin = std::max(1, int(W * (1.0 / 1024.0)));

        CZylImage grey(image->GetVmImage()->VmManager(), image->GetBitsPixel(), W, H, image->GetPlanes(), 1.0, 0.0,
                       image->IsSigned());
        if (grey.IsEmpty()) throw std::bad_alloc();
        for (int p = 0; p < image->GetPlanes(); ++p)
            (void)grey.SetLevel(p, image->GetLevelMin(p), image->GetLevelMax(p));
        if (image->IsColor()) {
            if (!grey.ToGray(image, 0)) throw std::bad_alloc();
        } else {
            grey = *image;
        }

        CZylImage detection = OnePlane(grey, grey.GetLevelMin(0), grey.GetLevelMax(0));
        CImgFilterBlur background;
        static_cast<CZylImage&>(background) = OnePlane(grey, grey.GetLevelMin(0), grey.GetLevelMax(0));
        bool binned = false;
        if (bin > 1) {
            CImgSoftBinning binning;
            static_cast<CZylImage&>(binning) = OnePlane(grey, grey.GetLevelMin(0), grey.GetLevelMax(0));
            if (binning.Do(bin, bin, 0, 1, &grey, 0)) {
                detection = binning;
                binned = true;
            }
        }
        if (!binned) detection = grey;

        if (!background.Create(detection)) throw std::bad_alloc();
        CRect all{0, 0, detection.GetWidth(), detection.GetHeight()};
        auto context = lumivex::ImageProcExecuteContext::make_partial_context(&all);
        // A refused box (wider than the image) leaves the background 0: the
        // high pass is then the detection image itself.
        (void)background.MeanFilter(detection.GetWidth() / 256.0, 1.0, 0, 0.0, 0.0, 0, 255.0, 0.0, &detection, &context,
                                    0);
        HighPass(detection, background);

        const int dW = detection.GetWidth(), dH = detection.GetHeight();
        const int fw = int(dW / 5.0), fh = int(dH / 5.0);
        const int lefts[4] = {int(1.5 * fw), int(3.0 * fw), int(3.0 * fw), int(1.5 * fw)};
        const int tops[4] = {int(1.5 * fh), int(1.5 * fh), int(3.0 * fh), int(3.0 * fh)};
        std::vector<CStarPos> measured;
        PSF psf(&grey);
        for (int k = 0; k < 4; ++k) {
            CRect window{lefts[k], tops[k], lefts[k] + int(0.5 * fw), tops[k] + int(0.5 * fh)};
            std::vector<CStarPos> found;
            if (DetectStars(detection, &grey, bin, &window, 10, found) < 1) continue;
            if (out)
                out->windows.push_back(
                    CRect{window.left * bin, window.top * bin, window.right * bin, window.bottom * bin});
            for (const CStarPos& s : found) {
                double l = 0, r = 0, u = 0, d = 0;
                CPoint peak{};
                if (!psf.GetFWHMXY(CPoint{int(s.x + 0.5), int(s.y + 0.5)}, &l, &r, &u, &d, &peak)) continue;
                CStarPos m = s;
                m.measured = 1;
                m.left = l, m.right = r, m.upper = u, m.lower = d;
                m.x = peak.x + 0.5, m.y = peak.y + 0.5;
                measured.push_back(m);
                if (out) out->stars.push_back(m);
            }
        }
        if (measured.empty()) return 0.0;
        if (success) *success = 1;
        double sum = 0.0;
        for (const CStarPos& s : measured) {
            const double wx = s.left + s.right, wy = s.upper + s.lower;
            sum += std::max(wx, wy) / std::min(wx, wy);
        }
        return std::sqrt(sum / double(measured.size()));
    } catch (const std::bad_alloc&) {
        if (success) *success = 0;
        return -1.0;
    }
}
