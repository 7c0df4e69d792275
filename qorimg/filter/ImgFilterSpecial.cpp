// Digital development, star sharpening and star enhancement.
#include "qorimg/ImgFilterSpecial.h"

#include "FilterFrame.h"
#include "qorimg/FilterBlock.h"
#include "qorimg/FilterKernels.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/FilterProc.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ParameterEnums.h"

#include "qorcim/EnumManager.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace lf = lumivex::img::filter;
namespace lv = lumivex::img::levels;
namespace lk = lumivex::kernels;

namespace {

// The nebula smoothing's history names its mask sizes: registered while the
// library loads, before any history can name one.
__attribute__((constructor(102))) void QorImgRegisterMaskSize() {
    lumivex::EnumManager::define<MaskSize>("MaskSize")
        ->add("NONE", MaskSize::NONE)
        .add("SMALL", MaskSize::SMALL)
        .add("MEDIUM", MaskSize::MEDIUM)
        .add("LARGE", MaskSize::LARGE);
}

// These numbers go to ShowProgressInit as the caption argument. Both star enhancement methods pass
// the same one, so changing it affects both.
constexpr int kCaptionDevelop = 6116;
constexpr int kCaptionStarSharp = 6165;
constexpr int kCaptionStarEnhance = 6173;

// Float pixels, the destination of the source's size and planes, at most
// three planes.
bool Fits(const CZylImage& dst, const CZylImage* src) {
    // The size tests dereference src, so they must stay behind Usable in this && chain.
    return lf::Usable(dst, src) && src->GetWidth() == dst.GetWidth() && src->GetHeight() == dst.GetHeight() &&
           src->GetPlanes() == dst.GetPlanes();
}

// The cap at three also bounds every plane index into the three-element parameter arrays used
// throughout; planes beyond the third are not processed by the loops here.
int PlaneCount(const CZylImage& image) { return std::min(image.GetPlanes(), 3); }

// 1 / gamma rounded to float; a gamma that is not a positive finite number
// counts as 1 (its curve would divide by zero or flip the scale).
float Power(double gamma) {
    // The test is written as a negation so that NaN, for which every comparison is false, also
    // ends up here. A gamma of 2 gives a power of 0.5.
    if (!(gamma > 0.0) || !std::isfinite(gamma)) return 1.0f;
    return float(1.0 / gamma);
}

// The curve is skipped where its power is exactly 1 or its range is 0.
bool Curves(float power, float range) { return power != 1.0f && range != 0.0f; }

// max(1, ceil(radius)) as an int, for any double.
int CeilRadius(double radius) {
    const double c = std::ceil(radius);
    // NaN fails this test too and returns 1. The cap below is applied while the value is still a
    // double, because converting a huge double to int is undefined. A radius of 2.3 gives 3.
    if (!(c >= 1.0)) return 1;
    return c > 1024.0 ? 1024 : int(c);
}

lf::Rect RectOf(const CZylImage& image, const CRect* rect) {
    lf::Rect r;
    image.NormalizeRect(rect, r.left, r.top, r.right, r.bottom);
    return r;
}

// The source's rows of the rectangle copied into the destination.
void CopyPlane(CZylImage& dst, const CZylImage& src, int p, const lf::Rect& rect) {
    if (rect.Empty()) return;
    const lf::PlaneRows drows(dst, p, true), srows(src, p);
    for (int y = rect.top; y < rect.bottom; ++y) {
        // The holders live for one row and are passed to Row together with the request, so the row
        // pointers must not be kept past the iteration.
        std::optional<lf::HeldRow> dh, sh;
        float* d = drows.Row(rect.left, y, dh);
        const float* s = srows.Row(rect.left, y, sh);
        std::copy(s, s + rect.Width(), d);
    }
}

// Working values of a pass.
struct DevelopPlanes {
    int planes = 0;
    // A pixel v of plane p goes to the 0..255 display scale as (v - lmin) * scale. With levels
    // 0..510 the scale is 0.5, so a pixel of 100 becomes 50. The powers stay 1 when no gamma is
    // given.
    float lmin[3] = {0, 0, 0}, scale[3] = {0, 0, 0}, power[3] = {1, 1, 1};
    // The unrounded levels, used for the way back from the display scale in double arithmetic.
    double levelMin[3] = {0, 0, 0}, levelRange[3] = {0, 0, 0};
    // Which blur a plane is divided by: 0 to 2 name one plane's convolution object, and a larger
    // number means the mean of all three.
    int channel[3] = {0, 0, 0};

    DevelopPlanes(const CZylImage& dst, const int ch[3], const double* gamma) : planes(PlaneCount(dst)) {
        for (int p = 0; p < planes; ++p) {
            levelMin[p] = dst.GetLevelMin(p);
            levelRange[p] = dst.GetLevelRange(p);
            lmin[p] = float(levelMin[p]);
            // A level range of 0 makes this infinite, so the passes ask Flat first and copy such a
            // plane instead of computing with its scale.
            scale[p] = float(255.0 / levelRange[p]);
            if (gamma) power[p] = Power(gamma[p]);
            // Fewer than three planes have no other blur than plane 0's.
            channel[p] = planes < 3 || ch[p] < 0 ? 0 : ch[p];
        }
    }
    bool Flat(int p) const { return levelRange[p] == 0.0; }
};

// The reference blur B of plane p on the display scale, for the row's
// columns, from the destination's convolution objects.
class BlurRow {
public:
    // The object keeps references to dst and w, so both must outlive it. The row width n fixes the
    // buffer sizes, and Fill may not be asked for more columns than that. The second and third
    // buffers are only needed for the mean of three blurs.
    BlurRow(CZylImage& dst, const DevelopPlanes& w, int p, int n) : dst_(dst), w_(w), p_(p) {
        a_.resize(std::size_t(n));
        if (w.channel[p] > 2) b_.resize(std::size_t(n)), c_.resize(std::size_t(n));
    }
    // Fills out[0 .. x1 - x0) for row y.
    const float* Fill(int y, int x0, int x1) {
        const int c = w_.channel[p_];
        const int n = x1 - x0;
        if (c <= 2) {
            dst_.GetFilterProc(c).CalcRow(y, x0, x1, a_.data());
            // The levels used are those of the blurred plane c, not of plane p. That makes the
            // result a display value which Units can then carry into the levels of any plane.
            for (int i = 0; i < n; ++i) a_[std::size_t(i)] = (a_[std::size_t(i)] - w_.lmin[c]) * w_.scale[c];
            return a_.data();
        }
        dst_.GetFilterProc(0).CalcRow(y, x0, x1, a_.data());
        dst_.GetFilterProc(1).CalcRow(y, x0, x1, b_.data());
        dst_.GetFilterProc(2).CalcRow(y, x0, x1, c_.data());
        for (int i = 0; i < n; ++i) {
            const std::size_t k = std::size_t(i);
            // Float addition depends on its order, so reordering these three terms can change the
            // last bits of the result. The division by 3 is done in double and rounded once.
            const float sum = (b_[k] - w_.lmin[1]) * w_.scale[1] + (a_[k] - w_.lmin[0]) * w_.scale[0] +
                              (c_[k] - w_.lmin[2]) * w_.scale[2];
            a_[k] = float(double(sum) / 3.0);
        }
        // The pointer leads into this object's own buffer and holds only until the next Fill or
        // the object's end.
        return a_.data();
    }

private:
    CZylImage& dst_;
    const DevelopPlanes& w_;
    int p_;
    std::vector<float> a_, b_, c_;
};

// The loop frame of the passes: every plane's rows in a static parallel
// loop; rule(p, s, B) gives the pixel from the source pixel and the blur's
// display value (B is 0 when develop is 0: no blur is read).
template <class Rule>
void DevelopLoop(CZylImage& dst, CZylImage& src, const DevelopPlanes& w, const lf::Rect& rect, bool develop,
                 int showProgress, Rule&& rule) {
    // The total is one step for each row of each plane; the max keeps it from going negative for
    // an inverted rectangle.
    dst.ShowProgressInit(showProgress, kCaptionDevelop, std::max(rect.Height(), 0) * w.planes);
    for (int p = 0; p < w.planes && !rect.Empty(); ++p) {
        // A plane without a level range has no display scale to compute on, so its source rows are
        // passed through whatever the rule is.
        if (w.Flat(p)) {
            CopyPlane(dst, src, p, rect);
            continue;
        }
        const lf::PlaneRows drows(dst, p, true), srows(src, p);
        lf::ParallelRows(rect.top, rect.bottom, [&](int y) {
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(rect.left, y, dh);
            const float* s = srows.Row(rect.left, y, sh);
            const int n = rect.Width();
            if (develop) {
                // Built inside the row function, so each row has its own buffers and threads never
                // share them. Entry 0 of b belongs to column rect.left, just like d and s.
                BlurRow blur(dst, w, p, n);
                const float* b = blur.Fill(y, rect.left, rect.right);
                for (int i = 0; i < n; ++i) d[i] = rule(p, s[i], b[i]);
            } else {
                for (int i = 0; i < n; ++i) d[i] = rule(p, s[i], 0.0f);
            }
            (void)dst.ShowProgress(1);  // the pass always runs to its end
        });
    }
    dst.ShowProgressEnd();
}

// B brought back into plane p's units.
float Units(const DevelopPlanes& w, int p, float B) {
    // This reverses the display scaling with plane p's own levels. For levels 0..510 a B of 127.5
    // gives 255.
    return float(double(B) / 255.0 * w.levelRange[p] + w.levelMin[p]);
}

// The 2 nR + 1 weights of a matrix's centre row divided by their sum.
std::vector<float> KernelRow1D(const CFilterMatrix& m) {
    // The centre row of a Gaussian matrix is proportional to its one-dimensional profile, so
    // dividing by the row's own sum gives weights for a separable pass. A row of 0.5, 1, 0.5
    // becomes 0.25, 0.5, 0.25. A sum of 0 leaves the row undivided.
    const int r = m.GetR();
    std::vector<float> row(std::size_t(2 * r + 1));
    float sum = 0.0f;
    for (int x = -r; x <= r; ++x) sum += row[std::size_t(x + r)] = m.GetPrm(x, 0);
    if (sum != 0.0f)
        for (float& v : row) v /= sum;
    return row;
}

// Runs a plane kernel on images held in small blocks: the source plane is
// copied into one buffer, the kernel writes a buffer of the rectangle, and
// its rows go back into the destination.
bool RunOnCopies(const CZylImage& src, CZylImage& dst, int p, const lf::Rect& rect, const lv::PlaneKernel& kernel) {
    // Nothing to do counts as success, so callers do not take an empty rectangle for a failed
    // kernel.
    if (rect.Empty()) return true;
    const int w = src.GetWidth(), h = src.GetHeight();
    // The whole plane is copied even for a small rectangle, because a neighbourhood kernel reads
    // pixels outside the area it writes.
    std::vector<float> in(std::size_t(w) * std::size_t(h));
    const lf::PlaneRows srows(src, p);
    for (int y = 0; y < h; ++y) {
        std::optional<lf::HeldRow> sh;
        const float* s = srows.Row(0, y, sh);
        std::copy(s, s + w, in.begin() + std::ptrdiff_t(y) * w);
    }
    std::vector<float> out(std::size_t(rect.Width()) * std::size_t(rect.Height()));
    // The output plane is given the rectangle's corner as its origin, so the kernel can use image
    // coordinates for both planes while out holds only the rectangle.
    lv::FloatPlane inPlane(in.data(), w, h), outPlane(out.data(), rect.Width(), rect.Height(), rect.left, rect.top);
    // A nonzero code means failure. The destination has not been touched yet, because rows are
    // written back only after the kernel has succeeded.
    if (kernel(inPlane.get(), outPlane.get()) != 0) return false;
    const lf::PlaneRows drows(dst, p, true);
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::optional<lf::HeldRow> dh;
        float* d = drows.Row(rect.left, y, dh);
        const float* o = out.data() + std::size_t(y - rect.top) * std::size_t(rect.Width());
        std::copy(o, o + rect.Width(), d);
    }
    return true;
}

// Images stored as whole planes are handed to the kernel directly; others take the detour through
// copies. Either way false means that the kernel failed for this plane.
bool RunKernel(const CZylImage& src, CZylImage& dst, int p, const lf::Rect& rect, const lv::PlaneKernel& kernel) {
    if (lv::WholePlanes(src, dst)) return lv::RunPlaneKernel(src, dst, p, rect, kernel);
    return RunOnCopies(src, dst, p, rect, kernel);
}

}  // namespace

// --- Digital development: preparation ---

float CImgFilterSpecial::DigitalDvlpGamma(float v, float power, float base, float range) {
    // Values at or below base pass unchanged, which also keeps pow from getting a negative
    // argument, where a fractional power gives NaN. With base 0, range 1 and power 0.5, a value of
    // 0.25 becomes 0.5. The range must not be 0; callers check that with Curves.
    if (v - base <= 0.0f) return v;
    return base + range * std::pow((v - base) / range, power);
}

// Finds the interval on which the gamma curve works. The caller must initialise min and max: a
// null source or an unknown level type leaves them as they came, and range is computed from them
// all the same.
void CImgFilterSpecial::DigitalDvlpGetMinMax(int levelType, CZylImage* source, float min[3], float max[3],
                                             float range[3]) {
    if (source) {
        source->CalcMinMax();
        // The limits are measured on plane 0 alone and serve as the starting point for every
        // plane, which keeps the curves of a colour image matched.
        const float smin = source->GetMinPixel(0), smax = source->GetMaxPixel(0);
        const int planes = PlaneCount(*this);
        for (int p = 0; p < planes; ++p) switch (levelType) {
                case 0: min[p] = 0.0f, max[p] = smax; break;
                case 1: min[p] = smin, max[p] = smax; break;
                case 2: min[p] = smin, max[p] = float(source->GetLevelMax(0)); break;
                case 3: min[p] = float(GetLevelMin(p)), max[p] = smax; break;
                default: break;
            }
        // For three planes the limits of plane 0 are moved to the same relative position in the
        // levels of planes 1 and 2. If plane 0 has levels 0..1 and plane 1 has 0..255, a max of
        // 0.5 becomes 127.5. A plane 0 without range would divide by zero and is left out.
        if (planes == 3 && levelType >= 0 && levelType <= 3 && GetLevelRange(0) != 0.0) {
            const auto carry = [&](float w, int k) {
                const float d = float((double(w) - GetLevelMin(0)) / GetLevelRange(0) * 255.0);
                return float(double(d) / 255.0 * GetLevelRange(k) + GetLevelMin(k));
            };
            for (int k = 1; k <= 2; ++k) {
                // Level type 3 has already taken each plane's own level minimum, so only the
                // maximum is carried over.
                if (levelType != 3) min[k] = carry(min[0], k);
                max[k] = carry(max[0], k);
            }
        }
    }
    // Done for three entries whatever the plane count, so the callers' arrays need values in all
    // three.
    for (int k = 0; k < 3; ++k) range[k] = max[k] - min[k];
}

// Moves the display levels through the same curve as the pixels, so that a stretched image keeps
// matching its levels. levelMin and levelMax are read and overwritten in place, so they must hold
// the current levels on entry.
void CImgFilterSpecial::DigitalDvlpGetLevel(const double gamma[3], int levelType, CZylImage* source, double* levelMin,
                                            double* levelMax) {
    // Returning here also spares the search for the source's minimum and maximum.
    if (gamma[0] == 1.0 && gamma[1] == 1.0 && gamma[2] == 1.0) return;
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0}, range[3] = {0, 0, 0};
    DigitalDvlpGetMinMax(levelType, source, min, max, range);
    for (int p = 0; p < PlaneCount(*this); ++p) {
        if (gamma[p] == 1.0) continue;
        const float power = Power(gamma[p]);
        if (!Curves(power, range[p])) continue;
        const auto curve = [&](double v) { return double(DigitalDvlpGamma(float(v), power, min[p], range[p])); };
        // Levels move only when the upper one lies within the curve's interval, and the lower one
        // only when it is not below the interval's start. With min 0, max 1 and gamma 2, levels of
        // 0.04 and 0.25 become 0.2 and 0.5.
        if (max[p] >= levelMax[p]) {
            if (levelMin[p] >= min[p]) levelMin[p] = curve(levelMin[p]);
            levelMax[p] = curve(levelMax[p]);
        }
    }
}

// Half size of the mean kernel: twice the whole part of edge, so 3.7 gives 6. Values below 1 and
// NaN give 1, and the result is capped at 16384 before any conversion to int could overflow.
int CImgFilterSpecial::GetDigitalDvlp_Mean_nR(double edge) {
    const double t = std::trunc(edge);
    if (!(t >= 1.0)) return 1;
    return t > 8192.0 ? 16384 : 2 * int(t);
}

float CImgFilterSpecial::DigitalDvlpMedian(CZylImage* source) {
    // A missing or empty source has a median of 0 for the caller's formulas.
    if (!source || source->IsEmpty()) return 0.0f;
    // The median is a member of the level class: the source's contents visit
    // one and come back.
    CImgAutoLevel worker;
    // Swapping avoids copying the pixels, but until the swap back the source does not hold its own
    // contents, so nothing else may use it meanwhile.
    worker.Swap(source);
    // The swap back sits in a destructor so that the source gets its contents back even if the
    // measurement throws. It must be declared after worker, so that it runs while worker still
    // exists.
    struct Back {
        CImgAutoLevel& w;
        CZylImage* s;
        ~Back() { w.Swap(s); }
    } back{worker, source};
    float m = 0.0f;
    worker.GetMedian(m, 1, 0, 0, nullptr);
    return m;
}

// Sets up one convolution object per plane on this image, which the passes later read through
// GetFilterProc. It must run before any pass that reads a blur. Kind 0 is a Gaussian and kind 1 a
// weighted mean; any other kind returns 0 and sets up nothing.
int CImgFilterSpecial::DigitalDvlpPrepareBlur(int blurKind, const double edge[3], double meanWeight,
                                              CZylImage* source) {
    if ((blurKind != 0 && blurKind != 1) || !Fits(*this, source)) return 0;
    for (int p = 0; p < PlaneCount(*this); ++p) {
        CFilterMatrix kernel;
        if (blurKind == 0)
            (void)kernel.MakeGaussian(edge[p]);  // always 1
        else
            (void)kernel.MakeMean(GetDigitalDvlp_Mean_nR(edge[p]), edge[p], meanWeight);  // always 1
        (void)MakeFilterProc(source, &kernel, p, 1);  // the source was checked above
    }
    return 1;
}

// Computes the constants of the passes and prepares the blurs, so it comes before DigitalDvlp2,
// DigitalDvlpGmAftrDdp or DigitalDvlpOnly. On an unknown blur kind or an unsuitable source it
// returns without writing min, range, A or mul, so the caller should have set them.
void CImgFilterSpecial::DigitalDvlp1(double highlight, int blurKind, const double edge[3], double meanWeight,
                                     const double gamma[3], int levelType, CZylImage* source, float min[3],
                                     float range[3], float& A, float mul[3], int gammaAfter) {
    if ((blurKind != 0 && blurKind != 1) || !Fits(*this, source)) return;
    const int planes = PlaneCount(*this);
    // Measured before the convolution objects hold the source.
    float m = DigitalDvlpMedian(source);
    float power[3] = {1, 1, 1};
    for (int p = 0; p < planes; ++p) power[p] = Power(gamma[p]);
    (void)DigitalDvlpPrepareBlur(blurKind, edge, meanWeight, source);  // both checked above
    float max[3] = {0, 0, 0};
    DigitalDvlpGetMinMax(levelType, source, min, max, range);
    // When gamma comes before the division, highlight and median must go through the curve as the
    // pixels do. With gammaAfter set they stay linear, because that pass divides linear values and
    // applies its gamma last. Plane 0 alone decides.
    const bool curve = gammaAfter == 0 && Curves(power[0], range[0]);
    float h = float(highlight);
    if (curve) h = DigitalDvlpGamma(h, power[0], min[0], range[0]);
    if (curve) m = DigitalDvlpGamma(m, power[0], min[0], range[0]);
    const double lr = GetLevelRange(0), lm = GetLevelMin(0);
    // A plane of display range 0 is copied by the passes: its constants are 0.
    A = lr != 0.0 ? float((double(h) - lm) / lr * 255.0) : 0.0f;
    // The passes compute X / (B + A) * M, so adding A to the median makes the factor 1 where the
    // blur equals the median. With A = 50 and a median of 20, M is 70: a pixel of 20 over a blur
    // of 20 stays 20, while 200 over 200 becomes 200 / 250 * 70 = 56.
    const float M = (lr != 0.0 ? float((double(m) - lm) / lr * 255.0) : 0.0f) + A;
    mul[0] = mul[1] = mul[2] = M;
}

// --- Digital development: passes ---

void CImgFilterSpecial::DigitalDvlp2(int develop, const double gamma[3], CZylImage* source, const int channel[3],
                                     const float min[3], const float range[3], const float& A, const float mul[3],
                                     const CRect* rect, int showProgress) {
    if (!Fits(*this, source)) return;
    const DevelopPlanes w(*this, channel, gamma);
    // A arrives by reference; the copy fixes one value for all rows and threads of the pass.
    const float a = A;
    DevelopLoop(*this, *source, w, RectOf(*this, rect), develop != 0, showProgress, [&](int p, float s, float B) {
        // Curves must hold before DigitalDvlpGamma is called, since that function divides by the
        // range.
        const bool curve = Curves(w.power[p], range[p]);
        float l = s;
        if (curve) l = DigitalDvlpGamma(l, w.power[p], min[p], range[p]);
        // With develop off, this pass applies the gamma curve alone.
        if (!develop) return l;
        const float X = (l - w.lmin[p]) * w.scale[p];
        // The blur was taken from linear pixels, so it goes back to plane p's units, through the
        // same curve as the pixel, and then to the display scale. Without that, pixel and divisor
        // would be on different curves.
        float u = Units(w, p, B);
        if (curve) u = DigitalDvlpGamma(u, w.power[p], min[p], range[p]);
        const float v = (u - w.lmin[p]) * w.scale[p] + a;
        // A divisor of 0 or less would blow up or flip the sign, so the curved pixel is kept
        // there. With X = 100, a blur of 50, A = 50 and mul = 70, the result is 100 / 100 * 70 =
        // 70 on the display scale.
        return v > 0.0f ? X / v * mul[p] / w.scale[p] + w.lmin[p] : l;
    });
}

// Divides linear values first and applies gamma to the quotient. The curve therefore runs on the
// display scale and needs neither min nor range, which are accepted but not read.
void CImgFilterSpecial::DigitalDvlpGmAftrDdp(int develop, const double gamma[3], CZylImage* source,
                                             const int channel[3], const float* /*min*/, const float* /*range*/,
                                             const float& A, const float mul[3], const CRect* rect, int showProgress) {
    if (!Fits(*this, source)) return;
    const DevelopPlanes w(*this, channel, gamma);
    const float a = A;
    DevelopLoop(*this, *source, w, RectOf(*this, rect), develop != 0, showProgress, [&](int p, float s, float B) {
        // With develop off the source pixel is returned as it is, without gamma, unlike in
        // DigitalDvlp2.
        if (!develop) return s;
        float X = (s - w.lmin[p]) * w.scale[p];
        const float v = (Units(w, p, B) - w.lmin[p]) * w.scale[p] + a;
        if (v > 0.0f) X = X / v * mul[p];
        // The curve has base 0 and range 255 here, so 63.75 with a power of 0.5 becomes 127.5.
        // Pixels of 0 or less pass unchanged, and results above 255 are not clipped.
        if (double(w.power[p]) != 1.0) X = DigitalDvlpGamma(X, w.power[p], 0.0f, 255.0f);
        return float(double(X) / 255.0 * w.levelRange[p] + w.levelMin[p]);
    });
}

// Development without a gamma curve, mixed with the source by strength. A ready-made kernel is
// tried first, and the general loop covers the cases the kernel cannot take.
void CImgFilterSpecial::DigitalDvlpOnly(int develop, CZylImage* source, double strength, const int channel[3],
                                        const float* /*min*/, const float* /*range*/, float A, const float mul[3],
                                        lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!Fits(*this, source)) return;
    const DevelopPlanes w(*this, channel, nullptr);
    const lf::Rect rect = lv::ProcessingRect(*this, context);
    bool pipeline = lv::WholePlanes(*source, *this);
    // The kernel call gets the taps of plane p and the pixels of the same plane, so it fits only
    // when each plane is divided by its own blur. Any other channel choice goes to the loop.
    for (int p = 0; p < w.planes; ++p) pipeline = pipeline && channel[p] == p;
    if (pipeline) {
        bool done = true;
        for (int p = 0; p < w.planes && done; ++p) {
            if (w.Flat(p)) {
                CopyPlane(*this, *source, p, rect);
                continue;
            }
            CFilterProc& proc = GetFilterProc(p);
            const float* taps = proc.GetFilter();
            // Without a plain row of taps there is nothing to hand to the kernel, so the loop,
            // which asks the convolution object for its rows, takes over.
            if (!taps) {
                done = false;
                break;
            }
            // The taps run from -R to R, hence 2 R + 1 entries. The table is passed to the kernel
            // by pointer and has to live until the call has returned.
            lv::FloatTable weight(taps, 2 * proc.GetR() + 1);
            done = lv::RunPlaneKernel(*source, *this, p, rect, [&](halide_buffer_t* in, halide_buffer_t* out) {
                return lk::digital_developing_simple_float(in, weight.get(), proc.GetR(), w.levelMin[p],
                                                           w.levelRange[p], strength, double(A), double(mul[p]), out);
            });
        }
        if (done) return;
        // A failed pipeline call: the loop computes every plane again.
    }
    // The weights of the developed and the source pixel add up to 1: a strength of 0.25 gives a
    // quarter developed and three quarters source.
    const float sf = float(strength), cf = float(1.0 - strength);
    DevelopLoop(*this, *source, w, rect, develop != 0, showProgress, [&](int p, float s, float B) {
        if (!develop) return s;
        const float X = (s - w.lmin[p]) * w.scale[p];
        const float v = (Units(w, p, B) - w.lmin[p]) * w.scale[p] + A;
        return v > 0.0f ? (X / v * mul[p] / w.scale[p] + w.lmin[p]) * sf + s * cf : s;
    });
}

// --- Star sharpening ---

int CImgFilterSpecial::GetStarSharpFilterNum(double radius) { return CImgFilterMisc::GetMinMaxFilterNmax(radius); }

// Replaces each pixel by a chosen rank of its sorted neighbourhood under a round mask. Ranks
// between two whole numbers interpolate, and the threshold leaves pixels alone where the change
// would be small relative to the window's last sorted value.
void CImgFilterSpecial::StarSharpFilter(const double radius[3], const double rank[3], const double threshold[3],
                                        int leaveCenter, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                        int showProgress) {
    if (!Fits(*this, source)) return;
    // From here on pixels are read through src, the image ReadSource hands out for this pair, and
    // no longer through source.
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const int planes = PlaneCount(*this);
    const lf::Rect rect = lv::ProcessingRect(*this, context);
    ShowProgressInit(showProgress, kCaptionStarSharp, std::max(rect.Height(), 0) * planes);
    CFilterMatrix masks[3];
    int half[3] = {1, 1, 1}, count[3] = {1, 1, 1};
    for (int p = 0; p < planes; ++p) {
        half[p] = CeilRadius(radius[p]);
        // The count is the number of sorted values used from the window. Keeping it at 1 or more
        // guarantees that W[n - 1] below is a valid index.
        count[p] = std::max(1, masks[p].MakeMask(half[p], radius[p]));
    }
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        const int n = count[p];
        // Ranks beyond the window (scripts, small radii) take its ends.
        double r = rank[p];
        r = r >= 0.0 ? std::min(r, double(n - 1)) : 0.0;
        // The rank splits into an index and a fraction. With 9 values and a rank of 3.25, k is 3
        // and f is 0.25, so the result lies a quarter of the way from W[3] to W[4].
        const int k = int(std::floor(r));
        const float f = float(r) - float(k);
        const double t = threshold[p];
        const lf::PlaneRows drows(*this, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        lf::ParallelRows(rect.top, rect.bottom, [&](int y) {
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(rect.left, y, dh);
            const float* s = srows.Row(rect.left, y, sh);
            // The block holds the state of one window, so each row has its own and threads do not
            // disturb each other.
            CFilterBlock block;
            (void)blocks.Set(block, half[p], y);  // the plane was checked with the source
            for (int i = 0; i < rect.Width(); ++i) {
                const float* W = block.GetSortedBlock(&masks[p], rect.left + i);
                const float top = W[n - 1];
                // A pixel equal to the last value in sorted order is the peak of its window;
                // leaveCenter keeps it so that a star's core is not worn down.
                if (leaveCenter && top == s[i]) {
                    d[i] = s[i];
                    continue;
                }
                // At the last index there is no W[k + 1] to read, so the value is taken without
                // interpolation.
                const float o = k == n - 1 ? W[k] : W[k] + (W[k + 1] - W[k]) * f;
                // A threshold of 0 means that every result is written; leaving early also avoids
                // the division by top.
                if (t == 0.0) {
                    d[i] = o;
                    continue;
                }
                // The change is measured relative to the window's last value. For o = 80 and top =
                // 100, e is 0.2: a threshold of 0.3 keeps the source and 0.1 writes 80. If both
                // are 0, e is NaN, the comparison is false and o is written.
                const double e = std::fabs(double(o / top) - 1.0);
                d[i] = t > e ? s[i] : o;
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        });
    }
    ShowProgressEnd();
}

// --- Star enhancement ---

int CImgFilterSpecial::StarEnhanceFilter2_nR(double radius) { return CFilterMatrix::GetGaussian_nR(radius) + 4; }

// Runs the enhancement through plane kernels and records it in the history. The step is committed
// only if every plane succeeded.
void CImgFilterSpecial::StarEnhanceFilter2(const double radius[3], const double weight[3], const double threshold[3],
                                           int showMask, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                           int showProgress) {
    if (!Fits(*this, source)) return;
    lumivex::ImageParameters params;
    // Settings equal for all three entries are recorded as single numbers, others as lists of
    // three. The threshold is recorded times 100, so 0.02 is stored as 2, while the calculation
    // below uses the original fraction.
    const auto same = [](const double* v) { return v[0] == v[1] && v[1] == v[2]; };
    if (same(radius) && same(weight) && same(threshold)) {
        params.set("radius", radius[0]);
        params.set("weight", weight[0]);
        params.set("threshold", threshold[0] * 100.0);
    } else {
        params.set("radius", lf::Doubles(radius));
        params.set("weight", lf::Doubles(weight));
        params.set("threshold", std::vector<double>{threshold[0] * 100.0, threshold[1] * 100.0, threshold[2] * 100.0});
    }
    auto record = lumivex::make_unary_history_committer(this, "star_enhance", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const int planes = PlaneCount(*this);
    const lf::Rect rect = lv::ProcessingRect(*this, context);
    ShowProgressInit(showProgress, kCaptionStarEnhance, std::max(rect.Height(), 0) * planes);
    CFilterMatrix g1;
    (void)g1.MakeGaussian(1.0);  // always 1
    // The first smoothing has a fixed radius of 1 and is the same for all planes, so its weights
    // are built once; the last one follows each plane's own radius.
    const std::vector<float> first = KernelRow1D(g1);
    bool all = true;
    for (int p = 0; p < planes; ++p) {
        CFilterMatrix g;
        (void)g.MakeGaussian(radius[p]);  // always 1
        const std::vector<float> last = KernelRow1D(g);
        // Turns the fraction into plane units: 0.1 on a level range of 255 gives 25.6.
        const float T = float(threshold[p] * 256.0 / 255.0 * src->GetLevelRange(p));
        const float mag = float(weight[p]), lmin = float(src->GetLevelMin(p));
        const bool ok = RunKernel(*src, *this, p, rect, [&](halide_buffer_t* in, halide_buffer_t* out) {
            lv::FloatTable a(first.data(), int(first.size())), b(last.data(), int(last.size()));
            const int r1 = g1.GetR(), r2 = g.GetR();
            return showMask ? lk::star_enhance_show_mask_float(in, a.get(), r1, b.get(), r2, mag, T, lmin, out)
                            : lk::star_enhance_float(in, a.get(), r1, b.get(), r2, mag, T, lmin, out);
        });
        if (!ok) {
            // That plane stays as the source; the step did not happen.
            CopyPlane(*this, *src, p, rect);
            // One failed plane is enough to withhold the history entry, but the remaining planes
            // are still processed.
            all = false;
        }
    }
    ShowProgressEnd();
    if (all) record.commit();
}

// --- Starry mask ---

namespace {

constexpr int kCaptionStaryMask = 6196;
constexpr int kCaptionNebula = 6174;

// The weights add up to 0, so a flat area gives 0. A single pixel 10 above its surroundings gives
// 80 at its place and -10 at each of its eight neighbours.
const float kHighPass[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};

// Lines of one image width kept by line number modulo their count.
class LineRing {
public:
    LineRing(int lines, int width) : lines_(lines), width_(width), data_(std::size_t(lines) * std::size_t(width)) {}
    float* Line(int l) {
        // Line numbers may be negative above the image's top, and % keeps the sign in C++, hence
        // the second step: line -1 in a ring of 5 gives ((-1 % 5) + 5) % 5 = 4. Lines that differ
        // by a multiple of the count share storage, so a new line overwrites the oldest one.
        const int k = ((l % lines_) + lines_) % lines_;
        return data_.data() + std::size_t(k) * std::size_t(width_);
    }

private:
    int lines_, width_;
    std::vector<float> data_;
};

// The 3 x 3 high-pass at column x over ring lines l - 1 .. l + 1 (columns
// clamped into the image), in the window block's order.
float HighPassAt(LineRing& ring, int l, int x, int w) {
    float s = 0.0f;
    for (int j = -1; j <= 1; ++j) {
        // Lines l - 1 to l + 1 must already be in the ring; nothing here checks which line a slot
        // currently holds.
        const float* row = ring.Line(l + j);
        for (int k = -1; k <= 1; ++k) s += kHighPass[(j + 1) * 3 + k + 1] * row[std::clamp(x + k, 0, w - 1)];
    }
    return s;
}

}  // namespace

// Smooths slightly, takes a thresholded high-pass of the result, smooths that with the given
// radius and scales it. Whole-plane images go through ready-made kernels; others, and failed
// kernel runs, go through line rings that hold only the rows needed at the moment.
void CImgFilterSpecial::StaryMask(double radius, double multiplier, double threshold, int blend, CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int showProgress) {
    if (!Fits(*this, source)) return;
    lumivex::ImageParameters params;
    params.set("radius", radius);
    params.set("multiplier", multiplier);
    params.set("threshold", threshold * 100.0);
    auto record = lumivex::make_unary_history_committer(this, "starry_mask", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const int planes = PlaneCount(*this), w = GetWidth();
    const lf::Rect rect = lv::ProcessingRect(*this, context);
    const float mul = float(multiplier);
    if (lv::WholePlanes(*src, *this)) {
        const GaussianKernel1D first = MakeGaussianKernel1D(1.0f), last = MakeGaussianKernel1D(float(radius));
        bool done = true;
        for (int p = 0; p < planes && done; ++p) {
            const float fMin = float(src->GetLevelMin(p)), fMax = float(src->GetLevelMax(p));
            const float T = float(threshold * 256.0 / 255.0 * src->GetLevelRange(p));
            done = lv::RunPlaneKernel(*src, *this, p, rect, [&](halide_buffer_t* in, halide_buffer_t* out) {
                lv::FloatTable a(first.weights.data(), first.size), b(last.weights.data(), last.size);
                return blend ? lk::stary_mask_blend_float(in, a.get(), first.radius, fMin, fMax, T, b.get(),
                                                          last.radius, mul, out)
                             : lk::stary_mask_float(in, a.get(), first.radius, fMin, fMax, T, b.get(), last.radius, mul,
                                                    out);
            });
        }
        if (done) {
            // The kernel path returns here, so the ring path below has its own commit and the step
            // is recorded once.
            record.commit();
            return;
        }
        // A failed pipeline call: the rings compute every plane again.
    }
    CFilterMatrix g1, ga;
    (void)g1.MakeGaussian(1.0);     // always 1
    (void)ga.MakeGaussian(radius);  // always 1
    const int R = ga.GetR();
    const int threads = std::max(1, CParallel::GetMaxThreads());
    ShowProgressInit(showProgress, kCaptionStaryMask, std::max(rect.Height(), 0) * planes);
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        const float fMin = float(src->GetLevelMin(p)), fMax = float(src->GetLevelMax(p));
        const double T = threshold * 256.0 / 255.0 * src->GetLevelRange(p);
        const lf::PlaneRows drows(*this, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        // Inclusive column ranges. The final smoothing reaches R columns to each side, and the
        // high-pass one more, so ring A is filled one column wider than ring B. For columns 10 to
        // 19 and R = 3, B covers 7 to 22 and A covers 6 to 23, before clamping to the image.
        const int a0 = std::max(0, rect.left - R - 1), a1 = std::min(w - 1, rect.right + R);
        const int b0 = std::max(0, rect.left - R), b1 = std::min(w - 1, rect.right + R - 1);
        // An exception may not leave an OpenMP parallel region. Each thread's work runs inside
        // errors.Run, and Rethrow raises a stored error after the region.
        lv::LineErrors errors;
#pragma omp parallel num_threads(threads)
        errors.Run([&] {
            // Each thread's band of rows in increasing order, as a static
            // schedule gives it; its rings roll down the band.
            const int n = omp_get_thread_num(), count = omp_get_num_threads();
            // The first extra threads take one more row. Ten rows on four threads give bands of 3,
            // 3, 2 and 2 rows starting at offsets 0, 3, 6 and 8. With more threads than rows some
            // bands are empty and return at once.
            const int rows = rect.Height(), per = rows / count, extra = rows % count;
            const int y0 = rect.top + n * per + std::min(n, extra), y1 = y0 + per + (n < extra ? 1 : 0);
            if (y0 >= y1) return;
            // Ring B holds the 2 R + 1 lines of the final smoothing. Ring A needs one more line
            // above and below for the high-pass, hence 2 R + 3. Both belong to one thread.
            LineRing ringA(2 * R + 3, w), ringB(2 * R + 1, w);
            std::vector<const float*> lines(std::size_t(2 * R + 1));
            const float* weights = ga.GetValues();
            const auto lineA = [&](int l) {
                CFilterBlock block;
                (void)blocks.Set(block, R + 1, l);  // the plane was checked with the source
                float* a = ringA.Line(l);
                for (int x = a0; x <= a1; ++x) a[x] = std::fabs(block.CalcFilterClamp(&g1, x, fMin, fMax));
            };
            const auto lineB = [&](int l) {
                float* b = ringB.Line(l);
                for (int x = b0; x <= b1; ++x) {
                    const float v = std::fabs(HighPassAt(ringA, l, x, w));
                    // Responses below the threshold become 0, so noise does not reach the mask; a
                    // response exactly equal to T is kept.
                    b[x] = T > double(v) ? 0.0f : v;
                }
            };
            for (int y = y0; y < y1; ++y) {
                // The first row of a band fills both rings, and each later row adds one line to
                // each. This works only while y rises by one at a time.
                if (y == y0) {
                    for (int l = y - R - 1; l <= y + R + 1; ++l) lineA(l);
                    for (int l = y - R; l <= y + R; ++l) lineB(l);
                } else {
                    // Ring A goes first: line y + R of ring B reads line y + R + 1 of ring A.
                    lineA(y + R + 1);
                    lineB(y + R);
                }
                std::optional<lf::HeldRow> dh, sh;
                float* d = drows.Row(rect.left, y, dh);
                const float* s = srows.Row(rect.left, y, sh);
                // The ring's storage order rotates as it rolls, so the pointers are put back into
                // image order here and line up with the rows of weights.
                for (int j = -R; j <= R; ++j) lines[std::size_t(j + R)] = ringB.Line(y + j);
                for (int x = rect.left; x < rect.right; ++x) {
                    // The window block's order: rows, then offsets.
                    float v = 0.0f;
                    // Windows wholly inside the image skip the clamping of columns, which is
                    // needed only near the left and right edges. Both branches add in the same
                    // order, so the rounding matches.
                    const bool inner = x - R >= 0 && x + R <= w - 1;
                    for (int j = 0; j <= 2 * R; ++j) {
                        const float* b = lines[std::size_t(j)];
                        const float* g = weights + std::size_t(j) * std::size_t(2 * R + 1);
                        if (inner)
                            for (int k = 0; k <= 2 * R; ++k) v += g[k] * b[x - R + k];
                        else
                            for (int k = 0; k <= 2 * R; ++k) v += g[k] * b[std::clamp(x - R + k, 0, w - 1)];
                    }
                    v = v * mul;
                    if (blend) v = (v + s[x - rect.left]) * 0.5f;
                    d[x - rect.left] = v + fMin;
                }
                (void)ShowProgress(1);  // the operation always runs to its end
            }
        });
        // An error leaves the method here, before the commit, so an interrupted run is not
        // recorded.
        errors.Rethrow();
    }
    ShowProgressEnd();
    record.commit();
}

// --- Star enhancement on line rings ---

void CImgFilterSpecial::StarEnhanceFilter(double radius, double weight, double threshold, int showMask,
                                          CZylImage* source, const CRect* rect, int showProgress) {
    if (!Fits(*this, source)) return;
    // Stars are isolated in three stages: smoothing with the given radius, a thresholded
    // high-pass, and a 3 x 3 smoothing. The result is scaled by weight and added to the source, or
    // to the level minimum when the mask is asked for. This version writes no history entry.
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const int planes = PlaneCount(*this), w = GetWidth();
    const lf::Rect r = RectOf(*this, rect);
    CFilterMatrix K, g1;
    (void)K.MakeGaussian(radius);   // always 1
    (void)g1.MakeGaussian(1, 1.0);  // always 1
    // Read below as nine values in row order, which relies on g1 being built with a half size of
    // 1.
    const float* g = g1.GetValues();
    const float mag = float(weight);
    ShowProgressInit(showProgress, kCaptionStarEnhance, std::max(r.Height(), 0) * planes);
    for (int p = 0; p < planes && !r.Empty(); ++p) {
        const float lmin = float(src->GetLevelMin(p)), lmax = float(src->GetLevelMax(p));
        const double T = threshold * 256.0 / 255.0 * src->GetLevelRange(p);
        const lf::BlockSource blocks(*src, p);
        const lf::PlaneRows drows(*this, p, true), srows(*src, p);
        // Stage 1 on lines y - 2 .. y + 2, stage 2 on lines y - 1 .. y + 1.
        LineRing one(5, w), two(3, w);
        // Inclusive ranges, with stage 1 one column wider on each side because the high-pass of
        // stage 2 reads its neighbours. For columns 10 to 19, stage 2 fills 9 to 21 and stage 1
        // fills 8 to 22.
        const int a0 = std::max(0, r.left - 2), a1 = std::min(w - 1, r.right + 2);
        const int b0 = std::max(0, r.left - 1), b1 = std::min(w - 1, r.right + 1);
        const auto stage1 = [&](int l) {
            CFilterBlock block;
            (void)blocks.Set(block, 2, l);  // the plane was checked with the source
            float* a = one.Line(l);
            for (int x = a0; x <= a1; ++x) a[x] = std::fabs(block.CalcFilterClamp(&K, x, lmin, lmax));
        };
        const auto stage2 = [&](int l) {
            float* b = two.Line(l);
            for (int x = b0; x <= b1; ++x) {
                const float v = std::fabs(HighPassAt(one, l, x, w));
                b[x] = T > double(v) ? 0.0f : v;
            }
        };
        for (int y = r.top; y < r.bottom; ++y) {
            if (y == r.top) {
                for (int l = y - 2; l <= y + 2; ++l) stage1(l);
                for (int l = y - 1; l <= y + 1; ++l) stage2(l);
            } else {
                // The new line of stage 2 reads the line of stage 1 just below it, so this order
                // is required.
                stage1(y + 2);
                stage2(y + 1);
            }
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(r.left, y, dh);
            const float* s = srows.Row(r.left, y, sh);
            for (int x = r.left; x < r.right; ++x) {
                // The window block's order: rows, then offsets.
                float D = 0.0f;
                for (int j = -1; j <= 1; ++j) {
                    const float* b = two.Line(y + j);
                    for (int k = -1; k <= 1; ++k) D += g[(j + 1) * 3 + k + 1] * b[std::clamp(x + k, 0, w - 1)];
                }
                d[x - r.left] = (showMask ? lmin : s[x - r.left]) + D * mag;
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        }
    }
    ShowProgressEnd();
}

// --- Nebula smoother ---

void CImgFilterSpecial::NebularSmootherFilter(const double radius[3], const double threshold[3],
                                              const double maskSize[3], int showMask, CZylImage* source,
                                              const CRect* rect, int showProgress) {
    if (!Fits(*this, source)) return;
    // Pixels with a strong high-pass response are marked as stars. Marked pixels and those within
    // the disc around one keep their value, and the rest become a Gaussian mean that leaves the
    // marked pixels out.
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const int planes = PlaneCount(*this), w = GetWidth(), h = GetHeight();
    const lf::Rect r = RectOf(*this, rect);
    // The largest float serves as the marker inside the ring, so no second array of flags is
    // needed. It relies on real pixels not having this value.
    constexpr float kStar = std::numeric_limits<float>::max();
    CFilterMatrix hp(1, kHighPass, 9);
    ShowProgressInit(showProgress, kCaptionNebula, std::max(r.Height(), 0) * planes);
    for (int p = 0; p < planes && !r.Empty(); ++p) {
        CFilterMatrix g, disc;
        (void)g.MakeGaussian(radius[p]);  // always 1
        const int u = g.GetR(), wp = CeilRadius(maskSize[p]);
        (void)disc.MakeMask(wp, maskSize[p]);
        const double T = threshold[p] * 256.0 / 255.0 * src->GetLevelRange(p);
        // The markers reach the columns that the mean and the disc read.
        const int m = std::max(u, wp), c0 = std::max(0, r.left - m), c1 = std::min(w, r.right + m) - 1;
        const lf::BlockSource blocks(*src, p);
        LineRing ring(2 * u + 1, w);
        const auto line = [&](int l) {
            CFilterBlock block;
            (void)blocks.Set(block, 1, l);  // the plane was checked with the source
            float* mk = ring.Line(l);
            for (int x = c0; x <= c1; ++x) {
                const float hv = block.CalcFilter(&hp, x);
                // A pixel keeps its value only if its response is strictly below the threshold.
                // With a threshold of 0 every pixel is therefore marked, and the output equals the
                // source.
                mk[x] = T > std::fabs(double(hv)) ? block.GetPixel(x, l) : kStar;
            }
        };
        const float kept = float(GetLevelMin(p) + GetLevelRange(p)), smoothed = float(GetLevelMin(p));
        // The ring holds only lines y - u to y + u. If the disc is taller than that, its outer
        // lines are not searched, because their slots would hold other lines.
        const int dy = std::min(wp, u);
        const lf::PlaneRows drows(*this, p, true), srows(*src, p);
        for (int y = r.top; y < r.bottom; ++y) {
            if (y == r.top)
                for (int l = y - u; l <= y + u; ++l) line(l);
            else
                line(y + u);
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(r.left, y, dh);
            const float* s = srows.Row(r.left, y, sh);
            for (int x = r.left; x < r.right; ++x) {
                const float sv = s[x - r.left];
                float result = sv;
                // The pixel's own marker is tested first, so a star's pixel needs no search of the
                // disc.
                bool near = ring.Line(y)[x] == kStar;
                // Lines of the disc outside the image hold no marker of the
                // image's own.
                for (int j = -dy; j <= dy && !near; ++j) {
                    if (y + j < 0 || y + j > h - 1) continue;
                    const float* mk = ring.Line(y + j);
                    for (int k = -wp; k <= wp && !near; ++k)
                        near = x + k >= 0 && x + k <= w - 1 && disc.GetPrm(k, j) != 0.0f && mk[x + k] == kStar;
                }
                if (!near) {
                    float sum = 0.0f, weight = 0.0f;
                    for (int j = -u; j <= u; ++j) {
                        const float* mk = ring.Line(y + j);
                        for (int k = -u; k <= u; ++k) {
                            const float mv = mk[std::clamp(x + k, 0, w - 1)];
                            // Leaving the marker out of both sums keeps star light from spreading
                            // into the background. With weights 0.25, 0.5, 0.25, values 10 and 20
                            // and a marked third pixel, the result is 12.5 / 0.75, about 16.7.
                            if (mv == kStar) continue;
                            const float gv = g.GetPrm(k, j);
                            sum += gv * mv;
                            weight += gv;
                        }
                    }
                    // A total weight of 0 has no mean, so the source value stands.
                    result = weight != 0.0f ? sum / weight : sv;
                }
                // The mask shows the level maximum where the pixel is unchanged and the minimum
                // where it was smoothed. The test is on the value, so a mean that happens to equal
                // the source also shows as kept.
                d[x - r.left] = showMask ? (result == sv ? kept : smoothed) : result;
            }
            (void)ShowProgress(1);  // the operation always runs to its end
        }
    }
    ShowProgressEnd();
}
