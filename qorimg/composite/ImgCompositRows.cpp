// The row samplers of the unrecorded composite and the non-blooming
// composite.
#include "CompositArgs.h"

#include "qorimg/ImageProcExecuteContext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// B's rows of up to three planes, read-only and locked until the object
// ends. Planes beyond B's own read plane 0.
class BRows {
public:
    BRows(CZylImage* b, int planes) : b_(b), planes_(planes) {}
    // Row y of plane k.
    const float* Row(int y, int k) {
        // A row is fetched once and then served from rows_ until another y is asked for. Moving on
        // replaces the pins, which gives up the locks on the old row, so a pointer from an earlier
        // y must not be used afterwards. Holding two rows at once takes two objects.
        if (y != y_) {
            for (auto& pin : pins_) pin = std::make_unique<CVmImage::AutoReleaseHandle>(b_->ScopedHandle());
            for (int i = 0; i < planes_; ++i)
                rows_[i] = b_->GetImageAdr(0, y, i, CZylImage::ModeReadLock, pins_[i]->handle());
            y_ = y;
        }
        // With one plane, a k of 1 or 2 yields plane 0, so callers can loop over three samples
        // whether B is grey or colour.
        return rows_[k < planes_ ? k : 0];
    }

private:
    CZylImage* b_;
    int planes_;
    // -1 stands for no row loaded. The samplers ask only for rows from 0 up, so the first call is
    // sure to fetch.
    int y_ = -1;
    const float* rows_[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<CVmImage::AutoReleaseHandle> pins_[3];
};

// Linear rescale of one plane: with min 100 and scale 0.5, a value of 300 becomes 100. Nothing is
// clamped, so 80 becomes -10. A use of 0 passes values through unchanged.
struct Levels {
    float min[3];
    float scale[3];
    int use;
    float Apply(float v, int k) const { return use ? (v - min[k]) * scale[k] : v; }
};

// Writes the samples v[0..2] of B (already on their scale) into the rows.
inline void Put(float* p, float* q, float* r, int k, const float v[3], int dest_colour, int b_colour) {
    // A dest_colour of -1 means three output rows, and a b_colour of -1 means three source planes.
    // Grey into colour repeats one sample in the three rows. With any other dest_colour only p is
    // written, and q and r are left untouched.
    if (dest_colour == -1) {
        if (b_colour == -1) {
            p[k] = v[0], q[k] = v[1], r[k] = v[2];
        } else {
            p[k] = q[k] = r[k] = v[0];
        }
    } else if (b_colour == -1) {
        // Colour into a single plane becomes a weighted grey: samples 100, 200 and 50 give 29.9 +
        // 117.4 + 5.7 = 153.
        p[k] = float(0.587 * double(v[1]) + 0.299 * double(v[0]) + 0.114 * double(v[2]));
    } else {
        p[k] = v[0];
    }
}

inline void Outside(float* p, float* q, float* r, int k, float outside, int dest_colour) {
    // The fill value bypasses Levels, so the caller must pass it on the scale the output rows use.
    p[k] = outside;
    if (dest_colour == -1) q[k] = r[k] = outside;
}

}  // namespace

// Copies columns x0 up to, but not including, x1 of row y, with column c landing at index c - x0.
// With x0 = -2, x1 = 5 and width 3, indexes 0 and 1 get the outside value, 2 to 4 get columns 0 to
// 2, and 5 and 6 get the outside value again.
void CImgComposit::GetBLine_int(CZylImage* b, int x0, int x1, int y, int use_level, int width, int height,
                                float outside, int dest_colour, int b_colour, float* p, float* q, float* r, float min0,
                                float min1, float min2, float scale0, float scale1, float scale2) {
    const int n = x1 - x0;
    if (n <= 0) return;
    if (x0 >= width || y < 0 || y >= height) {
        for (int k = 0; k < n; ++k) Outside(p, q, r, k, outside, dest_colour);
        return;
    }
    const Levels lv{{min0, min1, min2}, {scale0, scale1, scale2}, use_level};
    for (int c = x0; c < std::min(x1, 0); ++c) Outside(p, q, r, c - x0, outside, dest_colour);
    if (x1 <= 0) return;
    const int planes = b_colour == -1 ? 3 : 1;
    BRows rows(b, planes);
    const int first = std::max(x0, 0), last = std::min(x1, width);
    for (int c = first; c < last; ++c) {
        float v[3];
        // Levels are applied plane by plane before Put mixes a grey, since the planes may have
        // different minima and scales.
        for (int k = 0; k < 3; ++k) v[k] = lv.Apply(rows.Row(y, k)[c], k < planes ? k : 0);
        Put(p, q, r, c - x0, v, dest_colour, b_colour);
    }
    for (int c = std::max(last, first); c < x1; ++c) Outside(p, q, r, c - x0, outside, dest_colour);
}

void CImgComposit::GetBLine_float(CZylImage* b, float x0, float x1, float y, int use_level, int width, int height,
                                  float outside, int dest_colour, int b_colour, float* p, float* q, float* r,
                                  float min0, float min1, float min2, float scale0, float scale1, float scale2) {
    // Both ends are floored and only the fraction of x0 is kept, so one pair of fractions serves
    // the whole span. For x0 = 2.25 and x1 = 6.25 that is four columns from 2, with fx = 0.25.
    // Flooring also keeps fx within 0 to 1 for a negative x0: -0.5 gives column -1 and 0.5.
    const int X0 = int(std::floor(x0)), X1 = int(std::floor(x1)), Y0 = int(std::floor(y));
    const int n = X1 - X0;
    if (n <= 0) return;
    const float fx = x0 - float(X0), fy = y - float(Y0);
    if (X0 >= width || y > float(height - 1) || Y0 < 0) {
        for (int k = 0; k < n; ++k) Outside(p, q, r, k, outside, dest_colour);
        return;
    }
    const Levels lv{{min0, min1, min2}, {scale0, scale1, scale2}, use_level};
    for (int c = X0; c < std::min(X1, 0); ++c) Outside(p, q, r, c - X0, outside, dest_colour);
    if (X1 <= 0) return;
    const int planes = b_colour == -1 ? 3 : 1;
    BRows upper(b, planes), lower(b, planes);
    // A y beyond height - 1 has been turned away above, so a non-zero fy leaves a row below Y0 to
    // read. Without a fraction the same row serves twice, which keeps y = height - 1 from reaching
    // past the image.
    const int Y1 = fy != 0.0f ? Y0 + 1 : Y0;
    // The first digit of a weight stands for the neighbour column and the second for the lower
    // row. With fx = 0.25 and fy = 0.5 the weights are 0.375, 0.375, 0.125 and 0.125, which sum to
    // 1.
    const float w00 = (1.0f - fy) * (1.0f - fx), w01 = fy - fx * fy, w10 = fx - fx * fy, w11 = fx * fy;
    const int first = std::max(X0, 0), E = std::min(X1, width);
    for (int i = first; i < E; ++i) {
        // The last column of the span blends with its left-hand neighbour;
        // a span of one column at column 0 has only itself.
        int nb = i == E - 1 ? i - 1 : i + 1;
        // Column -1 does not exist, and without a horizontal fraction the neighbour carries no
        // weight, so the column then pairs with itself.
        if (nb < 0 || fx == 0.0f) nb = i;
        float v[3];
        for (int k = 0; k < 3; ++k) {
            const int plane = k < planes ? k : 0;
            const float* u = upper.Row(Y0, plane);
            const float* l = Y1 == Y0 ? u : lower.Row(Y1, plane);
            const float s = (fx == 0.0f && fy == 0.0f) ? u[i] : w00 * u[i] + w01 * l[i] + w10 * u[nb] + w11 * l[nb];
            v[k] = lv.Apply(s, plane);
        }
        Put(p, q, r, i - X0, v, dest_colour, b_colour);
    }
    for (int c = std::max(E, first); c < X1; ++c) Outside(p, q, r, c - X0, outside, dest_colour);
}

void CImgComposit::GetBLine_rotate(CZylImage* b, float x0, float x1, float y, int use_level, int width, int height,
                                   float outside, float sin_theta, float cos_theta, int dest_colour, int b_colour,
                                   float* p, float* q, float* r, float min0, float min1, float min2, float scale0,
                                   float scale1, float scale2) {
    const int n = int(std::floor(x1)) - int(std::floor(x0));
    if (n <= 0) return;
    const Levels lv{{min0, min1, min2}, {scale0, scale1, scale2}, use_level};
    const CfPoint c = b->GetStdCtr();
    const double cx = c.fx, cy = c.fy, cs = cos_theta, sn = sin_theta;
    // Rotates the first position about B's centre; the loop then moves by (cos, -sin) per output
    // column instead of rotating again. With centre (10, 10), a sine of 1 and a cosine of 0, x0 =
    // 12 and y = 10 start at (10, 8), and the next column reads (10, 7).
    double F = (double(x0) - cx) * cs - (cy - double(y)) * sn + cx;
    double G = cy - ((cy - double(y)) * cs + (double(x0) - cx) * sn);
    const int planes = b_colour == -1 ? 3 : 1;
    for (int k = 0; k < n; ++k, F += cs, G -= sn) {
        // Written as a negated range test so that a NaN position also counts as outside. The
        // continue still runs the loop's step, which keeps F and G in line with k.
        if (!(F >= 0.0 && F <= width - 1 && G >= 0.0 && G <= height - 1)) {
            Outside(p, q, r, k, outside, dest_colour);
            continue;
        }
        const int I = int(std::floor(F)), J = int(std::floor(G));
        const float fx = float(F - I), fy = float(G - J);
        const int I1 = fx != 0.0f ? std::min(I + 1, width - 1) : I;
        const int J1 = fy != 0.0f ? std::min(J + 1, height - 1) : J;
        const float w00 = (1.0f - fy) * (1.0f - fx), w01 = fy - fx * fy, w10 = fx - fx * fy, w11 = fx * fy;
        // A rotated line crosses rows of B, so the row pair is taken afresh for each inside pixel
        // and released after it.
        BRows upper(b, planes), lower(b, planes);
        float v[3];
        for (int kk = 0; kk < 3; ++kk) {
            const int plane = kk < planes ? kk : 0;
            const float* u = upper.Row(J, plane);
            const float* l = J1 == J ? u : lower.Row(J1, plane);
            const float s = w00 * u[I] + w01 * l[I] + w10 * u[I1] + w11 * l[I1];
            v[kk] = lv.Apply(s, plane);
        }
        Put(p, q, r, k, v, dest_colour, b_colour);
    }
}

// --- Non-blooming composite ---

void CImgComposit::DoNbrComposit(const Args& args, bool own_sampling) {
    int left = 0, top = 0, right = 0, bottom = 0;
    NormalizeRect(args.context, left, top, right, bottom);
    if (right <= left || bottom <= top) return;
    CZylImage* a = args.a;
    CZylImage* b = args.b;
    const double theta = args.rotate * kPi / 180.0;
    const double s = std::sin(theta), c = std::cos(theta);
    const int use_level = args.use_level;
    const float outside = use_level ? GetOutsideValue(args.method) : 0.0f;
    const int planes = GetPlanes();
    const int WB = b->GetWidth(), HB = b->GetHeight(), WD = GetWidth(), HD = GetHeight();
    const float weight = float(args.weight);
    const int L = std::min(args.nbr_pixel, 2);
    const double T = args.nbr_level * 255.0;
    const double TA = args.nbr_level * a->GetMaxPixel(0);
    const double TB = args.nbr_level * b->GetMaxPixel(0);
    ShowProgressInit(args.show_progress, args.caption_id == -1 ? 6107 : args.caption_id, (bottom - top) * planes);
    for (int i = 0; i < planes; ++i) {
        // When B has fewer planes than the destination, its last plane serves the remaining ones:
        // a grey B feeds plane 0 to all of them.
        const int pb = std::min(i, b->GetPlanes() - 1);
        CInterp interp(args.interpolation);
        // SetBParam takes the scale before the centre flag, while the GetPixelGray calls below
        // take the flag first. Both get 1 here, so a swap would go unnoticed until one of them
        // changes.
        interp.SetBParam(b, args.shift_x, args.shift_y, s, c, 1.0, 1, pb, outside);
        const auto aval = [&](int x, int y) {
            const float v = a->GetPixelGrayRaw(x, y, i);
            return use_level ? a->To256(v, i) : v;
        };
        const auto bval = [&](int x, int y) {
            const float v = b->GetPixelGrayRaw(x, y, pb);
            return use_level ? b->To256(v, pb) : v;
        };
        const auto dval = [&](int x, int y) {
            const float v = GetPixelGrayRaw(std::max(x, 0), std::max(y, 0), i);
            return use_level ? To256(v, i) : v;
        };
        // Rows run downwards and columns to the right because the tie-break below reads
        // destination pixels above and to the left. Reversing or splitting the loops would change
        // the result.
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const float av = aval(x, y);
                int out = 0;
                double bx = 0, by = 0;
                float bv;
                if (own_sampling) {
                    bv = use_level ? b->GetPixelGray256f(x, y, args.shift_x, args.shift_y, s, c, 1, 1.0, pb, outside, 0,
                                                         &out, &bx, &by)
                                   : b->GetPixelGrayRaw(x, y, args.shift_x, args.shift_y, s, c, 1, 1.0, pb, outside, 0,
                                                        &out, &bx, &by);
                } else {
                    bv = use_level ? interp.GetBPixelGray256f(x, y, &out, &bx, &by)
                                   : interp.GetBPixelGrayRaw(x, y, &out, &bx, &by);
                }
                float result = av;
                // B counts only where its position is at least one pixel inside its border: with
                // WB = 100, bx must be from 1 to below 99. Elsewhere A's value stands.
                if (!(out || bx < 1 || bx >= WB - 1 || by < 1 || by >= HB - 1)) {
                    const float k = bv * weight;
                    if (args.nbr_pixel == 0) {
                        result = k < av ? k : av;
                    } else {
                        float O = av, P = bv;
                        // O and P start from the pixel itself and take the brightest value in the
                        // window, at most 5 by 5, so sa implies sO and sb implies sP.
                        for (int j = std::max(y - L, 0); j <= std::min(y + L, HD - 1); ++j)
                            for (int m = std::max(x - L, 0); m <= std::min(x + L, WD - 1); ++m) {
                                O = std::max(O, aval(m, j));
                                // The window in B is the same upright offset added to the sampled
                                // position and rounded, without rotating the offset. With x = 10,
                                // bx = 20.3 and m = 11, the sum 21.8 gives column 21.
                                const int mm = std::clamp(int(std::trunc(m + bx - x + 0.5)), 0, WB - 1);
                                const int jj = std::clamp(int(std::trunc(j + by - y + 0.5)), 0, HB - 1);
                                P = std::max(P, bval(mm, jj));
                            }
                        bool sa, sO, sb, sP;
                        // On the 0 to 255 scale one threshold serves both images and must be
                        // exceeded. Raw values use a threshold from each image's own plane 0
                        // maximum, and reaching it is enough.
                        if (use_level) {
                            sa = av > T, sO = O > T, sb = bv > T, sP = P > T;
                        } else {
                            sa = av >= TA, sO = O >= TA, sb = bv >= TB, sP = P >= TB;
                        }
                        if (!sO) {
                            result = std::min(av, (sP ? P : bv) * weight);
                        } else if (!sP) {
                            // Only A has something bright nearby, so the limit is O and the pixel
                            // may rise above av: av = 50, O = 200, bv = 80 and weight 1 give 80.
                            result = std::min(O, bv * weight);
                        } else if (sa && sb) {
                            result = std::min(av, k);
                        } else {
                            // Both neighbourhoods are bright but not both pixels, so the candidate
                            // closer to the three neighbours wins, and a tie goes to B. With
                            // neighbours of 100, av = 160 and k = 110, the sums are 180 and 30, so
                            // k is taken.
                            const float V[3] = {dval(x - 1, y - 1), dval(x, y - 1), dval(x - 1, y)};
                            float SH = 0, SK = 0;
                            for (float vv : V) SH += std::fabs(av - vv), SK += std::fabs(k - vv);
                            result = SK <= SH ? k : av;
                        }
                    }
                }
                // Returns from the 0 to 255 scale to the destination's own level: 127.5 with a
                // range of 4000 and a minimum of 100 becomes 2100.
                if (use_level) result = float(double(result) / 255.0 * GetLevelRange(i) + GetLevelMin(i));
                SetPixelGrayRaw(x, y, result, i);
            }
            (void)ShowProgress(1);  // the composite always runs to the end
        }
    }
    ShowProgressEnd();
}
