// The interpolator's tap weights, shared by its point samplers and by the
// whole-plane passes of the resolution change and the rotation, so that every
// path evaluates the same double-precision expressions in the same order.
#pragma once

#include <cmath>

namespace lumivex::img::geometry {

inline constexpr double kInterpPi = 3.141592653589793;

// Keys cubic convolution with parameter a.
inline double CubicWeight(double x, double a) {
    const double t = std::fabs(x);
    if (t <= 1.0) return 1.0 - (a + 3.0) * t * t + (a + 2.0) * t * t * t;
    if (t <= 2.0) return a * (t * t * t - 5.0 * t * t + 8.0 * t - 4.0);
    return 0.0;
}

// The windowed sinc of order a.
inline double LanczosWeight(double x, double a) {
    const double t = std::fabs(x);
    if (t == 0.0) return 1.0;
    if (t > a) return 0.0;
    const double pt = kInterpPi * t;
    return a * std::sin(pt) * std::sin(pt / a) / (pt * pt);
}

// The taps of a separable method: 4 (bicubic, Lanczos-2) or 6 (Lanczos-3),
// `before` of them left of (above) the integer part of the position.
struct TapRule {
    int taps;
    double a;
    bool lanczos;
    int Before() const { return taps / 2 - 1; }
};

// The weights of the taps for fraction f, left (top) tap first, for every
// sampler of the interpolator and every whole-plane pass. The Lanczos
// weights are divided by their sum: unnormalised, they sum to 1.019 (order
// 2) or 0.994 (order 3) half-way between pixels and a flat plane would come
// out brighter or darker. The cubic weights sum to one by themselves and
// stay as they are.
inline void TapWeights(const TapRule& rule, double f, double* w) {
    const int before = rule.Before();
    if (!rule.lanczos) {
        for (int k = 0; k < rule.taps; ++k) w[k] = CubicWeight(f + before - k, rule.a);
        return;
    }
    double sum = 0.0;
    for (int k = 0; k < rule.taps; ++k) {
        w[k] = LanczosWeight(f + before - k, rule.a);
        sum += w[k];
    }
    for (int k = 0; k < rule.taps; ++k) w[k] /= sum;
}

}  // namespace lumivex::img::geometry
