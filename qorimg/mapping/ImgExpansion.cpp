// The planetary map projection and its rotation helpers.
#include "qorimg/ImgMapping.h"

#include "../geometry/GeometrySupport.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumivex::zylacl {

namespace {
// Turns a picture of a globe into a map of longitude and latitude, and supplies the rotation
// matrices and direction vectors for it. For each map pixel Do builds a direction, flattens it
// along the polar axis, rotates it into the view and samples the source where that direction lands
// on the disc. SourceRows does the sampling and keeps its source rows locked. Angles are in
// degrees throughout, and matrices multiply column vectors from the left.
constexpr double kRad = 3.14159265358979323846 / 180.0;
}

// At 90 degrees this takes +y to -z.
void RotateX(double angle, Matrix3 out) noexcept {
    const double c = std::cos(angle * kRad), s = std::sin(angle * kRad);
    const double m[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    std::copy(&m[0][0], &m[0][0] + 9, &out[0][0]);
}

// At 90 degrees this takes +x to -z and +z to +x, so a positive angle lowers a point in front of
// the viewer.
void RotateY(double angle, Matrix3 out) noexcept {
    const double c = std::cos(angle * kRad), s = std::sin(angle * kRad);
    const double m[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    std::copy(&m[0][0], &m[0][0] + 9, &out[0][0]);
}

void RotatePrm1(double roll, double pitch, Matrix3 out) noexcept {
    double tilt[3][3], turn[3][3];
    RotateY(-pitch, tilt);
    RotateZ(roll, turn);
    // The right-hand factor acts first: a vector is turned by roll, then tilted by the negated
    // pitch.
    MulMatrix(tilt, turn, out);
}

void MulMatrix(const Matrix3 a, const Matrix3 b, Matrix3 out) noexcept {
    // The product is built aside, so out may be the same array as a or b.
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::copy(&m[0][0], &m[0][0] + 9, &out[0][0]);
}

// The result has unit length: longitude 0 and latitude 0 give (1, 0, 0), and latitude 90 gives +z
// up to rounding.
void AdToDc(double lon, double lat, double out[3]) noexcept {
    const double cl = std::cos(lat * kRad);
    out[0] = cl * std::cos(lon * kRad);
    out[1] = cl * std::sin(lon * kRad);
    out[2] = std::sin(lat * kRad);
}

void RotateDc(const double in[3], const Matrix3 m, double out[3]) noexcept {
    // The local copy lets in and out be the same vector.
    double v[3];
    for (int i = 0; i < 3; ++i) v[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
}

void UnitMatrix(Matrix3 out) noexcept {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = i == j ? 1.0 : 0.0;
}

void RotateZ(double angle, Matrix3 out) noexcept {
    const double c = std::cos(angle * kRad), s = std::sin(angle * kRad);
    const double m[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    std::copy(&m[0][0], &m[0][0] + 9, &out[0][0]);
}

void DcAdd(const double a[3], const double b[3], double out[3]) noexcept {
    const double v[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
}

// This is the straight distance, not an angle: two opposite unit directions are 2 apart.
double DcDist(const double a[3], const double b[3]) noexcept {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace lumivex::zylacl

namespace {

// The bilinear read of CZylImage::GetPixelGrayRaw (double x, y) through rows
// pinned for the line being written: other workers fetch blocks at the same
// time, so no unlocked address is kept across a fetch. Whole-plane sources
// are read from their one pinned block.
class SourceRows {
public:
    SourceRows(const CZylImage& image, int plane, const float* whole)
        : image_(image), plane_(plane), whole_(whole), w_(image.GetWidth()), h_(image.GetHeight()) {}

    // Neither coordinate may be negative, since Axis limits them only at the far edge; Do tests
    // this before calling.
    float Bilinear(double x, double y) {
        int ix = 0, iy = 0;
        Axis(x, w_, ix);
        Axis(y, h_, iy);
        const float* r0 = Row(iy);
        // A position exactly on a pixel needs no second row.
        if (x == ix && y == iy) return r0[ix];
        const int ix1 = ix + 1 < w_ ? ix + 1 : ix;
        const int iy1 = iy + 1 < h_ ? iy + 1 : iy;
        const float* r1 = Row(iy1);
        const double a = x - ix, b = y - iy;
        const double p00 = r0[ix], p10 = r0[ix1], p01 = r1[ix], p11 = r1[ix1];
        return float((1 - b) * (1 - a) * p00 + (b - b * a) * p01 + (a - b * a) * p10 + b * a * p11);
    }

private:
    static void Axis(double& v, int extent, int& i) {
        if (v < extent - 1) {
            i = static_cast<int>(v);
        } else {
            // At or past the last pixel the pair is the last two, and v is pulled back to the
            // edge. With extent 100 and v 99, i is 98 and the fraction 1, so pixel 99 gets the
            // full weight.
            i = extent < 2 ? 0 : extent - 2;
            v = extent - 1;
        }
    }
    // A few recent rows stay pinned; the oldest is let go first.
    const float* Row(int y) {
        if (whole_) return whole_ + std::ptrdiff_t(y) * w_;
        for (Entry& e : cache_)
            if (e.pin && e.y == y) return e.row;
        Entry& e = cache_[next_];
        next_ = (next_ + 1) % kSlots;
        // The old lock is released before the next is taken, so one reader never holds more than
        // kSlots rows.
        e.pin.reset();
        e.pin = std::make_unique<CVmImage::AutoReleaseHandle>(image_.ScopedHandle());
        e.row = image_.GetImageAdr(0, y, plane_, CZylImage::ModeReadLock, e.pin->handle());
        e.y = y;
        return e.row;
    }
    static constexpr int kSlots = 4;
    struct Entry {
        int y = -1;
        const float* row = nullptr;
        std::unique_ptr<CVmImage::AutoReleaseHandle> pin;
    };
    const CZylImage& image_;
    int plane_;
    const float* whole_;
    int w_, h_;
    Entry cache_[kSlots];
    int next_ = 0;
};

}  // namespace

void CImgExpansion::Do(CZylImage* source, double center_x, double center_y, double radius, double center_latitude,
                       double roll, double polar_axis_ratio, int grid, lumivex::ImageProcExecuteContext* context,
                       int progress) {
    if (!source || !source->GetVmImage() || !GetVmImage() || source->GetPlanes() < GetPlanes()) return;
    const int W = GetWidth(), H = GetHeight(), planes = GetPlanes();
    lumivex::ImageParameters params;
    params.set("width", std::int32_t(W));
    params.set("height", std::int32_t(H));
    params.set("center_x", center_x);
    params.set("center_y", center_y);
    params.set("radius", radius);
    params.set("center_latitude", center_latitude);
    params.set("roll", roll);
    params.set("flattening", 1.0 - polar_axis_ratio);
    params.set("grid", grid != 0);
    auto record = lumivex::make_unary_history_committer(this, "planetary_projection", source, params, context);

    int lw = 0, tw = 0, rw = 0, bw = 0;
    NormalizeRect(context, lw, tw, rw, bw);
    // One step per line and plane, matching the single ShowProgress call each line makes.
    ShowProgressInit(progress, 6140, std::max(bw - tw, 0) * planes);
    // The levels are copied first because the margin and grid values below are read from them.
    for (int p = 0; p < planes; ++p) SetLevel(p, source->GetLevelMin(p), source->GetLevelMax(p));

    int left = 0, top = 0, right = W, bottom = H;
    // The map is the largest centred area twice as wide as high. A 1000 by 400 image gives columns
    // 100 to 899; 1000 by 700 gives rows 100 to 599.
    if (H < W / 2) {
        left = (W - 2 * H) / 2, right = left + 2 * H, bottom = H;
    } else {
        top = (H - W / 2) / 2, bottom = top + W / 2;
    }
    const double cx = W * 0.5, cy = H * 0.5;
    double rx[3][3], ry[3][3], m[3][3];
    lumivex::zylacl::RotateX(roll, rx);
    lumivex::zylacl::RotateY(center_latitude, ry);
    // The latitude tilt acts before the roll. On an unflattened globe, longitude 0 at
    // center_latitude ends at (1, 0, 0), which is the disc centre.
    lumivex::zylacl::MulMatrix(rx, ry, m);
    const float margin = float(GetLevelMin(0));
    const int sw = source->GetWidth(), sh = source->GetHeight();
    const bool wholeSource = source->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;

    // The direction of a map pixel is AdToDc of its longitude and latitude;
    // the helper's cosine and sine of the longitude depend on the column
    // alone and those of the latitude on the line alone, so they are taken
    // once each, with the helper's expressions (the same bits).
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    std::vector<double> cosLon(std::size_t(std::max(rw, 0)), 0.0), sinLon(cosLon.size(), 0.0);
    // Only columns inside both the map and the rectangle are filled; the others are written as
    // margin and never look here. For a map of columns 100 to 899 in a width of 1000, column 100
    // is longitude -180 and column 500 is 0.
    for (int j = std::max(lw, left); j < std::min(rw, right); ++j) {
        const double lon = (j - cx) / (right - left) * 360.0;
        cosLon[std::size_t(j)] = std::cos(lon * kRad);
        sinLon[std::size_t(j)] = std::sin(lon * kRad);
    }

    for (int p = 0; p < planes; ++p) {
        // Declared outside the parallel loop so that the block stays locked until every worker has
        // finished the plane.
        CVmImage::AutoReleaseHandle planePin = source->ScopedHandle();
        const float* whole = wholeSource ? source->GetImageAdr(0, 0, p, ModeReadLock, planePin) : nullptr;
        lumivex::img::ParallelExceptions errors;
#pragma omp parallel for schedule(static)
        for (int i = tw; i < bw; ++i)
            errors.Run([&] {
                CVmImage::AutoReleaseHandle pin = ScopedHandle();
                // Shifting the pointer back by lw lets d be indexed with the image column.
                float* d = GetImageAdr(lw, i, p, ModeLock, pin) - lw;
                SourceRows rows(*source, p, whole);
                const double lat = -(i - cy) / (bottom - top) * 180.0;
                const double cosLat = std::cos(lat * kRad), sinLat = std::sin(lat * kRad);
                for (int j = lw; j < rw; ++j) {
                    if (j < left || j >= right || i < top || i >= bottom) {
                        d[j] = margin;
                        continue;
                    }
                    double dc[3] = {cosLat * cosLon[std::size_t(j)], cosLat * sinLon[std::size_t(j)], sinLat}, e[3];
                    // The flattening must come before the rotation, while z is still the polar
                    // axis.
                    dc[2] *= polar_axis_ratio;
                    lumivex::zylacl::RotateDc(dc, m, e);
                    // At an exact pole of the view, rounding could leave e[0] slightly negative
                    // and put the point on the far side.
                    if (e[2] == 1.0 || e[2] == -1.0) e[0] = e[1] = 0.0;
                    float v = 0.0f;
                    // Only the half facing the viewer is sampled; the far side stays 0.
                    if (e[0] >= 0.0) {
                        // Image rows grow downwards, hence the minus. With radius 200 and centre
                        // (300, 300), e[1] = e[2] = 0.5 reads (400, 200).
                        const double sx = radius * e[1] + center_x, sy = center_y - radius * e[2];
                        if (sx >= 0 && sx <= sw - 1 && sy >= 0 && sy <= sh - 1) v = rows.Bilinear(sx, sy);
                    }
                    d[j] = v;
                }
                ShowProgress(1);
            });
        errors.Rethrow();
    }

    if (grid) {
        for (int p = 0; p < planes; ++p) {
            const float top_value = float(GetLevelMin(p) + GetLevelRange(p));
            for (int k = 0; k <= 18; k += 3) {
                // Lines stand 30 degrees apart, and the -1 keeps the last one inside the map. With
                // rows 100 to 599, k = 3 falls on row 183.
                const int yk = int((bottom - top - 1) / 18.0 * k + top);
                if (yk < tw || yk >= bw) continue;
                CVmImage::AutoReleaseHandle pin = ScopedHandle();
                float* d = GetImageAdr(0, yk, p, ModeLock, pin);
                // The max keeps the range from running backwards when the rectangle is empty.
                std::fill(d + lw, d + std::max(lw, rw), top_value);
            }
            for (int k = 0; k <= 36; k += 3) {
                const int xk = int((right - left - 1) / 36.0 * k + left);
                if (xk < lw || xk >= rw) continue;
                for (int y = std::max(top, tw); y < std::min(bottom, bw); ++y) {
                    // Each pixel of a vertical line is fetched separately, because rows need not
                    // share one block.
                    CVmImage::AutoReleaseHandle pin = ScopedHandle();
                    GetImageAdr(xk, y, p, ModeLock, pin)[0] = top_value;
                }
            }
        }
    }
    ShowProgressEnd();
    lumivex::img::geometry::DropSolution(*this, *source, "planetary_projection",
                                         "a map of longitude and latitude is no plate");
    // Reached only when all lines succeeded; an exception raised again by Rethrow skips it.
    record.commit();
}
