// What the stacking paths of the composite share: work images in the block
// memory, the observation record of the frames and the texts of addresses.
#pragma once

#include "qorbtc/ImgRawDevComposit.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace lumivex::composite {

// Image addresses appear in the log as their low 32 bits.
inline unsigned Address32(const CZylImage* image) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(image) & 0xFFFFFFFFu);
}

// Every pixel of every plane set to 0 (a new store is not cleared).
inline bool ZeroPixels(CZylImage& image) {
    const int W = image.GetWidth(), H = image.GetHeight(), P = image.GetPlanes();
    for (int p = 0; p < P; ++p)
        for (int y = 0; y < H; ++y) {
            CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
            float* row = image.GetImageAdr(0, y, p, CZylImage::ModeLock, pin);
            if (!row) return false;
            std::memset(row, 0, sizeof(float) * static_cast<std::size_t>(W));
        }
    return true;
}

// A 32-bit float image of the shape with scale 1, offset 0 and every pixel
// 0 in the manager's block memory; null when the memory cannot be had.
inline std::shared_ptr<CZylImage> MakeFloatImage(const std::shared_ptr<CVmManager>& manager, int width, int height,
                                                 int planes) {
    try {
        auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, width, height, planes, 1.0, 0.0, 0);
        if (image->IsEmpty() || !ZeroPixels(*image)) return {};
        return image;
    } catch (...) {
        // The block memory reports exhaustion by exception; the callers
        // report it as a failed creation.
        return {};
    }
}

// Makes `image` a zeroed float image of the shape unless it is one already
// (then only its pixels are cleared). The image object stays the same.
inline bool PrepareFloatImage(const std::shared_ptr<CVmManager>& manager, CZylImage& image, int width, int height,
                              int planes) {
    if (!image.IsEmpty() && image.GetWidth() == width && image.GetHeight() == height && image.GetPlanes() == planes &&
        image.GetBitsPixel() == DataTypeReal32)
        return ZeroPixels(image);
    auto shape = MakeFloatImage(manager, width, height, planes);
    if (!shape) return false;
    image.Empty();
    try {
        return image.Create(*shape);
    } catch (...) {
        return false;
    }
}

// Exposure start, end and time of the frames of one stack.
class Observation {
public:
    explicit Observation(std::size_t frames)
        : start_(frames, std::numeric_limits<double>::max()),
          end_(frames, std::numeric_limits<double>::min()),
          exposure_(frames, 0.0),
          valid_(frames, 0) {}

    // The frame's values from its header; valid only when all three exist.
    void Record(std::size_t frame, const CZylImage& image) {
        const CHeader* h = image.GetHeader();
        if (!h || frame >= start_.size()) return;
        double s = 0.0, e = 0.0, t = 0.0;
        const int hs = h->GetDateTime(&s);
        const int he = h->GetEndDateTime(&e);
        const int ht = h->GetExposureTime(&t);
        if (hs && he && ht) {
            start_[frame] = s;
            end_[frame] = e;
            exposure_[frame] = t;
            valid_[frame] = 1;
        }
    }

    // Earliest start, latest end, total and mean exposure of the valid
    // frames onto the header; nothing without a valid frame. A start or end
    // no frame touched is passed as 0.
    void Apply(CZylImage& image) const {
        double start = std::numeric_limits<double>::max(), end = std::numeric_limits<double>::min(), total = 0.0;
        int m = 0;
        for (std::size_t k = 0; k < valid_.size(); ++k) {
            if (!valid_[k]) continue;
            start = std::min(start, start_[k]);
            end = std::max(end, end_[k]);
            total += exposure_[k];
            ++m;
        }
        CHeader* h = image.GetHeader();
        if (m <= 0 || !h) return;
        if (start == std::numeric_limits<double>::max()) start = 0.0;
        if (end == std::numeric_limits<double>::min()) end = 0.0;
        // A stack dated before 1900 keeps its header as it is.
        (void)h->SetMidDateTime(start, end, total, m, total / m);
    }

private:
    std::vector<double> start_, end_, exposure_;
    std::vector<int> valid_;
};

// The display levels of the reference: three planes, 0 and 255 for planes
// it does not have.
struct ReferenceLevels {
    double min[3] = {0.0, 0.0, 0.0};
    double max[3] = {255.0, 255.0, 255.0};

    void Take(const CZylImage& ref) {
        for (int p = 0; p < 3 && p < ref.GetPlanes(); ++p) {
            if (static_cast<std::size_t>(p) >= ref.GetLevelMin().size()) break;
            min[p] = ref.GetLevelMin(p);
            max[p] = ref.GetLevelMax(p);
        }
    }
    // Every plane of the result: the reference's plane times the factor,
    // plane 0's for planes the reference does not have.
    void Apply(CZylImage& image, int refPlanes, double factor) const {
        for (int p = 0; p < image.GetPlanes(); ++p) {
            const int q = p < refPlanes && p < 3 ? p : 0;
            (void)image.SetLevel(p, factor * min[q], factor * max[q]);  // a plane inside the image
        }
    }
};

}  // namespace lumivex::composite
