/*
 * Replaces NaN samples with values grown inward from their surroundings, and later turns the same
 * places back into NaN. Fill records the places in row order and then works through each hole in
 * layers; Restore needs nothing but that record and the width. UndefinedPixelsHeld applies this to
 * a whole image for the length of a scope: its constructor fills by way of a packed copy of the
 * plane, and its destructor writes the NaNs back straight from the recorded places.
 */
#include "UndefinedPixels.h"

#include "qorimg/ZylImage.h"

#include <cmath>
#include <limits>

namespace lumivex::img {

namespace {

constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();

}  // namespace

void UndefinedPixels::Fill(float* data, int width, int height, std::ptrdiff_t rowStride, std::ptrdiff_t pixelStep) {
    where_.clear();
    width_ = width;
    if (!data || width <= 0 || height <= 0) return;
    const auto at = [&](int x, int y) -> float& { return data[std::ptrdiff_t(y) * rowStride + x * pixelStep]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (std::isnan(at(x, y))) where_.push_back(std::int64_t(y) * width + x);
    if (where_.empty()) return;

    // 0: defined, 1: undefined, 2: undefined and in the current layer.
    const std::size_t n = std::size_t(width) * std::size_t(height);
    std::vector<std::uint8_t> state(n, 0);
    for (std::int64_t i : where_) state[std::size_t(i)] = 1;
    // Without a defined pixel there is no rim to start from, so the layers below would never begin
    // and the NaNs would remain.
    if (where_.size() == n) {
        for (std::int64_t i : where_) at(int(i % width), int(i / width)) = 0.0f;
        return;
    }
    const auto neighbours = [&](std::int64_t i, auto&& visit) {
        const int x = int(i % width), y = int(i / width);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if ((dx || dy) && u >= 0 && u < width && v >= 0 && v < height) visit(u, v);
            }
    };
    // The rim: undefined pixels touching a defined one.
    std::vector<std::int64_t> layer, next;
    for (std::int64_t i : where_) {
        bool rim = false;
        // Marking a rim pixel as 2 does not disturb this test for the pixels after it, since both
        // 1 and 2 count as undefined.
        neighbours(i, [&](int u, int v) { rim = rim || state[std::size_t(v) * width + u] == 0; });
        if (rim) {
            state[std::size_t(i)] = 2;
            layer.push_back(i);
        }
    }
    std::vector<float> values;
    // Example with one row 2, NaN, NaN, NaN, 8: the first layer sets the outer two to 2 and 8, and
    // the second sets the middle one to their mean, 5.
    while (!layer.empty()) {
        // Each pixel of a layer takes only pixels defined before the layer,
        // so that the order within it does not matter.
        values.assign(layer.size(), 0.0f);
        for (std::size_t k = 0; k < layer.size(); ++k) {
            double sum = 0.0;
            int count = 0;
            neighbours(layer[k], [&](int u, int v) {
                if (state[std::size_t(v) * width + u] == 0) sum += at(u, v), ++count;
            });
            values[k] = count ? float(sum / count) : 0.0f;
        }
        next.clear();
        for (std::size_t k = 0; k < layer.size(); ++k) {
            const std::int64_t i = layer[k];
            at(int(i % width), int(i / width)) = values[k];
            state[std::size_t(i)] = 0;
        }
        // Runs after the whole layer has been marked defined. Setting the state to 2 on first
        // sight keeps a pixel that touches several layer pixels from entering the next layer
        // twice.
        for (std::int64_t i : layer)
            neighbours(i, [&](int u, int v) {
                std::uint8_t& s = state[std::size_t(v) * width + u];
                if (s == 1) {
                    s = 2;
                    next.push_back(std::int64_t(v) * width + u);
                }
            });
        layer.swap(next);
    }
}

// Splits the places by the width given to Fill, so the data must have that same width; the strides
// may differ. Before a Fill the list is empty and nothing is divided.
void UndefinedPixels::Restore(float* data, std::ptrdiff_t rowStride, std::ptrdiff_t pixelStep) const {
    if (!data) return;
    for (std::int64_t i : where_)
        data[std::ptrdiff_t(i / width_) * rowStride + std::ptrdiff_t(i % width_) * pixelStep] = kUndefined;
}

// An image of another type, or one without storage, leaves planes_ empty, which makes the
// destructor's loop do nothing. The image is held by reference and must outlive this object.
UndefinedPixelsHeld::UndefinedPixelsHeld(CZylImage& image) : image_(image) {
    if (image.GetBitsPixel() != DataTypeReal32 || !image.GetVmImage()) return;
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w <= 0 || h <= 0) return;
    planes_.resize(std::size_t(image.GetPlanes()));
    for (int p = 0; p < image.GetPlanes(); ++p) {
        bool any = false;
        for (int y = 0; y < h && !any; ++y) {
            CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
            const float* row = image.GetImageAdr(0, y, p, CZylImage::ModeReadLock, pin);
            for (int x = 0; x < w && !any; ++x) any = std::isnan(row[x]);
        }
        if (!any) continue;
        // The plane is copied only when it holds a hole: the fill looks
        // across rows, which a store of blocks of lines does not keep in
        // memory together.
        std::vector<float> plane(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
            const float* row = image.GetImageAdr(0, y, p, CZylImage::ModeReadLock, pin);
            std::copy(row, row + w, plane.begin() + std::ptrdiff_t(y) * w);
        }
        UndefinedPixels& u = planes_[std::size_t(p)];
        // The copy is packed: the next row is w floats on and the next pixel one float on.
        u.Fill(plane.data(), w, h, w, 1);
        for (int y = 0; y < h; ++y) {
            CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
            float* row = image.GetImageAdr(0, y, p, CZylImage::ModeLock, pin);
            // Writes the holes alone; defined samples in the image are not stored again.
            for (int x = 0; x < w; ++x)
                if (std::isnan(row[x])) row[x] = plane[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        }
    }
}

UndefinedPixelsHeld::~UndefinedPixelsHeld() {
    // The recorded places are split by the width read here, so the image must keep its size while
    // the object lives.
    const int w = image_.GetWidth();
    try {
        for (std::size_t p = 0; p < planes_.size(); ++p) {
            const auto& where = planes_[p].Where();
            for (std::size_t k = 0; k < where.size();) {
                // The places of one row under one lock.
                const int y = int(where[k] / w);
                CVmImage::AutoReleaseHandle pin = image_.ScopedHandle();
                float* row = image_.GetImageAdr(0, y, int(p), CZylImage::ModeLock, pin);
                // k moves on even when the row pointer is null; otherwise the outer loop would ask
                // for the same row for ever.
                for (; k < where.size() && int(where[k] / w) == y; ++k)
                    if (row) row[where[k] % w] = kUndefined;
            }
        }
    } catch (...) {
        // A row that can no longer be had keeps its filled values; nothing
        // may leave a destructor.
    }
}

}  // namespace lumivex::img
