// Least-squares shift search between two images.
#include "qorimg/ImgMatching.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kCaptionMatching = 6152;

int Planes(const CZylImage& a, const CZylImage& b) { return std::min({a.GetPlanes(), b.GetPlanes(), 3}); }

bool Readable(const CZylImage& image) {
    return !image.IsEmpty() && image.GetBitsPixel() == DataTypeReal32 && image.GetWidth() > 0 && image.GetHeight() > 0;
}

}  // namespace

void CImgMatching::CalcRatio(CZylImage& image, CZylImage& other, double ratio[3]) {
    // Only planes both images have are read: a two-plane cube counts as
    // colour too.
    ratio[0] = ratio[1] = ratio[2] = 0.0;
    const int planes = image.IsColor() && other.IsColor() ? Planes(image, other) : 1;
    for (int p = 0; p < planes; ++p) {
        const float mine = image.GetAvrGrayRaw(p);
        const float theirs = other.GetAvrGrayRaw(p);
        const float r = mine / theirs;
        ratio[p] = theirs == 0.0f || !std::isfinite(r) ? 1.0 : double(r);
    }
}

double CImgMatching::CalcValue(const CZylImage& image, CZylImage* other, int dx, int dy, const double* ratio) {
    if (!other || !ratio || !Readable(image) || !Readable(*other)) return kNoOverlap;
    const int rw = image.GetWidth(), rh = image.GetHeight();
    const int x0 = std::max(dx, 0), x1 = std::min(dx + other->GetWidth(), rw);
    const int y0 = std::max(dy, 0), y1 = std::min(dy + other->GetHeight(), rh);
    if (x0 >= rw || x1 - 1 < 0 || y0 >= rh || y1 - 1 < 0 || x1 <= x0 || y1 <= y0) return kNoOverlap;
    const int pm = Planes(image, *other);
    const int w = x1 - x0, lines = y1 - y0;
    std::vector<double> line(std::size_t(lines), 0.0);
    double total = 0.0;
    for (int p = 0; p < pm; ++p) {
        const float k = float(ratio[p]);
#pragma omp parallel for schedule(static)
        for (int i = 0; i < lines; ++i) {
            const int y = y0 + i;
            CVmImage::AutoReleaseHandle a = image.ScopedHandle();
            CVmImage::AutoReleaseHandle b = other->ScopedHandle();
            const float* r = image.GetImageAdr(x0, y, p, ModeReadLock, a);
            const float* o = other->GetImageAdr(x0 - dx, y - dy, p, ModeReadLock, b);
            double s = 0.0;
            if (r && o)
                for (int x = 0; x < w; ++x) {
                    const float d = r[x] - k * o[x];
                    s += double(d * d);
                }
            line[std::size_t(i)] = s;
        }
        for (const double s : line) total += s;
    }
    return total / (double(lines) * double(w) * double(pm));
}

double CImgMatching::CalcValue(const CZylImage& image, CZylImage* other, double dx, double dy, const double* ratio) {
    if (!other || !ratio || !Readable(image) || !Readable(*other)) return kNoOverlapFractional;
    const int rw = image.GetWidth(), rh = image.GetHeight();
    const int ow = other->GetWidth(), oh = other->GetHeight();
    // Bounds in double first: a far shift must not overflow an int.
    const double fx0 = std::max(std::ceil(dx), 0.0), fx1 = std::min(std::floor(dx) + ow, double(rw)) - 1.0;
    const double fy0 = std::max(std::ceil(dy), 0.0), fy1 = std::min(std::floor(dy) + oh, double(rh)) - 1.0;
    if (fx0 >= rw || fx1 < 0 || fy0 >= rh || fy1 < 0 || fx1 < fx0 || fy1 < fy0) return kNoOverlapFractional;
    const int x0 = int(fx0), x1 = int(fx1), y0 = int(fy0), y1 = int(fy1);
    const int pm = Planes(image, *other);
    const int lines = y1 - y0 + 1;
    std::vector<double> line(std::size_t(lines), 0.0);
    double sum = 0.0;
    for (int p = 0; p < pm; ++p) {
        const float k = float(ratio[p]);
        // Every line samples two rows of the second image, the same two all
        // along it; the lines run in parallel, each summed in double and
        // added in order.
#pragma omp parallel for schedule(static)
        for (int i = 0; i < lines; ++i) {
            const int y = y0 + i;
            double sy = y - dy;
            int iy = 0;
            if (sy < oh - 1) {
                iy = int(sy);
            } else {
                iy = oh < 2 ? 0 : oh - 2;
                sy = oh - 1;
            }
            const int iy1 = iy + 1 < oh ? iy + 1 : iy;
            CVmImage::AutoReleaseHandle a = image.ScopedHandle(), b0 = other->ScopedHandle(),
                                        b1 = other->ScopedHandle();
            const float* r = image.GetImageAdr(0, y, p, ModeReadLock, a);
            const float* o0 = other->GetImageAdr(0, iy, p, ModeReadLock, b0);
            const float* o1 = other->GetImageAdr(0, iy1, p, ModeReadLock, b1);
            double s = 0.0;
            if (r && o0 && o1) {
                const double fy = sy - iy;
                for (int x = x0; x <= x1; ++x) {
                    double sx = x - dx;
                    int ix = 0;
                    if (sx < ow - 1) {
                        ix = int(sx);
                    } else {
                        ix = ow < 2 ? 0 : ow - 2;
                        sx = ow - 1;
                    }
                    float v = 0.0f;
                    if (sx == ix && sy == iy) {
                        v = o0[ix];
                    } else {
                        const int ix1 = ix + 1 < ow ? ix + 1 : ix;
                        const double fx = sx - ix;
                        v = float((1 - fy) * (1 - fx) * o0[ix] + (fy - fy * fx) * o1[ix] + (fx - fy * fx) * o0[ix1] +
                                  fy * fx * o1[ix1]);
                    }
                    const float d = r[x] - v * k;
                    s += double(d * d);
                }
            }
            line[std::size_t(i)] = s;
        }
        for (const double s : line) sum += s;
    }
    return sum / (double(lines) * double(x1 - x0 + 1) * double(pm));
}

int CImgMatching::Do(CZylImage& image, CZylImage* other, double* x, double* y, int window, int refine,
                     int showProgress) {
    if (!other || !x || !y || !Readable(image) || !Readable(*other)) return 0;
    image.ShowProgressInit(showProgress, kCaptionMatching, window * window / 4 + 9 + (refine ? 288 : 0));
    double ratio[3];
    CalcRatio(image, *other, ratio);

    const int h = window / 2;
    double best = kNoOverlap;
    int bx = 0, by = 0;
    bool found = false;
    const auto whole = [&](int xx, int yy) {
        const double s = CalcValue(image, other, xx, yy, ratio);
        (void)image.ShowProgress(1);  // a search always runs to its end
        if (s < best) best = s, bx = xx, by = yy, found = true;
    };
    const int xa = int(std::trunc(*x - h)), xb = int(std::trunc(*x + h));
    const int ya = int(std::trunc(*y - h)), yb = int(std::trunc(*y + h));
    for (int yy = ya; yy <= yb; yy += 2)
        for (int xx = xa; xx <= xb; xx += 2) whole(xx, yy);
    if (!found) {
        image.ShowProgressEnd();
        return 0;
    }
    const int cx = bx, cy = by;
    for (int yy = cy - 1; yy <= cy + 1; ++yy)
        for (int xx = cx - 1; xx <= cx + 1; ++xx)
            if (xx != cx || yy != cy) whole(xx, yy);
    if (!refine) {
        image.ShowProgressEnd();
        *x = bx, *y = by;
        return 1;
    }

    double fx = bx, fy = by;
    const auto pass = [&](double half, double step) {
        const double ox = fx, oy = fy;
        for (double yy = oy - half; yy <= oy + half; yy += step)
            for (double xx = ox - half; xx <= ox + half; xx += step) {
                if (xx == ox && yy == oy) continue;
                const double s = CalcValue(image, other, xx, yy, ratio);
                (void)image.ShowProgress(6);
                if (s < best) best = s, fx = xx, fy = yy;
            }
    };
    pass(0.6, 0.3);
    pass(0.19999999999999998, 0.1);
    image.ShowProgressEnd();
    *x = fx, *y = fy;
    return 1;
}
