// Pixel transfer between processing images, the lift-up of rolling line
// buffers, the convolution hooks and the OpenCV matrix conversions.
#include "qorimg/ZylImage.h"

#include "ZylCvMat.h"
#include "ZylPlaneKernels.h"
#include "qorimg/ImgSupport.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Tells whether a plane may be addressed as one block, from the address of its first pixel and the
// width. Under the FixedSize policy the callers go line by line instead.
bool IsPlaneWhole(const CImage& image) {
    return image.GetVmImage() && image.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
}

// The template's level of plane k, the last one for a template with fewer
// planes.
inline std::size_t LevelIndex(const CImage& image, int k) {
    // With one level and k = 2 the result is 0. It is 0 for an empty list too, so callers must
    // rule that out before they index with it.
    const std::size_t n = image.GetLevelMin().size();
    return std::min(static_cast<std::size_t>(k), n ? n - 1 : 0);
}

}  // namespace

// Copies a block between images with the same number of planes and Real32 pixels; other
// combinations return without a change. A nonzero convert maps values from the source levels to
// the target levels.
void CZylImage::PixelBlt(int dx, int dy, int width, int height, CZylImage* src, int sx, int sy, int convert) {
    if (!src || IsEmpty() || src->IsEmpty() || src->GetPlanes() != GetPlanes()) return;
    if (GetBitsPixel() != DataTypeReal32 || src->GetBitsPixel() != DataTypeReal32) return;
    // A start outside the image is moved to its edge, while width and height stay as given: dx =
    // -10 with width 50 writes columns 0 to 49.
    dx = std::clamp(dx, 0, GetWidth());
    dy = std::clamp(dy, 0, GetHeight());
    sx = std::clamp(sx, 0, src->GetWidth());
    sy = std::clamp(sy, 0, src->GetHeight());
    // The block is cut to what both images can hold: a target 100 wide with dx = 80 leaves 20
    // columns of a requested 50.
    const int bw = std::min({GetWidth() - dx, std::max(width, 0), src->GetWidth() - sx});
    const int bh = std::min({GetHeight() - dy, std::max(height, 0), src->GetHeight() - sy});
    if (bw <= 0 || bh <= 0) return;
    // The buffered reads may hold pins on rows of either image; they are given up before the block
    // is moved.
    ReleaseRowCache();
    src->ReleaseRowCache();

    for (int p = 0; p < GetPlanes(); ++p) {
        const double sMin = src->GetLevelMin(p), sRange = src->GetLevelRange(p);
        const double dMin = GetLevelMin(p), dRange = GetLevelRange(p);
        const auto copyLine = [&](const float* s, float* d) {
            if (!convert) {
                std::memmove(d, s, sizeof(float) * static_cast<std::size_t>(bw));
                return;
            }
            for (int k = 0; k < bw; ++k) {
                // Keeps the relative position within the levels: 250 in a source range 0..1000 is
                // 63.75 on the 0..255 scale and becomes 0.25 in a target range 0..1.
                const float t = float((double(s[k]) - sMin) / sRange * 255.0);
                d[k] = float(double(t) / 255.0 * dRange + dMin);
            }
        };
        if (src != this && IsPlaneWhole(*this) && IsPlaneWhole(*src)) {
            // One pin per plane and image outlives the parallel loop, so the threads only do
            // arithmetic on fixed addresses. They write different rows and need no locking.
            CVmImage::AutoReleaseHandle sp = src->ScopedHandle();
            CVmImage::AutoReleaseHandle dp = ScopedHandle();
            const float* s0 = src->GetImageAdr(0, 0, p, ModeReadLock, sp);
            float* d0 = GetImageAdr(0, 0, p, ModeLock, dp);
            const std::ptrdiff_t sw = src->GetWidth(), dw = GetWidth();
#pragma omp parallel for schedule(static)
            for (int i = 0; i < bh; ++i) copyLine(s0 + (sy + i) * sw + sx, d0 + (dy + i) * dw + dx);
        } else if (src == this) {
            // The block may overlap itself: read it whole before writing.
            std::vector<float> block(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh));
            for (int i = 0; i < bh; ++i) {
                // No pin is taken here; the line is copied out before the next address is fetched.
                const float* s = GetImageAdr(sx, sy + i, p, ModeRead, nullptr);
                std::copy(s, s + bw, block.begin() + std::ptrdiff_t(i) * bw);
            }
            for (int i = 0; i < bh; ++i)
                copyLine(block.data() + std::ptrdiff_t(i) * bw, GetImageAdr(dx, dy + i, p, ModeWrite, nullptr));
        } else {
            for (int i = 0; i < bh; ++i) {
                // Both lines are pinned together, so fetching the target line cannot move the
                // source line out of memory.
                CVmImage::AutoReleaseHandle sp = src->ScopedHandle();
                CVmImage::AutoReleaseHandle dp = ScopedHandle();
                const float* s = src->GetImageAdr(sx, sy + i, p, ModeReadLock, sp);
                float* d = GetImageAdr(dx, dy + i, p, ModeLock, dp);
                copyLine(s, d);
            }
        }
    }
}

// An empty image or a plane out of range gives a vector of zeros in the size of the image, so the
// size does not tell a caller that nothing was read. Pixels are read as float.
std::vector<float> CZylImage::CopyPlaneToVector(int plane) const {
    const std::size_t w = static_cast<std::size_t>(std::max(GetWidth(), 0));
    std::vector<float> out(w * static_cast<std::size_t>(std::max(GetHeight(), 0)), 0.0f);
    if (IsEmpty() || plane < 0 || plane >= GetPlanes()) return out;
    for (int y = 0; y < GetHeight(); ++y) {
        CVmImage::AutoReleaseHandle pin = ScopedHandle();
        const float* line = GetImageAdr(0, y, plane, ModeReadLock, pin);
        std::copy(line, line + w, out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * w));
    }
    return out;
}

// Moves the lines up by count. A count of zero or less, or one that reaches the height, changes
// nothing.
void CZylImage::LiftUp(int count) {
    if (count <= 0 || IsEmpty() || count >= GetHeight()) return;
    ReleaseRowCache();
    const int w = GetWidth(), h = GetHeight();
    if (GetBitsPixel() == DataTypeReal32 && IsPlaneWhole(*this)) {
        bool done = true;
        for (int p = 0; p < GetPlanes() && done; ++p) {
            // Source and target lines overlap, so the lift reads from a copy of the plane.
            const std::vector<float> copy = CopyPlaneToVector(p);
            CVmImage::AutoReleaseHandle pin = ScopedHandle();
            float* plane = GetImageAdr(0, 0, p, ModeLock, pin);
            done = lumivex::img::LiftPlane(copy.data(), plane, w, h, count);
        }
        if (done) return;
    }
    CVmImage* store = GetVmImage();
    // The fallback moves raw bytes and therefore works for pixel types other than Real32.
    const std::size_t bytes = static_cast<std::size_t>(store->GetBytesPerLine());
    for (int p = 0; p < GetPlanes(); ++p)
        for (int j = count; j < h; ++j) {
            CVmImage::AutoReleaseHandle sp(store);
            CVmImage::AutoReleaseHandle dp(store);
            const std::uint8_t* s = store->GetImageAdr(0, j, p, true, true, sp);
            std::uint8_t* d = store->GetImageAdr(0, j - count, p, false, true, dp);
            std::memcpy(d, s, bytes);
        }
}

// --- Convolution hooks ---

int CZylImage::MakeFilterProc(CZylImage* src, CFilterMatrix* kernel, int plane, int normalize) {
    // There is one filter buffer for each of three planes; other plane numbers return 0.
    if (plane < 0 || plane > 2) return 0;
    return m_FilterProc[plane].MakeBuf(src, kernel, plane, normalize);
}

void CZylImage::ClearFilterProc() {
    for (auto& proc : m_FilterProc) proc.Empty();
    for (auto& proc : m_FilterProcEx) proc.Clear();
}

// --- OpenCV matrices ---

namespace {

// Builds an interleaved matrix from the separate planes, passing each value with its plane's
// levels to convert. Images that are empty or have neither one nor three planes give an empty
// matrix.
template <class Element, class Convert>
cv::Mat ToMat(const CZylImage& image, int depth, Convert convert) {
    const int w = image.GetWidth(), h = image.GetHeight(), planes = image.GetPlanes();
    if (image.IsEmpty() || (planes != 1 && planes != 3)) return cv::Mat();
    cv::Mat out(h, w, CV_MAKETYPE(depth, planes));
    CVmImage* store = image.GetVmImage();
    for (int y = 0; y < h; ++y) {
        Element* row = out.ptr<Element>(y);
        for (int p = 0; p < planes; ++p) {
            CVmImage::AutoReleaseHandle pin(store);
            const auto* line = reinterpret_cast<const float*>(store->GetImageAdr(0, y, p, true, true, pin));
            const double min = image.GetLevelMin(p), range = image.GetLevelRange(p);
            // Channel order blue, green, red: plane 0 is the last channel.
            const int channel = planes - 1 - p;
            // In a colour image, plane 0 has channel 2, so its pixel at x = 2 goes to element 2 *
            // 3 + 2 = 8. A grey image has channel 0.
            for (int x = 0; x < w; ++x) row[x * planes + channel] = convert(line[x], min, range);
        }
    }
    return out;
}

// The reverse way, with the levels taken from tmpl and not from the target. A matrix of another
// depth or channel count, or larger than the target, is ignored without a message; a smaller one
// fills the upper left part and leaves the rest.
template <class Element, class Convert>
void FromMat(const CZylImage& tmpl, const cv::Mat& matrix, CZylImage* target, int depth, Convert convert) {
    if (!target || target->IsEmpty() || target->GetBitsPixel() != DataTypeReal32 || matrix.empty()) return;
    const int planes = target->GetPlanes();
    if (matrix.depth() != depth || matrix.channels() != planes || matrix.dims != 2) return;
    if (matrix.rows > target->GetHeight() || matrix.cols > target->GetWidth()) return;
    // LevelIndex returns 0 for an empty list, which would index past its end below.
    if (tmpl.GetLevelMin().empty() || tmpl.GetLevelRange().empty()) return;
    CVmImage* store = target->GetVmImage();
    for (int y = 0; y < matrix.rows; ++y) {
        // The address is taken anew for each row because the rows of a matrix need not follow each
        // other without gaps.
        const Element* row = matrix.ptr<Element>(y);
        for (int p = 0; p < planes; ++p) {
            const std::size_t k = LevelIndex(tmpl, p);
            const double min = tmpl.GetLevelMin()[k], range = tmpl.GetLevelRange()[k];
            const int channel = planes - 1 - p;
            CVmImage::AutoReleaseHandle pin(store);
            auto* line = reinterpret_cast<float*>(store->GetImageAdr(0, y, p, false, true, pin));
            for (int x = 0; x < matrix.cols; ++x) line[x] = convert(row[x * planes + channel], min, range);
        }
    }
}

}  // namespace

cv::Mat lumivex::img::ToCvMat8U(const CZylImage& image) {
    return ToMat<std::uint8_t>(image, CV_8U, [](float v, double min, double range) -> std::uint8_t {
        // The fraction is cut: 500 in a range 0..1000 gives 127, and FromCvMat8U turns that back
        // into about 498.
        const float t = float((double(v) - min) / range * 255.0);
        if (!(t > 0.0f)) return 0;  // NaN too
        if (t >= 255.0f) return 255;
        return static_cast<std::uint8_t>(t);
    });
}

// Levels map to 0..1 without clamping, so values beyond them come out below 0 or above 1 and
// survive the way back.
cv::Mat lumivex::img::ToCvMat32F(const CZylImage& image) {
    return ToMat<float>(image, CV_32F,
                        [](float v, double min, double range) { return float((double(v) - min) / range); });
}

void lumivex::img::FromCvMat8U(const CZylImage& levels, const cv::Mat& matrix, CZylImage* target) {
    FromMat<std::uint8_t>(levels, matrix, target, CV_8U, [](std::uint8_t v, double min, double range) {
        return float(double(v) / 255.0 * range + min);
    });
}

// Undoes ToCvMat32F, up to rounding, when the same levels are given.
void lumivex::img::FromCvMat32F(const CZylImage& levels, const cv::Mat& matrix, CZylImage* target) {
    FromMat<float>(levels, matrix, target, CV_32F,
                   [](float v, double min, double range) { return float(double(v) * range + min); });
}
