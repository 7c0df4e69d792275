// Dark frames interpolated between two darks.
#include "qorimg/ImgDark.h"

#include "../levels/LevelFrame.h"
#include "qorcim/ImageParameters.h"
#include "qorimg/ImageProcHistoryCommitters.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace lv = lumivex::img::levels;

namespace {

// Turns a dark frame, in place, into a blend of itself and a second dark. Each method checks the
// pair with SameShape, reduces its scores to factors and passes a per-pixel formula to EachPixel,
// where p is the object's own pixel and q the second dark's. The result is 1 when every row was
// processed and 0 otherwise.
constexpr int kCaption = 6183;

// EachPixel takes its bounds from one image and reads the other at the same indexes as floats, so
// size, planes and pixel type must all agree. A null or empty image gives false.
bool SameShape(const CZylImage& a, const CZylImage* b) {
    return b && !b->IsEmpty() && !a.IsEmpty() && a.GetWidth() == b->GetWidth() && a.GetHeight() == b->GetHeight() &&
           a.GetPlanes() == b->GetPlanes() && a.GetBitsPixel() == DataTypeReal32 && b->GetBitsPixel() == DataTypeReal32;
}

// Every pixel p of `dst` with q of `over` at the same place through f(p, q),
// row by row with one progress step per row.
template <class F>
bool EachPixel(CZylImage& dst, const CZylImage& over, int progress, F f) {
    const int W = dst.GetWidth(), H = dst.GetHeight(), P = dst.GetPlanes();
    dst.ShowProgressInit(progress, kCaption, H * P);
    bool ok = true;
    for (int p = 0; p < P && ok; ++p) {
        const lv::PlaneRows to(dst, p, true), from(over, p);
        for (int y = 0; y < H; ++y) {
            std::optional<lv::HeldRow> hd, hs;
            float* d = to.Row(0, y, hd);
            const float* s = from.Row(0, y, hs);
            // The break leaves only the row loop; ok then stops the plane loop. Rows written
            // before the failure keep their new values.
            if (!d || !s) {
                ok = false;
                break;
            }
            for (int x = 0; x < W; ++x) d[x] = float(f(double(d[x]), double(s[x])));
            (void)dst.ShowProgress(1);  // cancelling is not offered
        }
    }
    if (progress) dst.ShowProgressEnd();
    return ok;
}

}  // namespace

int CImgDark::DoInterpolateByScore(CZylImage* over, double target, double under, double overScore, int progress) {
    // Equal scores give no proportion: the under dark stays as it is.
    if (!SameShape(*this, over) || !(overScore != under)) return 0;
    lumivex::ImageParameters params;
    params.set("target", target);
    params.set("under", under);
    params.set("over", overScore);
    auto record = lumivex::make_binary_history_committer(this, "exposure_interpolation", this, over, params, nullptr);
    const double r = (target - under) / (overScore - under);
    // Scores 10 and 20 with target 25 give r = 1.5; p = 100 and q = 200 then give 250, held to
    // 200. The bounds are sorted because q may be the smaller.
    if (!EachPixel(*this, *over, progress, [r](double p, double q) {
            const double t = r * (q - p) + p;
            return std::clamp(t, std::min(p, q), std::max(p, q));
        }))
        return 0;
    // Reached only after every row succeeded, so a failed pass commits no history entry.
    record.commit();
    return 1;
}

int CImgDark::DoInterpolateByProportion(CZylImage* over, double under1, double over1, double target1, double under2,
                                        double over2, double target2, int progress) {
    if (!SameShape(*this, over)) return 0;
    const double r1 = (target1 - under1) / (over1 - under1);
    const double r2 = (target2 - under2) / (over2 - under2);
    // Both steps start from p and add up without a clamp: r1 = 0.5 and r2 = 0.25 take 100 and 200
    // to 175.
    return EachPixel(*this, *over, progress, [=](double p, double q) { return p + (q - p) * r1 + (q - p) * r2; }) ? 1
                                                                                                                  : 0;
}

int CImgDark::DoInterpolateByPower(CZylImage* over, double under1, double over1, double target1, double under2,
                                   double over2, double target2, double step, int progress) {
    if (!SameShape(*this, over)) return 0;
    const double r = (target1 - under1) / (over1 - under1);
    // The reference is whichever second score lies nearer target2; a tie takes over2. Scores 10
    // and 20 with target 12 give 10.
    const double ref = std::fabs(over2 - target2) > std::fabs(target2 - under2) ? under2 : over2;
    // As the dark current's doubling is written: the step divides the
    // target only.
    const double f = std::pow(2.0, ref - target2 / step);
    return EachPixel(*this, *over, progress, [=](double p, double q) { return (q - p) * r + p + p * f; }) ? 1 : 0;
}
