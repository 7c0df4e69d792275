// The pinpoint tone curve: a generalised hyperbolic stretch with straight
// continuations below the shadow and above the highlight point.
#include "LevelFrame.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace lv = lumivex::img::levels;

// B picks the curve family, and each family has four pieces: a line below LP, a curve up to SP,
// its mirrored counterpart up to HP, and a line above. c1 brings the result to 0 at x = 0, and N
// scales it to 1 at x = 1. The points must satisfy LP <= SP <= HP.
double CImgPinpointToneCurve::CalculatePINPOINT(double x, double D, double B, double SP, double HP, double LP) {
    // Zero strength makes q zero, and the divisor of N would then be zero in all four families.
    if (D == 0.0) return x;
    const double q = std::exp(D) - 1.0, s = SP - LP, h = HP - SP;
    // This logarithmic form needs its own branch because the power form for negative B divides by
    // -B - 1. With q = 1, LP = SP = 0 and HP = 1, x = 0.5 gives ln 1.5 / ln 2, about 0.585.
    if (B == -1.0) {
        const double a1 = q * s + 1.0, a2 = q * h + 1.0;
        const double c1 = -std::log(a1) - q * LP / a1;
        const double N = 1.0 / ((1.0 - HP) * q / a2 + std::log(a2) - c1);
        if (x < LP) return (q / a1) * N * x;
        if (x < SP) return -N * std::log(q * SP + 1.0 - q * x) - N * c1;
        if (x < HP) return N * std::log(1.0 - q * SP + q * x) - N * c1;
        return (std::log(a2) - c1 - q * HP / a2) * N + (N * q / a2) * x;
    }
    // The exponential form stands apart since the general form at the end divides by B. With the
    // same q and points, x = 0.5 gives about 0.622.
    if (B == 0.0) {
        const double e1 = std::exp(-q * s), e2 = std::exp(-q * h);
        const double c1 = e1 - e1 * q * LP;
        const double N = 1.0 / (e2 * (1.0 - HP) * q + (2.0 - e2) - c1);
        if (x < LP) return e1 * q * N * x;
        if (x < SP) return std::exp(q * x - q * SP) * N - N * c1;
        if (x < HP) return (2.0 - c1) * N - std::exp(q * SP - q * x) * N;
        return ((2.0 - e2) - c1 - q * HP * e2) * N + e2 * q * N * x;
    }
    // The sign is turned so that the powers work with a positive Bp. B = -2 gives r = 0.5, a
    // square root curve, and x = 0.5 then maps to about 0.566 with q = 1, LP = SP = 0 and HP = 1.
    if (B < 0.0) {
        const double Bp = -B, g = q * Bp, m1 = Bp - 1.0, r = m1 / Bp;
        const double a1 = s * g + 1.0, a2 = h * g + 1.0;
        const double P1 = std::pow(a1, -1.0 / Bp), P3 = std::pow(a2, -1.0 / Bp);
        const double c1 = (1.0 - std::pow(a1, r)) / m1 - q * LP * P1, c2 = (std::pow(a2, r) - 1.0) / m1;
        const double N = 1.0 / ((1.0 - HP) * q * P3 + c2 - c1);
        if (x < LP) return P1 * q * N * x;
        if (x < SP) return (1.0 / m1 - c1) * N - (N / m1) * std::pow(g * SP + 1.0 - g * x, r);
        if (x < HP) return (N / m1) * std::pow(1.0 - g * SP + g * x, r) + (-1.0 / m1 - c1) * N;
        return (c2 - c1 - q * HP * P3) * N + P3 * q * N * x;
    }
    // Only positive B arrives here. B = 1 gives the exponents -1 and -2; with q = 1, LP = SP = 0
    // and HP = 1, N is 2 and x = 0.5 maps to 2 - 2 / 1.5, about 0.667.
    const double g = q * B, r1 = -1.0 / B, r2 = -(B + 1.0) / B;
    const double a1 = s * g + 1.0, a2 = h * g + 1.0;
    const double P1 = std::pow(a1, r2), c1 = std::pow(a1, r1) - q * LP * P1;
    const double P3 = std::pow(a2, r1), P4 = std::pow(a2, r2);
    const double N = 1.0 / ((1.0 - HP) * q * P4 + (2.0 - P3) - c1);
    if (x < LP) return P1 * q * N * x;
    if (x < SP) return std::pow(g * SP + 1.0 - g * x, r1) * N - N * c1;
    if (x < HP) return (2.0 - c1) * N - std::pow(g * x + 1.0 - g * SP, r1) * N;
    return P4 * q * N * x + ((2.0 - P3) - c1 - q * HP * P4) * N;
}

namespace {

struct Points {
    double SP, LP, HP;
    bool usable;
};

// The points are placed within the levels of plane 0, whatever plane they are later used on: with
// levels 100 to 1100, a point at 350 becomes 0.25.
Points Normalise(const CZylImage& image, double stretch_point, double shadow, double highlight) {
    const double m0 = float(image.GetLevelMin(0)), M0 = float(image.GetLevelMax(0));
    Points p{(stretch_point - m0) / (M0 - m0), (shadow - m0) / (M0 - m0), (highlight - m0) / (M0 - m0), false};
    // Equal levels divide by zero and end here as infinite or NaN, which isfinite turns down.
    p.usable = std::isfinite(p.SP) && std::isfinite(p.LP) && std::isfinite(p.HP) && p.LP <= p.SP && p.SP <= p.HP;
    return p;
}

}  // namespace

void CImgPinpointToneCurve::GetToneCurve(double strength, double local_contrast, double stretch_point, double shadow,
                                         double highlight, std::vector<double>* curve) const {
    if (!curve) return;
    const Points p = Normalise(*this, stretch_point, shadow, highlight);
    // Both ends are sampled, hence 1001 entries: entry 500 belongs to x = 0.5. Input and output
    // are fractions of the level range, not pixel values.
    curve->resize(1001);
    for (int i = 0; i <= 1000; ++i)
        (*curve)[std::size_t(i)] = CalculatePINPOINT(i / 1000.0, strength, local_contrast, p.SP, p.HP, p.LP);
}

void CImgPinpointToneCurve::Do(double strength, double local_contrast, double stretch_point, double shadow,
                               double highlight, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                               int progress) {
    if (!lv::SourceUsable(*this, source)) return;
    const Points pts = Normalise(*this, stretch_point, shadow, highlight);
    // Points out of order or not finite would give NaN pixels everywhere.
    if (!pts.usable) return;
    lumivex::ImageParameters params;
    params.set("stretch_point", stretch_point);
    params.set("shadow", shadow);
    params.set("highlight", highlight);
    params.set("strength", strength);
    params.set("local_contrast", local_contrast);
    auto record =
        lumivex::make_unary_history_committer(this, "pinpoint_tone_curve_adjustment", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    const int planes = IsColor() ? GetPlanes() : 1;
    ShowProgressInit(progress, 6114, planes * GetHeight());
    for (int p = 0; p < planes && !r.Empty(); ++p) {
        // Each plane is scaled by its own levels while sharing the points taken from plane 0, so a
        // point sits at the same fraction of every plane's range.
        const double m = float(GetLevelMin(p));
        const double k = 255.0 / double(float(GetLevelRange(p)));
        const lv::PlaneRows drows(*this, p, true), srows(*source, p);
        lv::LineErrors errors;
#pragma omp parallel for schedule(static)
        for (int y = r.top; y < r.bottom; ++y) {
            errors.Run([&] {
                std::optional<lv::HeldRow> dh, sh;
                const float* s = srows.Row(r.left, y, sh);
                float* d = drows.Row(r.left, y, dh);
                for (int x = 0; x < r.Width(); ++x) {
                    // There is no clamp: pixels outside the levels give v below 0 or above 1 and
                    // follow the straight end pieces of the curve.
                    const double v = (double(s[x]) - m) * k / 255.0;
                    d[x] =
                        float(CalculatePINPOINT(v, strength, local_contrast, pts.SP, pts.HP, pts.LP) * 255.0 / k + m);
                }
                (void)ShowProgress(1);  // the operation always runs to its end
            });
        }
        errors.Rethrow();
    }
    ShowProgressEnd();
    record.commit();
}
