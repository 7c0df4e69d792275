// The resolution change: any interpolator method, the own row-wise bilinear
// and the normalised a = -0.1 bicubic, all on the OpenMP team.
#include "qorimg/ImgGeometry.h"

#include "GeometrySupport.h"
#include "ResamplePasses.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/UnclearedImageScope.h"
#include "qorimg/ImgSupport.h"

#include <cmath>
#include <cstddef>

namespace geo = lumivex::img::geometry;

namespace {

// Keys cubic with a = -0.1.
double WeightA01(double t) {
    // Both pieces expect t >= 0, so the callers pass a distance through fabs. Halfway between two
    // samples the four weights are 0.5125 at distance 0.5 and -0.0125 at 1.5, which add up to 1.
    if (t < 1.0) return 1.0 - 2.9 * t * t + 1.9 * t * t * t;
    if (t < 2.0) return 0.4 - 0.8 * t + 0.5 * t * t - 0.1 * t * t * t;
    return 0.0;
}

// Every rule samples result pixel (j, i) at (j W / W', i H / H') of the
// source.
void FollowScale(CZylImage& dst, const CZylImage& src) {
    // The divisions use dst's new size, so this has to run after ChangeCanvas. Both operands count
    // as double, because an integer quotient would turn 3/2 into 1.
    geo::FollowPixels(
        dst, src,
        geo::Map(double(src.GetWidth()) / dst.GetWidth(), 0, 0, double(src.GetHeight()) / dst.GetHeight(), 0, 0),
        "change_resolution");
}

// Reflects an index about the edge sample without repeating that sample: with n = 5, -1 gives 1
// and 5 gives 3. One reflection is made, and an index still outside falls back to 0, which is how
// a side of one pixel (n = 1) gets a valid index for its neighbours.
int Mirror(int k, int n) {
    if (k < 0)
        k = -k;
    else if (k > n - 1)
        k = 2 * (n - 1) - k;
    return (k < 0 || k > n - 1) ? 0 : k;
}

}  // namespace

// Returns 0 for a null source, a size below 1 or a canvas that could not be changed, and 1 on
// success. The record is committed as the last step, so the early exits leave without a commit.
int CImgResolution::DoChange(CZylImage* src, int width, int height, CInterp::Method method, int progress) {
    if (!src || width < 1 || height < 1) return 0;
    lumivex::ImageParameters params;
    params.set("width", std::int32_t(width));
    params.set("height", std::int32_t(height));
    params.set("method", method);
    auto record = UnaryProcessingScope("change_resolution", src, params);

    InitStdPtCtr();
    {
        // The passes write every pixel of every plane (rows they refuse as
        // zeros), so the new store need not be cleared first.
        const lumivex::UnclearedImageScope uncleared;
        // The inner braces end the uncleared scope right after this allocation, so it does not
        // cover the work that follows.
        if (!geo::ChangeCanvas(*this, width, height, progress)) return 0;
    }
    const int planes = GetPlanes();

    // One step is one row of one plane. The callback below feeds the same counter, so the total
    // has to include the planes.
    ShowProgressInit(progress, 6110, height * planes);
    // The interpolator's rule on every store, as separable passes over the
    // planes on all threads: the result does not depend on how the store
    // keeps the planes.
    for (int p = 0; p < planes; ++p)
        geo::ResampleLikeInterp(*src, *this, p, method, [this](int n) { ShowProgress(n); });
    ShowProgressEnd();
    FollowScale(*this, *src);
    record.commit();
    return 1;
}

int CImgResolution::Bilinear(CZylImage* src, int width, int height, int progress) {
    if (!src || width < 1 || height < 1) return 0;
    lumivex::ImageParameters params;
    params.set("width", std::int32_t(width));
    params.set("height", std::int32_t(height));
    params.set("method", CInterp::BILINEAR);
    auto record = UnaryProcessingScope("change_resolution", src, params);

    InitStdPtCtr();
    // W and H stand for the source size in the scale, so they are read before ChangeCanvas gives
    // this image its new size.
    const int W = GetWidth(), H = GetHeight();
    if (!geo::ChangeCanvas(*this, width, height, progress)) return 0;
    ShowProgressInit(progress, 6110, height * GetPlanes());
    DoBilinear(src, width, height, float(W), float(H));
    ShowProgressEnd();
    FollowScale(*this, *src);
    record.commit();
    return 1;
}

// Tries the plane kernel first and falls back to the loops below. Result pixel (j, i) is sampled
// at (j * sx, i * sy), so the first pixels of both images coincide: going from 4 to 8 columns, j =
// 3 reads x = 1.5, halfway between columns 1 and 2.
void CImgResolution::DoBilinear(CZylImage* src, int newWidth, int newHeight, float oldWidth, float oldHeight) {
    const int planes = GetPlanes();
    const int W = int(oldWidth), H = int(oldHeight);
    if (geo::WholePlanes(src, this)) {
        bool done = true;
        // The loop stops at the first plane the kernel refuses. The fallback then computes all
        // planes again, including those already done, so one call does not mix the two rules.
        for (int p = 0; p < planes && done; ++p) {
            CVmImage::AutoReleaseHandle sp = src->ScopedHandle(), dp = ScopedHandle();
            const float* s = src->GetImageAdr(0, 0, p, ModeReadLock, sp);
            float* d = GetImageAdr(0, 0, p, ModeLock, dp);
            done = geo::ResolutionPlane(CInterp::BILINEAR, s, W, H, d, newWidth, newHeight);
        }
        if (done) return;
    }
    const float sy = oldHeight / float(newHeight), sx = oldWidth / float(newWidth);
    // Output row i from its two source rows a and b.
    const auto rowOf = [&](int i, int& r0, int& r1, float& g) {
        // Past the last row there is no lower neighbour, so the line through the last two rows is
        // continued with g above 1. With H = 4 and 8 new rows, i = 7 gives e = 3.5, rows 2 and 3
        // and g = 1.5, hence -0.5 * row 2 + 1.5 * row 3. For a whole e or a single source row,
        // both indices name the same row and g is 0.
        const float e = sy * float(i);
        const int f = int(e);
        g = e - float(f);
        r0 = f, r1 = f;
        if (g != 0.0f && H != 1) {
            if (f >= H - 1) {
                r0 = f - 1, r1 = f;
                g = e - float(f - 1);
            } else {
                r1 = f + 1;
            }
        } else {
            g = 0.0f;
        }
    };
    const auto fill = [&](const float* a, const float* b, float g, float* out) {
        for (int j = 0; j < newWidth; ++j) {
            const float x = float(j) * sx;
            const int k = int(x);
            float u = x - float(k);
            int k0 = k, k1 = k + 1;
            // A single column has no neighbour, so its value is used for the whole output row.
            if (W == 1) {
                k0 = k1 = 0, u = 0.0f;
            } else if (k >= W - 1) {
                // Unlike the row rule, this also applies to a whole position on the last column: W
                // = 4 and x = 3 give columns 2 and 3 with u = 1. That keeps k1 = k + 1 from
                // reading past the end of the row.
                k0 = k - 1, k1 = k;
                u = x - float(k - 1);
            }
            // An exact hit copies the sample. The weighted sum would also multiply the neighbours
            // by zero, and an infinite or NaN neighbour would then spoil the result.
            if (u == 0.0f && g == 0.0f)
                out[j] = a[k0];
            else
                out[j] = (1 - u) * (1 - g) * a[k0] + u * (1 - g) * a[k1] + (1 - u) * g * b[k0] + u * g * b[k1];
        }
    };
    const bool whole = geo::WholePlanes(src, this);
    for (int p = 0; p < planes; ++p) {
        if (whole) {
            // Planes held in one block each: the rows are computed in
            // parallel straight from the pinned planes.
            CVmImage::AutoReleaseHandle sp = src->ScopedHandle(), dp = ScopedHandle();
            const float* s = src->GetImageAdr(0, 0, p, ModeReadLock, sp);
            float* d = GetImageAdr(0, 0, p, ModeLock, dp);
            // If either address is null, the plane is not skipped but goes on to the row-by-row
            // loop below.
            if (s && d) {
                // Source and destination rows have different lengths, so each has its own stride,
                // counted in floats.
                const std::size_t stride = std::size_t(src->GetWidth()), out = std::size_t(GetWidth());
#pragma omp parallel for schedule(static)
                for (int i = 0; i < newHeight; ++i) {
                    int r0 = 0, r1 = 0;
                    float g = 0.0f;
                    rowOf(i, r0, r1, g);
                    fill(s + std::size_t(r0) * stride, s + std::size_t(r1) * stride, g, d + std::size_t(i) * out);
                    ShowProgress(1);
                }
                continue;
            }
        }
        // Line blocks: rows in parallel, each pinning its own two source rows
        // and its destination row.
        lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(dynamic, 16)
        for (int i = 0; i < newHeight; ++i) {
            // An exception may not leave an OpenMP loop body, so each row runs inside errors.Run
            // and Rethrow raises the failure after the loop has joined.
            errors.Run([&] {
                int r0 = 0, r1 = 0;
                float g = 0.0f;
                rowOf(i, r0, r1, g);
                geo::PinnedRows rows(src);
                const float* a = rows.Row(r0, p);
                const float* b = rows.Row(r1, p);
                CVmImage::AutoReleaseHandle pin = ScopedHandle();
                fill(a, b, g, GetImageAdr(0, i, p, ModeLock, pin));
                ShowProgress(1);
            });
        }
        errors.Rethrow();
    }
}

int CImgResolution::Bicubic(CZylImage* src, int width, int height, int progress) {
    if (!src || width < 1 || height < 1) return 0;
    InitStdPtCtr();
    const int W = GetWidth(), H = GetHeight();
    if (!geo::ChangeCanvas(*this, width, height, progress)) return 0;
    const int planes = GetPlanes();
    const double rx = double(W) / double(width), ry = double(H) / double(height);

    if (geo::WholePlanes(src, this)) {
        bool done = true;
        for (int p = 0; p < planes && done; ++p) {
            CVmImage::AutoReleaseHandle sp = src->ScopedHandle(), dp = ScopedHandle();
            const float* s = src->GetImageAdr(0, 0, p, ModeReadLock, sp);
            float* d = GetImageAdr(0, 0, p, ModeLock, dp);
            done = geo::ResolutionPlane(CInterp::BICUBIC, s, W, H, d, width, height);
        }
        if (done) {
            FollowScale(*this, *src);
            return 1;
        }
    }
    // Progress starts here because the kernel path has already returned without it. One step
    // covers a row in all planes, so the total is height alone.
    ShowProgressInit(progress, 6110, height);
    // The pins, out, tap and sum arrays have room for three planes, and np bounds each loop that
    // indexes them.
    const int np = planes < 3 ? planes : 3;
    // Rows in parallel: each pins its own source and destination rows.
    lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(dynamic, 8)
    for (int i = 0; i < height; ++i)
        errors.Run([&] {
            CVmImage::AutoReleaseHandle pins[3] = {ScopedHandle(), ScopedHandle(), ScopedHandle()};
            float* out[3] = {nullptr, nullptr, nullptr};
            for (int p = 0; p < np; ++p) out[p] = GetImageAdr(0, i, p, ModeLock, pins[p].handle());
            const double sy = i * ry;
            // sy is not negative, so the cast rounds down and the taps are rows ty - 1 to ty + 2.
            // The span stays at four rows when shrinking too; it does not widen with ry.
            const int ty = int(sy);
            geo::PinnedRows rows(src);
            double wy[4];
            const float* tap[3][4];
            for (int t = 0; t < 4; ++t) {
                const int k = ty - 1 + t;
                // The weight comes from the unmirrored k, the true distance; Mirror changes just
                // the row that is fetched.
                wy[t] = WeightA01(std::fabs(k - sy));
                // A whole sy puts the fourth tap at distance 2, where the weight is exactly 0. Its
                // tap pointers then stay unset, so the pixel loop must skip it by the same test.
                if (wy[t] == 0.0) continue;
                for (int p = 0; p < np; ++p) tap[p][t] = rows.Row(Mirror(k, H), p);
            }
            for (int l = 0; l < width; ++l) {
                const double sx = l * rx;
                const int tx = int(sx);
                double sum[3] = {0, 0, 0}, wsum = 0.0;
                for (int t = 0; t < 4; ++t) {
                    if (wy[t] == 0.0) continue;
                    for (int c = 0; c < 4; ++c) {
                        const int m = tx - 1 + c;
                        const double w = wy[t] * WeightA01(std::fabs(m - sx));
                        if (w == 0.0) continue;
                        const int mm = Mirror(m, W);
                        for (int p = 0; p < np; ++p) sum[p] += w * double(tap[p][t][mm]);
                        wsum += w;
                    }
                }
                // Dividing by the summed weights removes their rounding error, so a flat area
                // keeps its level.
                for (int p = 0; p < np; ++p) out[p][l] = float(sum[p]) / float(wsum);
            }
            ShowProgress(1);
        });
    // Progress is closed before Rethrow, so it ends even when a row has failed.
    ShowProgressEnd();
    errors.Rethrow();
    FollowScale(*this, *src);
    return 1;
}
