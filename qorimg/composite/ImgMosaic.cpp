// The mosaic of a base image and a shifted, turned second image.
#include "qorimg/ImgMosaic.h"

#include "../geometry/GeometrySupport.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ImgSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The tests run left to right, so a null pointer is rejected before any call is made through it.
// The 32-bit real format is required because Do writes its results straight into the rows as
// float.
bool Usable(const CZylImage* image) {
    return image && image->GetVmImage() && image->GetWidth() > 0 && image->GetHeight() > 0 &&
           image->GetBitsPixel() == DataTypeReal32;
}

// The weights add up to 1, so equal components give back their own value, and the result stays on
// the scale of the samples. For (0, 100, 0) it is 58.7.
inline double Luminance(const double v[3]) { return 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2]; }

}  // namespace

// Fills the given part of this image, the canvas, by sampling both source images at each canvas
// pixel and keeping one sample or their mean. With use_level the samples are handled on a 0 to 255
// scale tied to the level range and scaled back when stored; without it raw values pass straight
// through. Unusable arguments make it return before the canvas, the progress display or the
// history is touched.
void CImgMosaic::Do(CZylImage* base_image, int base_x, int base_y, CZylImage* second_image, double shift_x,
                    double shift_y, double rotate, METHOD method, const float* transparent_color,
                    const float* outside_color, int use_level, int blend, const CRect* rect, int show_progress) {
    if (!Usable(this) || !Usable(base_image) || !Usable(second_image) || !transparent_color || !outside_color) return;
    // The sample and row pointer arrays below hold three entries, and the choice between samples
    // knows only the one-plane and three-plane cases.
    if (GetPlanes() != 1 && GetPlanes() != 3) return;
    const int planes = GetPlanes();
    const bool three = planes == 3;

    lumivex::ImageParameters params;
    params.set("shift_x", shift_x).set("shift_y", shift_y).set("rotate", rotate).set("method", method);
    const auto colour = [&](const float* c) {
        std::vector<double> v;
        for (int p = 0; p < base_image->GetPlanes(); ++p) {
            // Planes past the third reuse the third colour component, so a base image with more
            // planes does not read beyond the colour's three values.
            const int k = std::min(p, 2);
            v.push_back(use_level
                            ? double(c[k])
                            : double(float(c[k] / 255.0 * base_image->GetLevelRange(p) + base_image->GetLevelMin(p))));
        }
        return v;
    };
    if (method == TRANSPARENT) params.set("transparent_color", colour(transparent_color));
    params.set("outside_color", colour(outside_color)).set("use_level", use_level != 0);
    auto record = lumivex::make_binary_history_committer(this, "mosaic", base_image, second_image, params, nullptr);

    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(rect, left, top, right, bottom);
    const double theta = rotate * kPi / 180.0, sn = std::sin(theta), cs = std::cos(theta);
    // One progress step per canvas row, matched by the ShowProgress(1) that ends each row; an
    // inverted range counts as zero rows.
    ShowProgressInit(show_progress, 6135, std::max(bottom - top, 0));

    double t[3] = {transparent_color[0], transparent_color[1], transparent_color[2]};
    // Brings the transparent colour to the scale of the levelled samples it is compared with. With
    // a level minimum of 100 and a range of 1000, a value of 600 becomes 127.5.
    if (use_level)
        for (int k = 0; k < (three ? 3 : 1); ++k) t[k] = (t[k] - GetLevelMin(k)) / GetLevelRange(k) * 255.0;
    // The tolerance for a transparent match: one step of the 0 to 255 scale, or a 256th of plane
    // 0's range for raw values. A range of 65536 gives 256.
    const double threshold = use_level ? 1.0 : GetLevelRange(0) / 256.0;
    const double outside = outside_color[0];
    const double baseOutside = !three && use_level ? outside : 0.0;
    const double secondOutside = use_level ? outside : 0.0;
    // The shift is relative to the base image, so moving the base carries the second image along:
    // base_x 10 with shift_x 2.5 places it at 12.5.
    const double sdx = base_x + shift_x, sdy = base_y + shift_y;

    // One canvas row: every pixel's two samples, the choice and the store.
    const auto row = [&](int y) {
        // The handles live as long as the row, which keeps the plane pointers usable until its
        // last pixel is written. Being local, they are separate for each thread.
        CVmImage::AutoReleaseHandle pins[3] = {ScopedHandle(), ScopedHandle(), ScopedHandle()};
        float* out[3] = {nullptr, nullptr, nullptr};
        for (int p = 0; p < planes; ++p) out[p] = GetImageAdr(0, y, p, ModeLock, pins[p]);
        for (int x = left; x < right; ++x) {
            double b[3], s[3];
            int bOut = 0, sOut = 0;
            if (three) {
                if (use_level) {
                    base_image->GetPixelRgb256f(x, y, double(base_x), double(base_y), 0.0, 1.0, 1, 1.0, &b[0], &b[1],
                                                &b[2], baseOutside, &bOut, nullptr, nullptr);
                    second_image->GetPixelRgb256f(x, y, sdx, sdy, sn, cs, 1, 1.0, &s[0], &s[1], &s[2], secondOutside,
                                                  &sOut, nullptr, nullptr);
                } else {
                    base_image->GetPixelRgbRaw(x, y, double(base_x), double(base_y), 0.0, 1.0, 1, 1.0, &b[0], &b[1],
                                               &b[2], baseOutside, &bOut, nullptr, nullptr);
                    second_image->GetPixelRgbRaw(x, y, sdx, sdy, sn, cs, 1, 1.0, &s[0], &s[1], &s[2], secondOutside,
                                                 &sOut, nullptr, nullptr);
                }
            } else if (use_level) {
                b[0] = base_image->GetPixelGray256f(x, y, double(base_x), double(base_y), 0.0, 1.0, 1, 1.0, -1,
                                                    baseOutside, 0, &bOut, nullptr, nullptr);
                s[0] = second_image->GetPixelGray256f(x, y, sdx, sdy, sn, cs, 1, 1.0, -1, secondOutside, 0, &sOut,
                                                      nullptr, nullptr);
            } else {
                b[0] = base_image->GetPixelGrayRaw(x, y, double(base_x), double(base_y), 0.0, 1.0, 1, 1.0, -1,
                                                   baseOutside, 0, &bOut, nullptr, nullptr);
                s[0] = second_image->GetPixelGrayRaw(x, y, sdx, sdy, sn, cs, 1, 1.0, -1, secondOutside, 0, &sOut,
                                                     nullptr, nullptr);
            }
            double v[3];
            const double* pick = b;
            // Blending is tested first, so it overrides both the method and the outside flags: a
            // fill value is averaged in like any other sample.
            if (blend) {
                for (int k = 0; k < planes; ++k) v[k] = (b[k] + s[k]) / 2.0;
                pick = v;
            } else if (sOut) {
                // The second image's flag is tested before the base's, so where both are set the
                // base sample, its fill value, is stored.
                pick = b;
            } else if (bOut) {
                pick = s;
            } else {
                switch (method) {
                    case OVERLAP: pick = s; break;
                    case TRANSPARENT: {
                        const double d = three
                                             ? std::fabs(t[0] - s[0]) + std::fabs(t[1] - s[1]) + std::fabs(t[2] - s[2])
                                             : std::fabs(t[0] - s[0]);
                        // The differences of the planes are summed before the strict comparison.
                        // With a threshold of 1, three differences of 0.3 make 0.9 and show the
                        // base, while three of 0.4 make 1.2 and keep the second image.
                        pick = d < threshold ? b : s;
                        break;
                    }
                    // The comparison is strict, so equal brightness takes the second image, here
                    // and in DARK.
                    case BRIGHT: pick = (three ? Luminance(b) > Luminance(s) : b[0] > s[0]) ? b : s; break;
                    case DARK: pick = (three ? Luminance(b) < Luminance(s) : b[0] < s[0]) ? b : s; break;
                    default: pick = b; break;
                }
            }
            // Undoes the level scaling with the canvas's own range and minimum for each plane:
            // 127.5 with range 1000 and minimum 100 is stored as 600.
            for (int p = 0; p < planes; ++p)
                out[p][x] = use_level ? float(double(float(pick[p])) / 255.0 * GetLevelRange(p) + GetLevelMin(p))
                                      : float(pick[p]);
        }
        (void)ShowProgress(1);  // the mosaic always runs to the end
    };

    using Policy = CVmManager::AllocationPolicy;
    // Rows of block-wise stores are read one value at a time, which only the
    // calling thread may do while blocks swap: those run serially.
    const bool parallel = !three && GetAllocationPolicy() != Policy::FixedSize &&
                          base_image->GetAllocationPolicy() != Policy::FixedSize &&
                          second_image->GetAllocationPolicy() != Policy::FixedSize;
    if (parallel) {
        // An exception must not leave an OpenMP region, so each row runs through the collector and
        // a failure is raised again on the calling thread after the loop.
        lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(static)
        for (int y = top; y < bottom; ++y) errors.Run([&] { row(y); });
        errors.Rethrow();
    } else {
        for (int y = top; y < bottom; ++y) row(y);
    }
    ShowProgressEnd();
    // The base image's pixel (x, y) lies at (x + base_x, y + base_y) of the
    // canvas: its solution moves with it. The second image is placed to
    // match the base, so the one solution holds for both.
    lumivex::img::geometry::FollowPixels(*this, *base_image, lumivex::img::geometry::Map(1, 0, 0, 1, -base_x, -base_y),
                                         "mosaic");
    // Reached only once the pixels and the solution are in place; an exception from a row leaves
    // the function before this commit.
    record.commit();
}
