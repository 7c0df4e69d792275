// Soft binning: sums of pixel blocks, by the bin-sum kernel on whole planes
// and line by line on block-wise stores.
#include "qorimg/ImgMapping.h"

#include "../bitmap/HalideBuffers.h"
#include "../geometry/GeometrySupport.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ResampleKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bm = lumivex::img::bitmap;

namespace {

bool WholePlanes(const CZylImage& a, const CZylImage& b) {
    using Policy = CVmManager::AllocationPolicy;
    return a.GetVmImage() && b.GetVmImage() && a.GetAllocationPolicy() != Policy::FixedSize &&
           b.GetAllocationPolicy() != Policy::FixedSize;
}

}  // namespace

int CImgSoftBinning::Do(int x, int y, int ceiling, int update_level, CZylImage* source, int progress) {
    // Factors and shapes that arrive by name (scripts, replayed histories)
    // are not trusted: a destination other than the source's size or with
    // more planes would read outside the source.
    if (x < 1 || y < 1 || !source || source == this || !source->GetVmImage() || !GetVmImage() ||
        GetWidth() != source->GetWidth() || GetHeight() != source->GetHeight() || GetPlanes() > source->GetPlanes())
        return 0;
    // The sums run on 32-bit real samples: other pixel types are refused
    // rather than read as if they were floats.
    if (GetBitsPixel() != DataTypeReal32 || source->GetBitsPixel() != DataTypeReal32) return 0;
    lumivex::ImageParameters params;
    params.set("x", std::int32_t(x));
    params.set("y", std::int32_t(y));
    params.set("ceiling", ceiling != 0);
    params.set("update_level", update_level != 0);
    auto record = UnaryProcessingScope("soft_binning", source, params);

    InitStdPtCtr();
    const int W = GetWidth(), H = GetHeight();
    const double fx = double(W) / x, fy = double(H) / y;
    const int nw = int(ceiling ? std::ceil(fx) : std::floor(fx));
    const int nh = int(ceiling ? std::ceil(fy) : std::floor(fy));
    const bool resized = progress ? ChangeSize(nw, nh, GetProgressHandle(), lumivex::img::LoadString(6111).c_str())
                                  : ChangeSize(nw, nh, ProgressPtr{});
    if (!resized) return 0;
    const int planes = GetPlanes();
    const double factor = double(std::int64_t(x) * std::int64_t(y));
    auto scaleLevels = [&] {
        if (!update_level) return;
        for (int p = 0; p < planes; ++p) SetLevel(p, GetLevelMin(p) * factor, GetLevelMax(p) * factor);
    };
    // A sum stands where the middle of its block was.
    const auto followPixels = [&] {
        lumivex::img::geometry::FollowPixels(
            *this, *source, lumivex::img::geometry::Map(x, 0, 0, y, (x - 1) * 0.5, (y - 1) * 0.5), "soft_binning");
    };

    bool done = false;
    if (WholePlanes(*source, *this)) {
        done = true;
        for (int p = 0; p < planes && done; ++p) {
            CVmImage::AutoReleaseHandle sp = source->ScopedHandle(), dp = ScopedHandle();
            const float* s = source->GetImageAdr(0, 0, p, ModeReadLock, sp);
            float* d = GetImageAdr(0, 0, p, ModeLock, dp);
            bm::HostBuffer in(s, bm::FloatType(), {{0, W, 1}, {0, H, W}});
            bm::HostBuffer out(d, bm::FloatType(), {{0, nw, 1}, {0, nh, nw}});
            done = lumivex::kernels::binning2f_float(in.get(), x, y, out.get()) == 0;
        }
    }
    if (done) {
        scaleLevels();
        followPixels();
        record.commit();
        return 1;
    }

    ShowProgressInit(progress, 6132, planes * nh);
    for (int p = 0; p < planes; ++p) {
        int i = 0;
        for (int r = 0; r < nh; ++r) {
            // The line being summed stays locked while the source lines of
            // its block are fetched, so that they cannot swap it out.
            CVmImage::AutoReleaseHandle dp = ScopedHandle();
            float* d = GetImageAdr(0, r, p, ModeLock, dp);
            std::fill(d, d + nw, 0.0f);
            for (int j = 0; j < y && i < H; ++j, ++i) {
                CVmImage::AutoReleaseHandle sp = source->ScopedHandle();
                const float* s = source->GetImageAdr(0, i, p, ModeReadLock, sp);
                int c = 0;
                for (int k = 0; k < nw; ++k)
                    for (int n = 0; n < x && c < W; ++n) d[k] += s[c++];
            }
            ShowProgress(1);
        }
    }
    scaleLevels();
    ShowProgressEnd();
    followPixels();
    record.commit();
    return 1;
}
