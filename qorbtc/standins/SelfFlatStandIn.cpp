/*
 * Makes a flat frame out of the image itself by blurring it widely, and divides the image by that
 * frame. MakeFlatImage comes first; the caller then takes the plane means of the flat and passes
 * them to Do, which writes the corrected image into this object. Exceptions inside either step are
 * reported as 0.
 */
#include "qorbtc/ImgSelfFlat.h"

#include <algorithm>
#include <exception>
#include <vector>

int CImgSelfFlat::MakeFlatImage(double radius, double strength, CZylImage* src, CZylImage* flat) {
    if (!src || !flat || src->IsEmpty()) return 0;
    try {
        if (!flat->CopyImage(*src, CImage::ProgressTarget{}, nullptr)) return 0;
        const int w = src->GetWidth(), h = src->GetHeight();
        // The radius is a fraction of the shorter side: 0.2 on a 48 by 40 image gives 8, thus a
        // box of 17 pixels.
        const int r = std::max(1, int(radius * std::min(w, h)));
        const double s = std::clamp(strength, 0.0, 1.0);
        std::vector<double> plane(std::size_t(w) * h), tmp(plane.size());
        for (int p = 0; p < src->GetPlanes(); ++p) {
            double sum = 0.0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) sum += plane[std::size_t(y) * w + x] = src->GetPixelGrayRaw(x, y, p);
            const double mean = sum / double(plane.size());
            // Rows, then columns, each a running box sum clipped at the edges.
            for (int pass = 0; pass < 2; ++pass) {
                const int n = pass == 0 ? w : h, lines = pass == 0 ? h : w;
                for (int l = 0; l < lines; ++l) {
                    auto at = [&](int i) -> double& {
                        return plane[pass == 0 ? std::size_t(l) * w + i : std::size_t(i) * w + l];
                    };
                    // Entry i holds the sum of the first i values, so a box sum is one subtraction
                    // whatever the radius.
                    std::vector<double> prefix(std::size_t(n) + 1, 0.0);
                    for (int i = 0; i < n; ++i) prefix[std::size_t(i) + 1] = prefix[std::size_t(i)] + at(i);
                    for (int i = 0; i < n; ++i) {
                        // The window runs from a up to but not including b. At i = 0 with radius 8
                        // it holds 9 values, and dividing by b - a keeps the edges from darkening.
                        const int a = std::max(0, i - r), b = std::min(n, i + r + 1);
                        tmp[pass == 0 ? std::size_t(l) * w + i : std::size_t(i) * w + l] =
                            (prefix[std::size_t(b)] - prefix[std::size_t(a)]) / double(b - a);
                    }
                }
                // The second pass has to read what the first one wrote; after two swaps the
                // finished blur is in plane.
                plane.swap(tmp);
            }
            // Strength mixes the blur with the plane's mean. At 0 the flat is uniform, and
            // dividing by it changes nothing.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    flat->SetPixelGrayRaw(x, y, float(s * plane[std::size_t(y) * w + x] + (1.0 - s) * mean), p);
        }
    } catch (const std::exception&) {
        return 0;
    }
    return 1;
}

int CImgSelfFlat::Do(CZylImage* src, CZylImage* flat, const float means[3], lumivex::ImageProcExecuteContext* context) {
    if (!src || !flat || !means || src->IsEmpty() || flat->GetWidth() != src->GetWidth() ||
        flat->GetHeight() != src->GetHeight() || flat->GetPlanes() < src->GetPlanes())
        return 0;
    try {
        // The copy gives this object its shape before the rectangle is taken from it, and supplies
        // the pixels that the loop leaves alone.
        if (!CopyImage(*src, CImage::ProgressTarget{}, nullptr)) return 0;
        int left, top, right, bottom;
        NormalizeRect(context, left, top, right, bottom);
        for (int p = 0; p < src->GetPlanes(); ++p)
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    const float f = flat->GetPixelGrayRaw(x, y, p);
                    // A source value of 300 over a flat value of 400 with mean 320 becomes 240.
                    // Where the flat is zero or negative the copied value stays, and planes after
                    // the third use the third mean.
                    if (f > 0.0f) SetPixelGrayRaw(x, y, src->GetPixelGrayRaw(x, y, p) * means[std::min(p, 2)] / f, p);
                }
    } catch (const std::exception&) {
        return 0;
    }
    return 1;
}
