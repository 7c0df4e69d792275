// The sky is searched away from the edges (the outer eighths hold
// vignetting and stacking borders) and from the centre (where the subject
// usually is).
#include "qorimg/ImgSkySelect.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kCaptionMedian = "バックグラウンドの中央値計算中...";
constexpr const char* kCaptionSearch = "バックグラウンドの選択処理中...";

bool Readable(const CZylImage& image) {
    return !image.IsEmpty() && image.GetBitsPixel() == DataTypeReal32 && image.GetWidth() > 0 &&
           image.GetHeight() > 0 && image.GetPlanes() >= 1;
}

// NaN after every number: a strict weak order on every double.
bool Before(double a, double b) noexcept { return std::isnan(b) ? !std::isnan(a) : a < b; }

// Edge by edge into [0, W] and [0, H]; the whole image without an area.
CRect ClipArea(const CZylImage& image, const CRect* area) {
    CRect r{0, 0, image.GetWidth(), image.GetHeight()};
    if (area) image.NormalizeRect(area, r.left, r.top, r.right, r.bottom);
    return r;
}

// A block's deviation is its noise: the scatter about the plane that fits
// the block best, with the plane's three degrees of freedom taken out. The
// plain deviation about the mean also holds the sky's slope over the block,
// which grows with the block, so that on a sky with a gradient no block of
// 16 pixels or more is as quiet as the typical 8 x 8 block; and the plain
// deviation of a small block lies below what a larger block measures on the
// same noise. Either way the search of a star field would find nothing.
bool PlaneNoise(const CZylImage& image, int x0, int y0, int a, int plane, std::vector<float>& v, double& mean,
                double& noise) {
    const double n = double(a) * double(a);
    v.resize(std::size_t(a) * std::size_t(a));
    double sum = 0.0;
    for (int y = 0; y < a; ++y) {
        CVmImage::AutoReleaseHandle pin = image.ScopedHandle();
        const float* row = image.GetImageAdr(x0, y0 + y, plane, CZylImage::ModeReadLock, pin);
        if (!row) return false;
        float* out = v.data() + std::size_t(y) * std::size_t(a);
        for (int x = 0; x < a; ++x) sum += double(out[x] = row[x]);
    }
    mean = sum / n;
    const double c = (a - 1) / 2.0;
    double ss = 0.0, sx = 0.0, sy = 0.0;
    for (int y = 0; y < a; ++y)
        for (int x = 0; x < a; ++x) {
            const double d = double(v[std::size_t(y) * std::size_t(a) + std::size_t(x)]) - mean;
            ss += d * d;
            sx += (x - c) * d;
            sy += (y - c) * d;
        }
    // The sum of (x - c)^2 over the block, the same for y.
    const double sxx = double(a) * double(a) * (double(a) * double(a) - 1.0) / 12.0;
    const double residual = std::max(0.0, ss - sx * sx / sxx - sy * sy / sxx);
    noise = std::sqrt(residual / (n - 3.0));
    return true;
}

void Measure(const CZylImage& image, CSelectRegionItem& item) {
    const int a = item.m_Size.cx;
    const int planes = std::min(image.GetPlanes(), 3);
    double m = 0.0, s = 0.0;
    int read = 0;
    std::vector<float> values;
    for (int p = 0; p < planes; ++p) {
        double mean = 0.0, noise = 0.0;
        if (!PlaneNoise(image, item.m_Point.x, item.m_Point.y, a, p, values, mean, noise)) continue;
        m += mean, s += noise, ++read;
    }
    // A block that cannot be read qualifies for nothing.
    item.m_dMean = read ? m / read : std::nan("");
    item.m_dStddev = read ? s / read : std::nan("");
}

// Places and measures the blocks under one progress sequence.
int PlaceAndMeasure(CZylImage& image, int size, CRect* area, CRect* exclude, unsigned step, const char* caption,
                    int progress, std::vector<CSelectRegionItem>& items) {
    const CRect a = ClipArea(image, area);
    CRect e{};
    if (exclude) e = ClipArea(image, exclude);
    const int n = CImgSkySelect::PrepareRegion(size, &a, exclude ? &e : nullptr, step, items);
    image.ShowProgressInit(progress, caption, n);
    for (CSelectRegionItem& item : items) {
        Measure(image, item);
        (void)image.ShowProgress(1);  // the search always runs to its end
    }
    image.ShowProgressEnd();
    return n;
}

}  // namespace

int CImgSkySelect::PrepareRegion(int size, const CRect* area, const CRect* exclude, unsigned step,
                                 std::vector<CSelectRegionItem>& items) {
    items.clear();
    if (!area || size <= 0 || step == 0) return 0;
    const long long k = step, pitch = size * k;
    const long long nx = (area->right - area->left) / size, ny = (area->bottom - area->top) / size;
    const long long ex = exclude ? (exclude->right - exclude->left) / size : 0;
    const long long ey = exclude ? (exclude->bottom - exclude->top) / size : 0;
    items.reserve(std::size_t(std::max(0LL, (ny / k) * (nx / k) - (ey / k) * (ex / k))));
    for (long long y = area->top; y + pitch < area->bottom; y += pitch)
        for (long long x = area->left; x + pitch < area->right; x += pitch) {
            if (exclude && x >= exclude->left && x < exclude->right && y >= exclude->top && y < exclude->bottom)
                continue;
            items.emplace_back(CPoint{int(x), int(y)}, CSize{size, size});
        }
    return int(items.size());
}

int CImgSkySelect::CalcStddevMedian(CZylImage& image, int size, CRect* area, CRect* exclude, double* stddev,
                                    double* mean, int progress) {
    if (!Readable(image)) return 0;
    const int m = std::max(image.GetWidth(), image.GetHeight()) / 2048;
    const unsigned k = m == 0 ? 2u : 2u * unsigned(m);
    std::vector<CSelectRegionItem> items;
    if (PlaceAndMeasure(image, size, area, exclude, k, kCaptionMedian, progress, items) == 0) return 0;
    std::vector<double> means, deviations;
    for (const CSelectRegionItem& item : items) means.push_back(item.m_dMean), deviations.push_back(item.m_dStddev);
    std::sort(means.begin(), means.end(), Before);
    std::sort(deviations.begin(), deviations.end(), Before);
    if (mean) *mean = means[means.size() / 2];
    if (stddev) *stddev = deviations[deviations.size() / 2];
    return 1;
}

int CImgSkySelect::Do(CZylImage& image, int size, CRect* area, CRect* exclude, double maxStddev, double maxMean,
                      CRect* rect, int progress) {
    if (!rect || !Readable(image)) return 0;
    const unsigned k = unsigned(std::max(1, std::max(image.GetWidth(), image.GetHeight()) / 2048));
    std::vector<CSelectRegionItem> items;
    if (PlaceAndMeasure(image, size, area, exclude, k, kCaptionSearch, progress, items) == 0) return 0;
    for (const CSelectRegionItem& item : items)
        if (item.m_dMean <= maxMean && item.m_dStddev <= maxStddev) {
            *rect = CRect{item.m_Point.x, item.m_Point.y, item.m_Point.x + size, item.m_Point.y + size};
            return 1;
        }
    return 0;
}

int CImgSkySelect::AutoSelect(CZylImage& image, CRect* rect, int progress) {
    if (!rect || !Readable(image)) return 0;
    const int W = image.GetWidth(), H = image.GetHeight(), w8 = W / 8, h8 = H / 8;
    CRect area{w8, h8, W - w8, H - h8};
    CRect exclude{W / 2 - w8, H / 2 - h8, W / 2 + w8, H / 2 + h8};
    double D = 0.0, M = 0.0;
    // No block for the medians: nothing to compare with, no choice.
    if (!CalcStddevMedian(image, 8, &area, &exclude, &D, &M, progress)) return 0;
    for (int size = 128; size >= 16; size /= 2)
        if (Do(image, size, &area, &exclude, D, M, rect, progress)) return 1;
    return 0;
}
