// Illumination surfaces subtracted or divided out.
#include "qorimg/ImgFlat.h"

#include "../levels/LevelFrame.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace lv = lumivex::img::levels;

namespace {

// Removes a modelled illumination surface from a source image and writes the result into the
// object, by subtraction or by division. Each public method supplies two callables to Apply: one
// gives the plane's reference value and offset, the other builds the surface function S(x, y) from
// that plane's coefficients. Apply calls both once per plane, then evaluates S at every pixel of
// the rectangle, with rows shared among threads.
constexpr int kCaption = 6139;

// R is the surface level the result is brought back to, so a pixel where S equals R keeps its
// value in both modes, up to rounding. u is the shift used by the division alone.
struct Plane {
    double R = 0.0, u = 1.0;
};

// The shift moves the lower of the two floors to zero: 50 and -20 give u = 20, while 50 and 30
// give -30. A lower floor of exactly 0 gives 1 instead.
double Offset(double s, double sourceFloor) {
    const double u = -std::min(s, sourceFloor);
    return u == 0.0 ? 1.0 : u;
}

// Every plane: `values(p)` gives R and u, `surface(p)` the plane's S(x, y).
template <class Values, class Surface>
void Apply(CZylImage& dst, CZylImage* source, int mode, lumivex::ImageProcExecuteContext* context, int progress,
           Values values, Surface surface) {
    if (!source || source->IsEmpty() || dst.IsEmpty()) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    dst.NormalizeRect(context, left, top, right, bottom);
    // The rectangle comes from the destination, so it is cut to the source's size before any
    // source row is read. Pixels outside it are not written.
    right = std::min(right, source->GetWidth()), bottom = std::min(bottom, source->GetHeight());
    if (right <= left || bottom <= top) return;
    const int planes = dst.GetPlanes();
    dst.ShowProgressInit(progress, kCaption, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        const Plane v = values(p);
        const auto S = surface(p);
        // A source with fewer planes repeats its last one, so a single-plane source serves every
        // destination plane.
        const lv::PlaneRows from(*source, std::min(p, source->GetPlanes() - 1)), to(dst, p, true);
        // An exception must not leave the body of an OpenMP loop. Each row therefore runs inside
        // errors.Run, and Rethrow is called after the loop, back on the calling thread.
        lv::LineErrors errors;
#pragma omp parallel for schedule(static)
        for (int y = top; y < bottom; ++y)
            errors.Run([&] {
                std::optional<lv::HeldRow> hs, hd;
                const float* m = from.Row(0, y, hs);
                float* d = to.Row(0, y, hd);
                const double yy = y;
                for (int x = left; x < right; ++x) {
                    // Coordinates count from the image's origin, not the rectangle's corner, so a
                    // partial rectangle meets the same surface as the whole image.
                    const double s = S(double(x), yy), src = m[x];
                    double r = 0.0;
                    // Mode 0 subtracts: src 150, s 120 and R 100 give 130. Mode 1 scales about -u:
                    // with R 100, u 20, s 220 and src 100 the factor is 120 / 240, and 0.5 * 120 -
                    // 20 gives 40.
                    if (mode == 0)
                        r = src - s + v.R;
                    else if (mode == 1)
                        // Where the surface meets the negated offset there
                        // is no quotient: the pixel keeps its value.
                        r = s + v.u == 0.0 ? src : (v.R + v.u) / (s + v.u) * (src + v.u) - v.u;
                    d[x] = float(r);
                }
                (void)dst.ShowProgress(1);  // the operation runs to its end
            });
        errors.Rethrow();
    }
    if (progress) dst.ShowProgressEnd();
}

// Parameter arrays hold three entries. A single-plane image uses entry 0, and planes beyond the
// third share entry 2.
inline int Idx(const CZylImage& image, int p) { return image.GetPlanes() == 1 ? 0 : std::min(p, 2); }

}  // namespace

void CImgFlat::DoParabolic(CZylImage* source, const CPoint centre[3], const double coefficient[3],
                           const double level[3], const double surfaceFloor[3], const double sourceFloor[3], int mode,
                           lumivex::ImageProcExecuteContext* context, int progress) {
    Apply(
        *this, source, mode, context, progress,
        [&](int p) {
            const int i = Idx(*this, p);
            // With a coefficient of zero or more the centre is the lowest point, so level is the
            // surface's minimum. A negative one makes the centre the peak, and the minimum must
            // come from surfaceFloor.
            const double s = coefficient[i] >= 0.0 ? level[i] : surfaceFloor[i];
            return Plane{level[i], Offset(s, sourceFloor[i])};
        },
        [&](int p) {
            const int i = Idx(*this, p);
            const double cx = centre[i].x, cy = centre[i].y, k = coefficient[i], l = level[i];
            return [=](double x, double y) { return l + k * ((x - cx) * (x - cx) + (y - cy) * (y - cy)); };
        });
}

void CImgFlat::DoFlat(CZylImage* source, const CPoint first[3], const CPoint second[3], const double coefficient[3],
                      const double level[3], const double surfaceFloor[3], const double sourceFloor[3], int mode,
                      lumivex::ImageProcExecuteContext* context, int progress) {
    Apply(
        *this, source, mode, context, progress,
        [&](int p) {
            const int i = Idx(*this, p);
            // A tilted plane has no lowest point of its own, so the floor is taken from the caller
            // whatever the coefficient's sign.
            return Plane{level[i], Offset(surfaceFloor[i], sourceFloor[i])};
        },
        [&](int p) {
            const int i = Idx(*this, p);
            const int x1 = first[i].x, y1 = first[i].y, x2 = second[i].x, y2 = second[i].y;
            const double dx = x2 - x1, dy = y2 - y1;
            double c = 0.0, s = 0.0;
            // c and s form the unit vector from first to second. Points (0, 0) and (30, 40) give k
            // = 4/3, c = 0.6 and s = 0.8; the sign of dx restores the direction that the slope
            // loses.
            if (dx != 0.0) {
                const double k = dy / dx;
                c = (dx < 0.0 ? -1.0 : 1.0) * std::sqrt(1.0 / (k * k + 1.0));
                s = k * c;
            } else {
                // A vertical pair has no finite slope, so c stays 0 and only the sign of dy
                // counts. Two equal points also come here and give -1.
                s = dy > 0.0 ? 1.0 : -1.0;
            }
            // The midpoint in integers, truncated toward zero.
            const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
            const double k = coefficient[i], l = level[i];
            // Captured by value, because the locals are gone by the time Apply calls the returned
            // function.
            return [=](double x, double y) { return l + k * ((x - mx) * c + (y - my) * s); };
        });
}

void CImgFlat::DoParabolicPoint(CZylImage* source, const double A[3], const double B[3], const double C[3],
                                const double D[3], const double surfaceFloor[3], const double sourceFloor[3], int mode,
                                lumivex::ImageProcExecuteContext* context, int progress) {
    Apply(
        *this, source, mode, context, progress,
        [&](int p) {
            const int i = Idx(*this, p);
            // This is the surface's value at its vertex (-B / 2A, -C / 2A). A = 1, B = -4, C = -6,
            // D = 20 put it at (2, 3) with R = 20 - 52 * 0.25 = 7. With A zero there is no vertex
            // to divide for, and R is 0.
            const double R = A[i] == 0.0 ? 0.0 : D[i] - (B[i] * B[i] + C[i] * C[i]) * 0.25 / A[i];
            const double s = A[i] >= 0.0 ? R : surfaceFloor[i];
            return Plane{R, Offset(s, sourceFloor[i])};
        },
        [&](int p) {
            const int i = Idx(*this, p);
            const double a = A[i], b = B[i], c = C[i], d = D[i];
            return [=](double x, double y) { return a * (x * x + y * y) + b * x + c * y + d; };
        });
}

void CImgFlat::DoFlatPoint(CZylImage* source, const double a[3], const double b[3], const double c[3],
                           const double surfaceFloor[3], const double sourceFloor[3], int mode,
                           lumivex::ImageProcExecuteContext* context, int progress) {
    Apply(
        *this, source, mode, context, progress,
        [&](int p) {
            const int i = Idx(*this, p);
            // The reference is the constant term, which is the plane's value at pixel (0, 0).
            return Plane{c[i], Offset(surfaceFloor[i], sourceFloor[i])};
        },
        [&](int p) {
            const int i = Idx(*this, p);
            const double ka = a[i], kb = b[i], kc = c[i];
            return [=](double x, double y) { return ka * x + kb * y + kc; };
        });
}

void CImgFlat::DoCubicPoint(CZylImage* source, const double k[10][3], const double surfaceFloor[3],
                            const double sourceFloor[3], int mode, lumivex::ImageProcExecuteContext* context,
                            int progress) {
    Apply(
        *this, source, mode, context, progress,
        [&](int p) {
            const int i = Idx(*this, p);
            return Plane{k[0][i], Offset(surfaceFloor[i], sourceFloor[i])};
        },
        [&](int p) {
            const int i = Idx(*this, p);
            double q[10];
            // The first index of k selects the term and the second the plane. The term order must
            // match the polynomial below: constant, x, y, then the second and third degrees, each
            // with falling powers of x.
            for (int j = 0; j < 10; ++j) q[j] = k[j][i];
            return [=](double x, double y) {
                return q[0] + q[1] * x + q[2] * y + q[3] * (x * x) + q[4] * (x * y) + q[5] * (y * y) +
                       q[6] * (x * x * x) + q[7] * (x * x * y) + q[8] * (x * y * y) + q[9] * (y * y * y);
            };
        });
}

void CImgFlat::DoQuarticPoint(CZylImage* source, const double k[15][3], const double surfaceFloor[3],
                              const double sourceFloor[3], int mode, lumivex::ImageProcExecuteContext* context,
                              int progress) {
    Apply(
        *this, source, mode, context, progress,
        [&](int p) {
            const int i = Idx(*this, p);
            return Plane{k[0][i], Offset(surfaceFloor[i], sourceFloor[i])};
        },
        [&](int p) {
            const int i = Idx(*this, p);
            double q[15];
            // The first ten terms keep the cubic's order and the last five are the fourth degree,
            // from x^4 to y^4. Capturing q by value copies the whole array into the returned
            // function.
            for (int j = 0; j < 15; ++j) q[j] = k[j][i];
            return [=](double x, double y) {
                return q[0] + q[1] * x + q[2] * y + q[3] * (x * x) + q[4] * (x * y) + q[5] * (y * y) +
                       q[6] * (x * x * x) + q[7] * (x * x * y) + q[8] * (x * y * y) + q[9] * (y * y * y) +
                       q[10] * (x * x * x * x) + q[11] * (x * x * x * y) + q[12] * (x * x * y * y) +
                       q[13] * (x * y * y * y) + q[14] * (y * y * y * y);
            };
        });
}
